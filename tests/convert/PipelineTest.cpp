#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert/Pipeline.h"
#include "convert/TinyTables.h"
#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"
#include "platform/Error.h"
#include "tables/CodeTables.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

// "C0 59 41" -> the three bytes; fixtures read as the bytes they are.
std::string Hex(const char* text) {
  std::string out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<char>(std::strtoul(pair.c_str(), nullptr, 16)));
  return out;
}

std::string ShowHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The mark FF FE, then each ASCII character as one unit, low byte first.
std::string MarkedUle(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct Flags {
  bool ncr = false;
  bool bom = false;
  bool html = false;
  bool phrases = false;
};

struct PathCase {
  const char* name;
  CodeKind in;
  CodeKind out;
  Face face;
  Flags flags;
  const char* input;  // hex
  const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ConvertStreamTest : public ::testing::Test {
 protected:
  std::string Convert(std::string input, CodeKind in, CodeKind out, Face face, Flags flags) {
    const ConvertTables tables = fixtures::TablesOf(fixtures::TinyCodeTables(), flags.phrases);
    MemoryStream stream;
    stream.Assign(std::move(input));
    ConvertStream(stream,
                  ConvertOptions{.CodeIn = in,
                                 .CodeOut = out,
                                 .Face = face,
                                 .FixHtmlCharset = flags.html,
                                 .DecodeNcr = flags.ncr,
                                 .AddBOMtoUTF8 = flags.bom},
                  tables);
    return stream.Take();
  }
};

class ConvertStreamPaths : public ConvertStreamTest,
                           public ::testing::WithParamInterface<PathCase> {};

TEST_P(ConvertStreamPaths, GivesExpectedBytes) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ShowHex(Convert(Hex(c.input), c.in, c.out, c.face, c.flags)), ShowHex(Hex(c.expected)));
}

constexpr Flags kNone{};
constexpr Flags kPhrases{.phrases = true};
constexpr Flags kNcr{.ncr = true, .phrases = true};
constexpr Flags kBom{.bom = true};
constexpr Flags kEverything{.ncr = true, .bom = true, .html = true, .phrases = true};

// GBK 头发国a and Big5 頭髮复‧ (the table maps 复 to 復 and back).
#define GBK_TEXT "CD B7 B7 A2 B9 FA 61"
#define BIG5_TEXT "C0 59 BE 76 CE 60 A1 45"

INSTANTIATE_TEST_SUITE_P(
    Direct, ConvertStreamPaths,
    ::testing::Values(
        // GBK to BIG5 is direct whatever the face; the phrase pass corrects 頭發.
        PathCase{"GbkBig5DefaultTableAlone", GBK, BIG5, Default, kNone, GBK_TEXT,
                 "C0 59 B5 6F B0 EA 61"},
        PathCase{"GbkBig5Traditional", GBK, BIG5, Traditional, kPhrases, GBK_TEXT,
                 "C0 59 BE 76 B0 EA 61"},
        PathCase{"GbkBig5Simplified", GBK, BIG5, Simplified, kPhrases, GBK_TEXT,
                 "C0 59 BE 76 B0 EA 61"},
        // Big5 to GBK Simplified: 头发复□, then the GBK phrase 头发 -> 发.
        PathCase{"Big5GbkSimplified", BIG5, GBK, Simplified, kPhrases, BIG5_TEXT,
                 "B7 A2 B8 B4 A1 F5"},
        PathCase{"GbkBig5Empty", GBK, BIG5, Traditional, kPhrases, "", ""},
        PathCase{"Big5GbkEmpty", BIG5, GBK, Simplified, kPhrases, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    General, ConvertStreamPaths,
    ::testing::Values(
        // With /cu the direct pair goes through text: the reference &#22269; (国)
        // is decoded, and the Default face means no phrase pass.
        PathCase{"GbkBig5NcrEndsInDefaultEncoding", GBK, BIG5, Default, kNcr,
                 "CD B7 B7 A2 26 23 32 32 32 36 39 3B", "C0 59 B5 6F B0 EA"},
        // Big5 to GBK with another face: decoded, 复 -> 復 only for Traditional,
        // ‧ -> ．, encoded with 936.
        PathCase{"Big5GbkTraditional", BIG5, GBK, Traditional, kPhrases, BIG5_TEXT,
                 "EE 5E F3 8C 8F CD A3 AE"},
        PathCase{"Big5GbkDefault", BIG5, GBK, Default, kPhrases, BIG5_TEXT,
                 "EE 5E F3 8C B8 B4 A3 AE"},
        // Same code in and out is still decoded and encoded again.
        PathCase{"GbkGbkReencoded", GBK, GBK, Default, kNone, "41 B9 FA FF", "41 B9 FA 3F"},
        PathCase{"Utf8Traditional", UTF8, UTF8, Traditional, kNone, "EF BB BF E5 9B BD",
                 "E5 9C 8B"},
        PathCase{"Utf8TraditionalWithMark", UTF8, UTF8, Traditional, kBom, "E5 9B BD",
                 "EF BB BF E5 9C 8B"},
        // Hangul and a surrogate pair keep their places through the Traditional face.
        PathCase{"UleUtf8TraditionalKeepsGaps", ULE, UTF8, Traditional, kPhrases,
                 "FF FE 5C D5 FD 56 40 D8 00 DC 61 00 4C 88",
                 "ED 95 9C E5 9C 8B F0 A0 80 80 61 E8 A1 8C"},
        PathCase{"Utf8TraditionalKeepsGaps", UTF8, UTF8, Traditional, kPhrases,
                 "F0 A0 80 80 E5 9B BD ED 95 9C", "F0 A0 80 80 E5 9C 8B ED 95 9C"},
        // References take part in the typeface step.
        PathCase{"NcrBeforeTypeface", GBK, UTF8, Traditional, kNcr, "26 23 32 32 32 36 39 3B",
                 "E5 9C 8B"},
        PathCase{"HyphenationPointToGbk", UTF8, GBK, Default, kNone, "E2 80 A7", "A3 AE"},
        PathCase{"Big5OutputSimplifiedIsDefault", UTF8, BIG5, Simplified, kPhrases,
                 "E5 9B BD E9 A0 AD E7 99 BC", "B0 EA C0 59 B5 6F"},
        PathCase{"Big5OutputTraditional", UTF8, BIG5, Traditional, kPhrases, "E5 A4 B4 E5 8F 91",
                 "C0 59 BE 76"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Untouched, ConvertStreamPaths,
    ::testing::Values(
        // Byte for byte, even with /cu, an HTML file and AddBOMtoUTF8, and with
        // bytes the decoder would not give back.
        PathCase{
            "Utf8WithMark", UTF8, UTF8, Default, kEverything,
            "EF BB BF 26 23 36 35 3B 3C 6D 65 74 61 20 63 68 61 72 73 65 74 3D 62 69 67 35 3E C0 "
            "80",
            "EF BB BF 26 23 36 35 3B 3C 6D 65 74 61 20 63 68 61 72 73 65 74 3D 62 69 67 35 3E C0 "
            "80"},
        PathCase{"Utf8NoMarkAdded", UTF8, UTF8, Default, kEverything, "E5 9B BD", "E5 9B BD"},
        PathCase{"UleOddLengthKept", ULE, ULE, Default, kEverything, "41 00 42", "41 00 42"},
        PathCase{"UbeKept", UBE, UBE, Default, kEverything, "00 41", "00 41"},
        PathCase{"Empty", UTF8, UTF8, Default, kEverything, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Marks, ConvertStreamPaths,
    ::testing::Values(
        PathCase{"Ule", GBK, ULE, Default, kNone, "41 B9 FA", "FF FE 41 00 FD 56"},
        PathCase{"Ube", GBK, UBE, Default, kNone, "41 B9 FA", "FE FF 00 41 56 FD"},
        PathCase{"Utf8MarkOn", GBK, UTF8, Default, kBom, "41 B9 FA", "EF BB BF 41 E5 9B BD"},
        PathCase{"Utf8MarkOff", GBK, UTF8, Default, kNone, "41 B9 FA", "41 E5 9B BD"},
        PathCase{"GbkNone", UTF8, GBK, Default, kBom, "EF BB BF 41", "41"},
        PathCase{"Big5None", UBE, BIG5, Default, kBom, "FE FF 00 41", "41"},
        PathCase{"InputMarkNotCarried", UBE, ULE, Default, kNone, "FE FF 00 41", "FF FE 41 00"},
        PathCase{"MarkAddedOnFaceChange", ULE, ULE, Traditional, kNone, "41 00", "FF FE 41 00"},
        // An odd last byte of UTF-16 input, half a unit, is one U+FFFD, on
        // the paths in pieces and on the whole text alike.
        PathCase{"UleOddLength", ULE, UBE, Default, kNone, "41 00 42", "FE FF 00 41 FF FD"},
        PathCase{"UbeOddLengthToUtf8", UBE, UTF8, Default, kNone, "FE FF 00 41 42", "41 EF BF BD"},
        PathCase{"UleOddLengthWholeText", ULE, GBK, Default, kNcr, "41 00 42", "41 3F"},
        PathCase{"UleOddLengthTraditional", ULE, UTF8, Traditional, kPhrases, "2D 4E 42",
                 "E4 B8 AD EF BF BD"},
        PathCase{"UleOneByte", ULE, UTF8, Default, kNone, "42", "EF BF BD"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EmptyInput, ConvertStreamPaths,
    ::testing::Values(PathCase{"ToUle", UTF8, ULE, Default, kNone, "", "FF FE"},
                      PathCase{"ToUbe", GBK, UBE, Traditional, kPhrases, "", "FE FF"},
                      PathCase{"ToUtf8MarkOn", ULE, UTF8, Default, kBom, "", "EF BB BF"},
                      PathCase{"ToUtf8MarkOff", BIG5, UTF8, Simplified, kPhrases, "", ""},
                      PathCase{"ToGbk", ULE, GBK, Simplified, kPhrases, "", ""},
                      PathCase{"ToBig5Traditional", UTF8, BIG5, Traditional, kPhrases, "", ""},
                      PathCase{"ToBig5Default", GBK, BIG5, Default, kNcr, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The meta charset follows the output code on both kinds of path, only with
// the HTML flag, and before references are decoded.
TEST_F(ConvertStreamTest, HtmlFlagRewritesTheMetaCharset) {
  struct HtmlCase {
    const char* name;
    CodeKind in;
    CodeKind out;
    Face face;
    Flags flags;
    std::string input;
    std::string expected;
  };
  constexpr Flags kHtml{.html = true};
  constexpr Flags kHtmlNcr{.ncr = true, .html = true};
  const HtmlCase cases[] = {
      {"DirectToBig5", GBK, BIG5, Traditional, kHtml, "<meta charset=gb2312>\xB9\xFA",
       "<meta charset=big5>\xB0\xEA"},
      {"DirectToGbk", BIG5, GBK, Simplified, kHtml, "<META CHARSET=BIG5>\xB0\xEA",
       "<META CHARSET=gb2312>\xB9\xFA"},
      {"GeneralToGbk", UTF8, GBK, Default, kHtml, "<meta charset=utf-8>", "<meta charset=gb2312>"},
      {"GeneralToUtf8", GBK, UTF8, Traditional, kHtml, "<meta charset=gbk>\xB9\xFA",
       "<meta charset=utf-8>\xE5\x9C\x8B"},
      {"GeneralToUle", GBK, ULE, Default, kHtml, "<meta charset=gbk>",
       MarkedUle("<meta charset=unicode>")},
      {"FlagOffKeepsTag", GBK, UTF8, Default, kNone, "<meta charset=gbk>", "<meta charset=gbk>"},
      {"FlagOffDirectKeepsTag", GBK, BIG5, Default, kNone, "<meta charset=gbk>",
       "<meta charset=gbk>"},
      // A name that only a decoded reference would spell is not seen by the rewrite.
      {"RewriteBeforeReferences", UTF8, GBK, Default, kHtmlNcr, "<meta charset=&#98;ig5>",
       "<meta charset=big5>"},
  };
  for (const HtmlCase& c : cases) {
    EXPECT_EQ(ShowHex(Convert(c.input, c.in, c.out, c.face, c.flags)), ShowHex(c.expected))
        << c.name;
  }
}

// Without a step that needs the whole text, the general path converts in
// pieces; with the HTML flag on a text without meta tags it converts the
// whole text. Both must give the same bytes for every pair of codes and
// face, over texts of several pieces, with the shipped tables.
TEST_F(ConvertStreamTest, PiecesAgreeWithTheWholeText) {
  const ConvertTables tables = fixtures::TablesOf(LoadCodeTables(), true);
  std::mt19937 rng(5151);
  const std::u16string words[] = {u"们们",
                                  u"头发",
                                  u"國發",
                                  u"?",
                                  u"\x1F",
                                  u"\xD55C",
                                  u"\xD840\xDC00",
                                  u"\x2027",
                                  std::u16string(1, u'\0'),
                                  u"a\r\n"};
  std::u16string text;
  while (text.size() < 40000) {
    text += rng() % 2 ? words[rng() % std::size(words)]
                      : std::u16string(1, static_cast<char16_t>(0x4E00 + rng() % 0x5200));
  }
  std::string inputs[GB18030 + 1];  // by CodeKind
  inputs[ULE] = std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  inputs[UBE] = inputs[ULE];
  for (size_t i = 0; i + 1 < inputs[UBE].size(); i += 2)
    std::swap(inputs[UBE][i], inputs[UBE][i + 1]);
  inputs[UTF8].resize(3 * text.size());
  inputs[UTF8].resize(
      Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(inputs[UTF8].data())));
  inputs[GBK] = Utf16ToCodePage(text, 936);
  inputs[BIG5] = Utf16ToCodePage(text, 950);
  inputs[GB18030] = Utf16ToCodePage(text, 54936);
  for (bool bom : {false, true}) {
    for (CodeKind in : kCodes) {
      for (CodeKind out : kCodes) {
        for (Face face : {Traditional, Simplified, Default}) {
          ConvertOptions options{.CodeIn = in, .CodeOut = out, .Face = face, .AddBOMtoUTF8 = bom};
          MemoryStream pieces, whole;
          pieces.Assign(inputs[in]);
          whole.Assign(inputs[in]);
          ConvertStream(pieces, options, tables);
          options.FixHtmlCharset = true;
          ConvertStream(whole, options, tables);
          ASSERT_EQ(pieces.Bytes(), whole.Bytes())
              << "in " << in << " out " << out << " face " << face << " bom " << bom;
        }
      }
    }
  }
}

TEST_F(ConvertStreamTest, FailingReferenceLeavesTheErrorToTheCaller) {
  EXPECT_THROW(Convert(Hex("26 23 2B 3B"), GBK, BIG5, Default, kNcr), Error);
}

// A value that names no encoding is refused on every path, never read or
// written as GBK.
TEST_F(ConvertStreamTest, CodeThatNamesNoEncodingIsRefused) {
  for (const auto bad : {CodeNone, static_cast<CodeKind>(7)}) {
    for (const CodeKind good : {GBK, BIG5, UTF8}) {
      for (Face face : {Traditional, Simplified, Default}) {
        for (const Flags flags : {Flags{}, kEverything}) {
          SCOPED_TRACE(testing::Message() << bad << " " << good << " face " << face);
          EXPECT_THROW(Convert("a\xB0\xA1", good, bad, face, flags), std::invalid_argument);
          EXPECT_THROW(Convert("a\xB0\xA1", bad, good, face, flags), std::invalid_argument);
        }
      }
    }
  }
}

// Strict: the first byte a Unicode input's decoder cannot read raises its
// offset, the mark counted, before anything is written; a readable input
// converts as without it.
TEST(ConvertStreamStrict, RaisesTheOffsetOfTheFirstUnreadableByte) {
  const ConvertTables tables = fixtures::TablesOf(fixtures::TinyCodeTables(), false);
  const struct {
    CodeKind in;
    const char* bytes;
    size_t at;  // npos: readable
  } cases[] = {
      {UTF8, "78 E4 22 3C 79", 1},
      {UTF8, "EF BB BF 61 62 ED A0 80", 5},
      {UTF8, "61 C0 80 E4 B8", 3},
      {UTF8, "EF BB BF E4 B8 AD C0 80", std::string::npos},
      {ULE, "FF FE 41 00 42", 4},
      {UBE, "00 41 DC 00", 2},
      {ULE, "3D D8 00 DE", std::string::npos},
      {GBK, "B0 A1 FF", 2},
      {GBK, "B0 A1 80 3F", std::string::npos},
      {BIG5, "A4 A4 81 80", 2},
      {GB18030, "95 32 82 36 84 31 A5 30", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (const CodeKind out : {UTF8, GBK, ULE, c.in}) {
      const ConvertOptions strict{.CodeIn = c.in, .CodeOut = out, .Face = Default, .Strict = true};
      const ConvertOptions plain{.CodeIn = c.in, .CodeOut = out, .Face = Default};
      MemoryStream stream;
      stream.Assign(Hex(c.bytes));
      StringSink output;
      if (c.at == std::string::npos) {
        ConvertStream(stream, strict, tables, output);
        MemoryStream again;
        again.Assign(Hex(c.bytes));
        ConvertStream(again, plain, tables);
        EXPECT_EQ(output.Bytes(), again.Bytes());
        continue;
      }
      try {
        ConvertStream(stream, strict, tables, output);
        ADD_FAILURE() << "no error";
      } catch (const UnreadableInput& e) {
        EXPECT_EQ(e.Offset, c.at);
      }
      EXPECT_EQ(output.Bytes(), "");
    }
  }
}

}  // namespace
}  // namespace wenkit
