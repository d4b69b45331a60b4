#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "detect/Detect.h"

namespace wenkit {
namespace {

using namespace std::literals;

std::string Repeat(const std::string& unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

const std::string kAscii3006 = std::string(3006, 'a');

TEST(DetectByteOrderMark, Marks) {
  struct Case {
    std::string bytes;
    CodeKind expected;
  };
  const Case cases[] = {
      {"", CodeNone},         {"\xFF", CodeNone},
      {"\xFF\xFE", ULE},      {std::string("\xFF\xFE\0\0", 4), ULE},
      {"\xFE\xFF", UBE},      {"\xEF\xBB\xBF", UTF8},
      {"\xEF\xBB", CodeNone}, {"\xEF\xBB\x41", CodeNone},
      {"\xFE\xFE", CodeNone}, {"ab", CodeNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DetectByteOrderMark(c.bytes), c.expected);
  }
}

TEST(LooksLikeUtf8, Sequences) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"ascii only", "plain text\n", false},
      {"one two-byte sequence", "caf\xC3\xA9!", true},
      {"three-byte sequences", "\xE4\xB8\xAD\xE6\x96\x87", true},
      {"four-byte sequence",
       "a\xF0\x9F\x98\x80"
       "b",
       true},
      {"four-byte at the top", "\xF4\x8F\xBF\xBF", true},
      {"four-byte below U+10000", "\xF0\x8F\xBF\xBF", false},
      {"four-byte above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead of five bytes", "\xF8\x88\x80\x80\x80", false},
      {"lead F5", "\xF5\x80\x80\x80", false},
      {"stray continuation", "ab\x80", false},
      {"lead without continuation", "\xC3\x41", false},
      {"three-byte lead cut short", "\xE4\xB8\x41", false},
      {"four-byte lead cut short", "\xF0\x9F\x98\x41", false},
      {"bad byte after good ones", "\xC3\xA9\xE4\xB8\xAD\xFF", false},
      {"ends inside a sequence", "\xE4\xB8\xAD\xE4\xB8", false},
      {"gbk text", "\xC4\xE3\xBA\xC3", false},
      // Enough good sequences settle it before a later fault is reached.
      {"fault after 3000 bytes of sequences", Repeat("\xE4\xB8\xAD", 1001) + "\xFF", true},
      {"fault after ascii and a sequence past 3000", std::string(2999, 'a') + "\xC3\xA9\xFF", true},
      {"fault inside the sample after ascii", std::string(3000, 'a') + "\xFF", false},
      {"fault past the sample", kAscii3006 + "\xFF", false},
      {"sequence past the sample", kAscii3006 + "\xC3\xA9", false},
      // A sequence that starts in the sample is judged by the bytes after it.
      {"sequence straddling the sample's end", std::string(3005, 'a') + "\xC3\xA9", true},
      {"bad sequence straddling the end", std::string(3005, 'a') + "\xC3\x41", false},
      {"four-byte straddling the end", std::string(3004, 'a') + "\xF0\x9F\x98\x80", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LooksLikeUtf8(c.bytes), c.expected);
  }
}

// Codes used below: 0xC4E3 (GBK of a frequent character), 0xA741 (Big5 of the
// same), 0xB0A1 (GB2312, in neither table), 0x8140 (outside GB2312, in
// neither table).
TEST(DetectGbkOrBig5, Statistics) {
  const std::string gbkFrequent = "\xC4\xE3";
  const std::string big5Frequent = "\xA7\x41";
  const std::string inside = "\xB0\xA1";
  const std::string outside = "\x81\x40";
  struct Case {
    const char* name;
    std::string bytes;
    CodeKind expected;
  };
  const std::vector<Case> cases = {
      {"no double-byte code", "ascii only\x80", CodeNone},
      {"lone lead at the end", "abc\xC4", CodeNone},
      {"more gbk matches", "x" + gbkFrequent + big5Frequent + gbkFrequent, GBK},
      {"more big5 matches", big5Frequent + big5Frequent + gbkFrequent, BIG5},
      {"no match, all in gb2312", Repeat(inside, 10), GBK},
      {"tie at exactly 4 percent", Repeat(inside, 24) + outside, GBK},
      {"tie just above 4 percent", Repeat(inside, 23) + outside, BIG5},
      {"equal matches, one of two outside", gbkFrequent + big5Frequent, BIG5},
      // Only the first 5121 samples count.
      {"matches after the last sample", Repeat(inside, 5121) + Repeat(big5Frequent, 50), GBK},
      {"match on the last sample", Repeat(inside, 5120) + big5Frequent, BIG5},
      // Single bytes are skipped one at a time, so a lone lead takes the next
      // byte as its trail and hides the code that follows.
      {"ascii before a code", "A" + big5Frequent, BIG5},
      {"lone lead before a code", "\xB0" + big5Frequent + "A", GBK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectGbkOrBig5(c.bytes), c.expected);
  }
}

// UTF-16 text in either byte order, as bytes without a mark.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string out;
  for (char16_t u : text) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

TEST(DetectUtf16WithoutMark, TextInEitherByteOrder) {
  struct Case {
    const char* name;
    std::u16string text;
    CodeKind little, big;  // what the little- and big-endian bytes give
  };
  const std::vector<Case> cases = {
      {"ascii", u"hello, world\r\n"s, ULE, UBE},
      {"chinese with line breaks", u"\u4E2D\u6587\n\u4E00\u4E8C\u4E09\n"s, ULE, UBE},
      {"a surrogate pair", u"\U0002A6A5\n"s, ULE, UBE},
      {"latin-1 letters", u"caf\u00E9 cr\u00E8me\n"s, ULE, UBE},
      // Without NUL bytes nothing shows the text to be UTF-16: the statistics
      // decide, as for any file.
      {"chinese without a nul", u"\u4E2D\u6587\uFF0C\u4F60\u597D"s, CodeNone, CodeNone},
      // Characters at U+xx00 put their NULs on the other side; more of them
      // than ASCII characters leaves the text to the statistics too.
      {"more u+xx00 than ascii", u"\u4E00\u6000\u5200\n"s, CodeNone, CodeNone},
      // A single word shows no space or line break, and text read in the
      // wrong byte order would not show one either.
      {"no space or line break", u"hello"s, CodeNone, CodeNone},
      {"a nul character", u"ab\0c\n"s, CodeNone, CodeNone},
      {"a control character",
       u"a\x01"
       u"b\n"s,
       CodeNone, CodeNone},
      {"a c1 control",
       u"a\x85"
       u"b\n"s,
       CodeNone, CodeNone},
      {"a noncharacter", u"ab\uFFFE\n"s, CodeNone, CodeNone},
      {"a lone low surrogate",
       u"ab\xDC00"
       u"c\n"s,
       CodeNone, CodeNone},
      {"a high surrogate before a letter",
       u"ab\xD800"
       u"c\n"s,
       CodeNone, CodeNone},
      {"a high surrogate at the end", u"a\nb\xD800"s, CodeNone, CodeNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectUtf16WithoutMark(Utf16Bytes(c.text, false)), c.little);
    EXPECT_EQ(DetectUtf16WithoutMark(Utf16Bytes(c.text, true)), c.big);
  }
}

TEST(DetectUtf16WithoutMark, SampleAndSize) {
  // A pair split by the sample's end is judged only as far as the sample goes.
  const std::string split = Utf16Bytes(u" "s + std::u16string(2046, u'a') + u"\U0002A6A5"s, false);
  EXPECT_EQ(DetectUtf16WithoutMark(split), ULE);
  // A fault past the sample is not looked at.
  EXPECT_EQ(
      DetectUtf16WithoutMark(Utf16Bytes(u" "s + std::u16string(2047, u'a') + u"\x01"s, false)),
      ULE);
  // UTF-16 has an even number of bytes.
  EXPECT_EQ(DetectUtf16WithoutMark(Utf16Bytes(u"hello\n"s, false) + "!"), CodeNone);
}

TEST(DetectUtf16WithoutMark, BinaryLookingBytesAreNotText) {
  std::string smallIntegers;  // 16-bit little-endian counters
  for (int i = 0; i < 64; ++i) smallIntegers += Utf16Bytes(std::u16string(1, char16_t(i)), false);
  const std::vector<std::string> cases = {
      std::string("\x7F"
                  "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
                  20),
      std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20),
      std::string("PK\x03\x04\x14\0\0\0\x08\0", 10),
      smallIntegers,
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(DetectUtf16WithoutMark(bytes), CodeNone);
  }
}

TEST(DetectEncoding, OrderOfTests) {
  struct Case {
    const char* name;
    std::string bytes;
    CodeKind expected;
  };
  const std::vector<Case> cases = {
      {"empty file", "", CodeNone},
      {"one ascii byte", "a", CodeNone},
      {"pure ascii", "hello\r\nworld\r\n", CodeNone},
      {"utf-16le mark",
       "\xFF\xFE"
       "a\0",
       ULE},
      {"utf-16be mark", std::string("\xFE\xFF\0a", 4), UBE},
      {"utf-16le without mark", std::string("h\0i\0\n\0", 6), ULE},
      {"utf-16be without mark", std::string("\0h\0i\0\n", 6), UBE},
      // The UTF-8 test comes first.
      {"utf-8 with nul bytes", std::string("\xC3\xA9\x41\0", 4), UTF8},
      {"utf-8 mark before invalid bytes", "\xEF\xBB\xBF\xC4\xE3\xFF", UTF8},
      {"half a utf-8 mark, then gbk", "\xEF\xBB\xC4\xE3", GBK},
      {"utf-8 without mark", "text \xE4\xBD\xA0\xE5\xA5\xBD", UTF8},
      {"one two-byte sequence in ascii", "caf\xC3\xA9 au lait", UTF8},
      {"gbk text", "\xC4\xE3\xBA\xC3\xA3\xAC", GBK},
      {"big5 text", "\xA7\x41\xA6\x6E\xA1\x41", BIG5},
      // Past an ASCII start the later sequences are counted as pairs.
      {"utf-8 after 3006 ascii bytes", kAscii3006 + "\xE4\xBD\xA0", GBK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectEncoding(c.bytes), c.expected);
  }
}

// Whatever follows a start that decides, detection of the whole gives the
// start's answer; a start that does not decide is shown by a continuation
// that changes the answer where one exists.
TEST(DetectEncodingOfStart, DecidesOnlyWhatNoContinuationChanges) {
  const std::string gbk = Repeat("\xB5\xC4\xCA\xC7", 3000);       // 的是: GBK statistics
  const std::string big5 = Repeat("\xAA\xBA\xAC\x4F", 3000);      // 的是 in Big5
  const std::string ule = Repeat(std::string("a\0 \0", 4), 2000);  // UTF-16 by its NULs
  struct Case {
    std::string start;
    std::optional<CodeKind> expected;
  };
  const Case cases[] = {
      {"\xFF\xFE", ULE},
      {"\xEF\xBB", std::nullopt},  // a mark only if BF follows
      {"\xEF\xBB\xBF", UTF8},
      {kAscii3006 + "\xC3\xA9", std::nullopt},
      {kAscii3006 + "\xC3\xA9" + std::string(2000, 'a'), std::nullopt},  // one sample
      {Repeat("\xC3\xA9", 3000), UTF8},
      {gbk.substr(0, 4000), std::nullopt},  // fewer samples than the statistics take
      {gbk, GBK},
      {big5, BIG5},
      {std::string(20000, 'a') + gbk.substr(0, 2000), std::nullopt},
      {ule, std::nullopt},  // UTF-16 only if the whole size is even
  };
  for (const Case& c : cases) {
    const std::optional<CodeKind> got = DetectEncodingOfStart(c.start);
    EXPECT_EQ(got, c.expected) << c.start.substr(0, 16);
    if (got) {
      for (const std::string& more : {""s, "x"s, big5, gbk, ule}) {
        EXPECT_EQ(DetectEncoding(c.start + more), *got) << c.start.substr(0, 16);
      }
    }
  }
  // The undecided ones, each with a continuation that gives another answer.
  EXPECT_NE(DetectEncoding("\xEF\xBB"), DetectEncoding("\xEF\xBB\xBF"));
  EXPECT_NE(DetectEncoding(kAscii3006 + "\xC3\xA9" + std::string(2000, 'a') + big5), GBK);
  EXPECT_NE(DetectEncoding(ule), DetectEncoding(ule + "x"));
  EXPECT_NE(DetectEncoding(gbk.substr(0, 4000) + big5), GBK);
}

}  // namespace
}  // namespace wenkit
