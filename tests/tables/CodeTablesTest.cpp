/*
 * Feeds small hand-made tables to the loader and checks the lookups, messages, code range tests
 * and stream translation that result. Load replaces the fixture's tables and returns what was
 * printed to stderr, so the lookups that follow see just the latest load. The translation fixture
 * loads a default table before each test, and a test may load another over it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/CodeTables.h"

namespace wenkit {
namespace {

// Bytes from a list of codes, each high byte first.
std::string Codes(std::initializer_list<uint16_t> codes) {
  std::string out;
  for (uint16_t code : codes) out += CodeToPair(code);
  return out;
}

// The first code is GBK and the rest are its Big5 codes: Line({0xB9FA, 0xB0EA}) is the bytes B9 FA
// B0 EA 0A.
std::string Line(std::initializer_list<uint16_t> codes) { return Codes(codes) + "\n"; }

// Loads crafted table data, capturing what the loader prints.
class CodeTablesLoad : public ::testing::Test {
 protected:
  std::string Load(const std::string& strtbl) {
    testing::internal::CaptureStderr();
    // The whole object is assigned, so nothing from an earlier Load in the same test remains.
    tables_ = LoadCodeTablesFrom(strtbl);
    return testing::internal::GetCapturedStderr();
  }
  // Tables are indexed by distance from the first code of the range, so 0xB9FA reads entry 0x38BA.
  // Codes below the base have no entry.
  uint16_t ToBig5(uint16_t gbk) const { return tables_.GbkToBig5(gbk - 0x8140); }
  uint16_t ToGbk(uint16_t big5) const { return tables_.Big5ToGbk(big5 - 0xA140); }

  CodeTables tables_{};
};

TEST_F(CodeTablesLoad, EveryEntryStartsAsTheWhiteSquare) {
  EXPECT_EQ(Load(""), "");
  // These two defaults are what later tests expect for a code that no line has mapped.
  for (size_t i = 0; i < kGbkTableSize; ++i) ASSERT_EQ(tables_.GbkToBig5(i), 0xA1BC);
  for (size_t i = 0; i < kBig5TableSize; ++i) ASSERT_EQ(tables_.Big5ToGbk(i), 0xA1F5);
}

TEST_F(CodeTablesLoad, FirstBig5CodeIsPreferredAndAllMapBack) {
  EXPECT_EQ(Load(Line({0xB7A2, 0xB56F, 0xBE76}) + Line({0xB9FA, 0xB0EA})), "");
  EXPECT_EQ(ToBig5(0xB7A2), 0xB56F);
  EXPECT_EQ(ToGbk(0xB56F), 0xB7A2);
  EXPECT_EQ(ToGbk(0xBE76), 0xB7A2);
  EXPECT_EQ(ToBig5(0xB9FA), 0xB0EA);
  EXPECT_EQ(ToGbk(0xB0EA), 0xB9FA);
  EXPECT_EQ(ToBig5(0x8140), 0xA1BC);
}

TEST_F(CodeTablesLoad, LaterLineWinsInBothDirections) {
  // The third line moves 0xB8B4 from 0xB45F to its own first code, 0xBDC6. The last line takes
  // 0xCE60 away from 0xB8B4, while 0xB45F still maps back to it.
  EXPECT_EQ(Load(Line({0xB8B4, 0xB45F, 0xCE60}) + Line({0xCDE2, 0xA57E}) +
                 Line({0xB8B4, 0xBDC6, 0xB45F}) + Line({0xD7F7, 0xCE60})),
            "");
  EXPECT_EQ(ToBig5(0xB8B4), 0xBDC6);
  EXPECT_EQ(ToGbk(0xB45F), 0xB8B4);
  EXPECT_EQ(ToGbk(0xCE60), 0xD7F7);
}

TEST_F(CodeTablesLoad, TrailingOddByteAndLastLineWithoutFeedAreRead) {
  // The first line has five bytes: two codes and a stray 0xB1, which is dropped without a message.
  EXPECT_EQ(Load(Codes({0xB9FA, 0xB0EA}) +
                 "\xB1"
                 "\n" +
                 Codes({0xB7A2, 0xB56F})),
            "");
  EXPECT_EQ(ToBig5(0xB9FA), 0xB0EA);
  EXPECT_EQ(ToGbk(0xB0EA), 0xB9FA);
  EXPECT_EQ(ToBig5(0xB7A2), 0xB56F);
}

// A bad line ends the loading; what came before it stays in force.
TEST_F(CodeTablesLoad, BadLineStopsLoadingWithItsMessage) {
  struct Case {
    const char* name;
    std::string badLine;
    const char* message;
  };
  // A line with fewer than two bytes has no complete first code, so it is reported as a GBK error.
  const std::vector<Case> cases = {
      {"gbk code below range", Line({0x8100, 0xB0EA}), "Invalid GBK code in line 1\n"},
      {"gbk trail below 0x40", Line({0xB93F, 0xB0EA}), "Invalid GBK code in line 1\n"},
      {"gbk code above range", Line({0xFF40, 0xB0EA}), "Invalid GBK code in line 1\n"},
      {"line of one byte", "\xB9\n", "Invalid GBK code in line 1\n"},
      {"empty line", "\n", "Invalid GBK code in line 1\n"},
      {"big5 code below range", Line({0xC4E3, 0xA0FE}), "Invalid Big5 code in line 1\n"},
      {"big5 trail below 0x40", Line({0xC4E3, 0xA13F}), "Invalid Big5 code in line 1\n"},
      {"big5 code above range", Line({0xC4E3, 0xFA40}), "Invalid Big5 code in line 1\n"},
      {"second big5 code bad", Line({0xC4E3, 0xA741, 0xFA41}), "Invalid Big5 code in line 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(Line({0xB9FA, 0xB0EA}) + c.badLine + Line({0xB7A2, 0xB56F})), c.message);
    EXPECT_EQ(ToBig5(0xB9FA), 0xB0EA);
    EXPECT_EQ(ToBig5(0xB7A2), 0xA1BC);
    EXPECT_EQ(ToGbk(0xB56F), 0xA1F5);
    EXPECT_EQ(ToBig5(0xC4E3), 0xA1BC);
  }
}

TEST_F(CodeTablesLoad, BadBig5CodeKeepsTheCodesBeforeIt) {
  // 0xA741 already maps back when 0xA13F stops the line, but 0xC4E3 keeps its default: the forward
  // entry needs every code of the line to be valid.
  EXPECT_EQ(Load(Line({0xC4E3, 0xA741, 0xA13F, 0xA742})), "Invalid Big5 code in line 0\n");
  EXPECT_EQ(ToGbk(0xA741), 0xC4E3);
  EXPECT_EQ(ToGbk(0xA742), 0xA1F5);
  EXPECT_EQ(ToBig5(0xC4E3), 0xA1BC);
}

TEST_F(CodeTablesLoad, LineWithoutBig5CodeLeavesTheGbkEntry) {
  EXPECT_EQ(Load(Line({0xB9FA, 0xB0EA}) + Line({0xB9FA})), "");
  EXPECT_EQ(ToBig5(0xB9FA), 0xB0EA);
}

TEST(CodeTablesCodes, RangeTests) {
  struct Case {
    uint32_t code;
    bool gb2312, gbk, big5;
  };
  // The upper limit applies to the whole code, not to each trail byte: 0xA1FF passes as GB2312,
  // but 0xF7FF lies past 0xF7FE. The lower trail limit holds in every row, so 0xB03F fails.
  const Case cases[] = {
      {0x8140, false, true, false},  {0x813F, false, false, false},  {0x817F, false, true, false},
      {0xA140, false, true, true},   {0xA1A0, false, true, true},    {0xA1A1, true, true, true},
      {0xF7FE, true, true, true},    {0xF7FF, false, true, true},    {0xF9FE, false, true, true},
      {0xF9FF, false, true, false},  {0xFA40, false, true, false},   {0xFEFE, false, true, false},
      {0xFEFF, false, false, false}, {0xB03F, false, false, false},  {0xA17F, false, true, true},
      {0xA1FF, true, true, true},    {0x10000, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    // The second argument picks the set, 0 for the narrower and 1 for GBK; other values accept
    // nothing.
    EXPECT_EQ(IsGbCode(c.code, 0), c.gb2312);
    EXPECT_EQ(IsGbCode(c.code, 1), c.gbk);
    EXPECT_FALSE(IsGbCode(c.code, 2));
    EXPECT_FALSE(IsGbCode(c.code, -1));
    EXPECT_EQ(IsBig5Code(c.code), c.big5);
  }
  EXPECT_EQ(CodeToPair(0xA1BC), std::string("\xA1\xBC"));
  // The length is explicit because the literal starts with a NUL, which would otherwise end the
  // string.
  EXPECT_EQ(CodeToPair(0x0041), std::string("\0A", 2));
}

class CodeTablesTranslate : public CodeTablesLoad {
 protected:
  void SetUp() override {
    // The last two lines sit at the ends of the Big5 range, 0xA140 and 0xF9FE, to catch indexing
    // that is off by one.
    Load(Line({0xB9FA, 0xB0EA}) + Line({0xB7A2, 0xB56F, 0xBE76}) + Line({0x8181, 0xA140}) +
         Line({0xFEFE, 0xF9FE}));
  }
  std::string Translate(std::string bytes, TableDirection direction) const {
    MemoryStream stream;
    stream.Assign(std::move(bytes));
    TranslateDbcsStream(stream, direction, tables_);
    return stream.Take();
  }
};

TEST_F(CodeTablesTranslate, EdgeCases) {
  struct Case {
    const char* name;
    TableDirection direction;
    std::string in, out;
  };
  // A lead byte takes whatever byte follows, even a line feed, and an unmapped pair becomes one
  // white square. So B5 B5 6F pairs as B5B5, giving A1 F5, and leaves 6F as plain text. Literals
  // are split where a following letter such as b would be read as part of the hex escape.
  const std::vector<Case> cases = {
      {"mapped gbk", GbkToBig5,
       "a\xB9\xFA"
       "b",
       "a\xB0\xEA"
       "b"},
      {"gbk without line", GbkToBig5, "\x81\x40", "\xA1\xBC"},
      {"gbk range ends", GbkToBig5, "\x81\x81\xFE\xFE", "\xA1\x40\xF9\xFE"},
      {"gbk out of range", GbkToBig5, "\x81\x3F\xFE\xFF\xFF\x41", "\xA1\xBC\xA1\xBC\xA1\xBC"},
      {"lead takes a line feed", GbkToBig5, "\x81\x0Ax", "\xA1\xBCx"},
      {"odd length keeps last byte", GbkToBig5, "\xB9\xFA\xB9", "\xB0\xEA\xB9"},
      {"ascii and 0x80 unchanged", GbkToBig5, "A\x80\x7F\n\r", "A\x80\x7F\n\r"},
      {"both big5 forms", Big5ToGbk, "\xB5\x6F\xBE\x76", "\xB7\xA2\xB7\xA2"},
      {"big5 range ends", Big5ToGbk, "\xA1\x40\xF9\xFE", "\x81\x81\xFE\xFE"},
      {"lead below big5", Big5ToGbk, "\x81\x40\xA0\xFE", "\xA1\xF5\xA1\xF5"},
      {"above big5", Big5ToGbk, "\xF9\xFF\xFA\x40", "\xA1\xF5\xA1\xF5"},
      {"big5 without line", Big5ToGbk, "\xA4\x40", "\xA1\xF5"},
      {"lone lead shifts pairing", Big5ToGbk,
       "\xB5"
       "\xB5\x6F",
       "\xA1\xF5"
       "\x6F"},
      {"empty", GbkToBig5, "", ""},
      {"other direction", static_cast<TableDirection>(2), "\xB9\xFA", "\xB9\xFA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Translate(c.in, c.direction), c.out);
  }
}

TEST_F(CodeTablesTranslate, GbkCodeOnTwoLinesTakesTheLaterLine) {
  // This replaces the table from SetUp. The second line's first code, 0xB0EB, wins going forward,
  // and 0xB0EA still maps back to 0xB9FA.
  Load(Line({0xB9FA, 0xB0EA}) + Line({0xB9FA, 0xB0EB, 0xB0EA}));
  EXPECT_EQ(Translate("\xB9\xFA", GbkToBig5), "\xB0\xEB");
  EXPECT_EQ(Translate("\xB0\xEA", Big5ToGbk), "\xB9\xFA");
}

}  // namespace
}  // namespace wenkit
