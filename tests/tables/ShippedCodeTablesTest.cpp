// Checks of the shipped STRTBL data through the loader and the code pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "platform/Resources.h"
#include "tables/CodeTables.h"

namespace wenkit {
namespace {

class ShippedCodeTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::internal::CaptureStderr();
    loaded_ = LoadCodeTablesFrom(ResourceBytes("STRTBL"), ResourceBytes("STANDINS"),
                                 ResourceBytes("CP950X"));
    loaderOutput_ = testing::internal::GetCapturedStderr();
    tables_ = LoadCodeTables();
  }
  static std::u16string Convert(const std::u16string& text, TableDirection direction) {
    const int from = direction == GbkToBig5 ? 936 : 950;
    std::string bytes = Utf16ToCodePage(text, from);
    TranslateDbcs(bytes.data(), bytes.size(), direction, tables_);
    return CodePageToUtf16(bytes, direction == GbkToBig5 ? 950 : 936);
  }
  static inline std::string loaderOutput_;
  static inline CodeTables loaded_{};  // from STRTBL and STANDINS at run time
  static inline CodeTables tables_{};  // as the build made them
};

TEST_F(ShippedCodeTables, BuiltTablesAreTheLoadersOwn) {
  EXPECT_TRUE(tables_.Block() == loaded_.Block());
  EXPECT_EQ(tables_.Block().size(), CodeTables::kBlockSize);
  EXPECT_EQ(tables_.GbkToBig5(0xB9FA - 0x8140), 0xB0EA);  // 国 -> 國
  EXPECT_EQ(tables_.Big5ToGbk(0xBE76 - 0xA140), 0xB7A2);  // 髮 -> 发
  EXPECT_TRUE(tables_.IsStandIn(0xA996));                 // 〇
  EXPECT_FALSE(tables_.IsStandIn(0xB9FA));
}

TEST_F(ShippedCodeTables, EveryLineIsWellFormedAndLoadsSilently) {
  EXPECT_EQ(loaderOutput_, "");
  const std::string_view data = ResourceBytes("STRTBL");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), '\n');
  size_t start = 0, lines = 0;
  while (start < data.size()) {
    const size_t end = data.find('\n', start);
    ASSERT_NE(end, std::string_view::npos);
    const size_t length = end - start;
    ASSERT_TRUE(length >= 4 && length % 2 == 0) << "line " << lines;
    start = end + 1;
    ++lines;
  }
  EXPECT_GT(lines, 13000u);
}

TEST_F(ShippedCodeTables, TellingLinesAreWrittenInFull) {
  // A leading line feed lets every line be found after one.
  std::string data(1, '\n');
  data.append(ResourceBytes("STRTBL"));
  const std::vector<std::string> lines = {
      "\xB9\xFA\xB0\xEA\n",                  // 国: 國
      "\xB7\xA2\xB5\x6F\xBE\x76\n",          // 发: 發, 髮
      "\xB8\xB4\xB4\x5F\xBD\xC6\xCE\x60\n",  // 复: 復, 複, 复
      "\xA3\xA6\xA1\xAE\n",                  // ＆: ＆ (the small ampersand is GBK's own)
  };
  for (const std::string& line : lines) {
    EXPECT_NE(data.find('\n' + line), std::string::npos) << testing::PrintToString(line);
  }
}

TEST_F(ShippedCodeTables, ConvertsCharactersAndSymbols) {
  struct Case {
    TableDirection direction;
    std::u16string in, out;
  };
  const std::vector<Case> cases = {
      {GbkToBig5, u"国发复后里", u"國發復後裡"},
      // Taiwan's standard forms where Big5 holds more than one.
      {GbkToBig5, u"吃才秘唇污泄针着", u"吃才秘唇汙洩針著"},
      {GbkToBig5, u"二〇二六年", u"二○二六年"},
      {GbkToBig5, u"┏━┳━┓┃", u"┌─┬─┐│"},
      {GbkToBig5, u"≤≥∶", u"≦≧："},
      {GbkToBig5, u"＆，。！", u"＆，。！"},
      {GbkToBig5, u"āあ", u"□□"},
      {Big5ToGbk, u"國發髮復複覆", u"国发发复复覆"},
      {Big5ToGbk, u"臺灣‧台北", u"台湾·台北"},
      {Big5ToGbk, u"＆﹠", u"＆﹠"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in.size()));
    EXPECT_EQ(Convert(c.in, c.direction), c.out);
  }
}

// Every entry a line wrote must be a character of the target code page.
TEST_F(ShippedCodeTables, EntriesAreDefinedCharacters) {
  int gbkMapped = 0, big5Mapped = 0;
  for (size_t i = 0; i < kGbkTableSize; ++i) {
    if (tables_.GbkToBig5(i) == 0xA1BC) continue;
    ++gbkMapped;
    ASSERT_NE(CodePageToUtf16(CodeToPair(tables_.GbkToBig5(i)), 950), u"?")
        << std::hex << i + 0x8140;
    ASSERT_NE(CodePageToUtf16(CodeToPair(static_cast<uint16_t>(i + 0x8140)), 936), u"?");
  }
  for (size_t i = 0; i < kBig5TableSize; ++i) {
    if (tables_.Big5ToGbk(i) == 0xA1F5) continue;
    ++big5Mapped;
    ASSERT_NE(CodePageToUtf16(CodeToPair(tables_.Big5ToGbk(i)), 936), u"?")
        << std::hex << i + 0xA140;
    ASSERT_NE(CodePageToUtf16(CodeToPair(static_cast<uint16_t>(i + 0xA140)), 950), u"?");
  }
  EXPECT_GT(gbkMapped, 16000);
  EXPECT_GT(big5Mapped, 13400);
}

// Detection counts the same characters in both forms, so the GBK table must
// be the Big5 table run through the loaded map.
TEST_F(ShippedCodeTables, DetectionTablesNameTheSameCharacters) {
  const std::string_view big5 = ResourceBytes("TESTTBL1");
  const std::string_view gbk = ResourceBytes("TESTTBL2");
  ASSERT_EQ(big5.size(), 288u);
  ASSERT_EQ(gbk.size(), 288u);
  std::string mapped(big5);
  TranslateDbcs(mapped.data(), mapped.size(), Big5ToGbk, tables_);
  for (size_t k = 0; k < 144; ++k) {
    EXPECT_EQ(mapped.substr(2 * k, 2), gbk.substr(2 * k, 2)) << "entry " << k + 1;
  }
}

// GB18030's four-byte codes in GBK bytes become what the decoder and the
// Big5 encoder make of them, each between pairs and single bytes that the
// table still translates where they now stand; a code cut off by the end is
// read as pairs, as before.
TEST_F(ShippedCodeTables, FourByteCodesInGbkBecomeTheirBig5) {
  auto four = [](uint32_t n) {
    return std::string{static_cast<char>(0x81 + n / 12600), static_cast<char>(0x30 + n / 1260 % 10),
                       static_cast<char>(0x81 + n / 10 % 126), static_cast<char>(0x30 + n % 10)};
  };
  const std::string pair = "\xB9\xFA";  // 国, after each code: it moves down
  std::string gbk, want;
  std::vector<uint32_t> numbers;
  for (uint32_t n = 0; n < 39500; ++n) numbers.push_back(n);          // the BMP, and past it
  for (uint32_t n = 189000; n < 189000 + 70; ++n) numbers.push_back(n);  // beyond the BMP
  numbers.push_back(189000 + 0x100000);                                // past U+10FFFF
  for (uint32_t n : numbers) {
    gbk += four(n) + pair + "a";
    want += Utf16ToCodePage(CodePageToUtf16(four(n), kGbkCodePage), kBig5CodePage) +
            "\xB0\xEA" "a";
  }
  gbk += "\x81\x30\x81";  // cut off: a pair and a lead alone
  std::string cutOff = "\x81\x30\x81";
  cutOff.resize(TranslateDbcs(cutOff.data(), cutOff.size(), GbkToBig5, tables_));
  want += cutOff;
  EXPECT_EQ(cutOff.size(), 3u);
  gbk.resize(TranslateDbcs(gbk.data(), gbk.size(), GbkToBig5, tables_));
  EXPECT_TRUE(gbk == want);
  // The supplementary character 😀 is "?" for each of its units.
  std::string emoji = "\x94\x39\xFC\x36";
  emoji.resize(TranslateDbcs(emoji.data(), emoji.size(), GbkToBig5, tables_));
  EXPECT_EQ(emoji, "??");
  // Big5 has no four-byte codes: the same bytes there are two pairs.
  std::string big5 = "\x81\x30\x81\x30";
  EXPECT_EQ(TranslateDbcs(big5.data(), big5.size(), Big5ToGbk, tables_), 4u);
}

}  // namespace
}  // namespace wenkit
