// A text fed in pieces of random sizes, on every path (each input code or
// detection, each output code and face, meta tags, references, the mark),
// gives byte for byte what one call gives for the whole text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "wenkit/wenkit.h"

namespace {

// One call's output, or "failed: <message>"; length is read after the call.
std::string Taken(char* output, const size_t& length) {
  if (output == nullptr) return std::string("failed: ") + wenkit_error();
  std::string bytes(output, length);
  wenkit_free(output);
  return bytes;
}

std::string ConvertWhole(wenkit_converter* c, std::string_view text) {
  size_t n = 0;
  return Taken(wenkit_convert(c, text.data(), text.size(), &n), n);
}

// Pieces from 1 byte to 4 KB, small ones as often as large ones.
std::string ConvertFed(wenkit_converter* c, std::string_view text, std::mt19937& random) {
  std::string out;
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    const unsigned bits = std::uniform_int_distribution<unsigned>(0, 12)(random);
    const size_t size = std::min(text.size() - at, size_t{1} + (random() & ((1u << bits) - 1)));
    const std::string piece = Taken(wenkit_feed(c, text.data() + at, size, &n), n);
    if (piece.starts_with("failed: ")) return piece;
    out += piece;
    at += size;
  }
  const std::string rest = Taken(wenkit_finish(c, &n), n);
  return rest.starts_with("failed: ") ? rest : out + rest;
}

// Fragments of Chinese text with the things that reach over a piece: phrases
// (头发 to 頭髮 needs the phrase set), meta tags and references, also over
// lines, marks and code-page bytes that pair with a line feed.
const std::vector<std::string> kFragments = {
    "头发", "頭髮", "干净", "乾淨", "理发店", "里面", "后来", "皇后", "發展", "中国人民",
    "，", "。", "「", "」", "\n", "\r\n", "\n\n", " ", "abc", "123", "的", "了", "是", "在",
    "<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">",
    "<META charset=BIG5>", "<meta\ncontent=\"text/html;\ncharset=utf-8\">", "<meta name=x",
    ">", "<p>", "&#20013;", "&#65;", "&#x4E2D;", "&#65\nmore;", "&#", "&", ";", "&#20013",
    "\xEF\xBB\xBF", "\xE2\x80\xA7", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD\xE6\x96\x87",
};

// A line of Chinese text alone, different from line to line.
std::string ChineseLine(int i) {
  return kFragments[i % 10] + kFragments[(i / 10) % 10] + kFragments[10 + i % 2] + "\n";
}

std::string RandomUtf8(std::mt19937& random, size_t fragments) {
  std::string text;
  for (size_t i = 0; i < fragments; ++i) {
    text += kFragments[random() % kFragments.size()];
  }
  return text;
}

// The text in code, through the library itself with the Default face.
std::string Encoded(const std::string& utf8, const char* code, bool mark) {
  wenkit_converter* c = wenkit_open_with("UTF8", code, "D", mark ? 0 : WENKIT_NO_UTF8_MARK, nullptr);
  std::string out = ConvertWhole(c, utf8);
  wenkit_close(c);
  if (!mark && (out.starts_with("\xFF\xFE") || out.starts_with("\xFE\xFF"))) out.erase(0, 2);
  return out;
}

struct Input {
  std::string name;
  const char* code;  // nullptr: detected
  std::string bytes;
};

std::vector<Input> Inputs(std::mt19937& random) {
  std::vector<Input> inputs;
  // Long enough that detection decides early, and a short one that it
  // decides only at the end.
  for (size_t fragments : {size_t{2500}, size_t{40}}) {
    const std::string utf8 = RandomUtf8(random, fragments);
    const std::string size = std::to_string(fragments);
    for (const char* code : {"ULE", "UBE", "UTF8", "GBK", "BIG5", "GB18030"}) {
      for (bool mark : {true, false}) {
        const std::string bytes = Encoded(utf8, code, mark);
        const std::string name = std::string(code) + (mark ? "+mark" : "") + "/" + size;
        inputs.push_back({name, code, bytes});
        inputs.push_back({name + " detected", nullptr, bytes});
      }
    }
  }
  // Chinese text alone, which detection tells long before its end.
  std::string chinese;
  for (int i = 0; i < 1500; ++i) chinese += ChineseLine(i);
  for (const char* code : {"GBK", "BIG5", "UTF8", "GB18030"}) {
    inputs.push_back({std::string("Chinese ") + code + " detected", nullptr, Encoded(chinese, code, false)});
  }
  // Detection's statistics decided by their last samples: a start that
  // looks like GBK, then more Big5.
  std::string fewLines;
  for (int i = 0; i < 400; ++i) fewLines += ChineseLine(i);
  inputs.push_back({"GBK then Big5 detected", nullptr,
                    Encoded(fewLines, "GBK", false) + Encoded(chinese, "BIG5", false)});
  // Raw bytes: cut characters, lone leads before line feeds, stray marks.
  std::string raw;
  for (size_t i = 0; i < 8000; ++i) {
    const unsigned r = random() % 8;
    raw += r == 0 ? '\n' : r == 1 ? char(0x81 + random() % 0x7E) : char(random() % 256);
  }
  for (const char* code : {"ULE", "UBE", "UTF8", "GBK", "BIG5", "GB18030"}) inputs.push_back({"raw", code, raw});
  inputs.push_back({"raw detected", nullptr, raw});
  inputs.push_back({"empty", nullptr, ""});
  return inputs;
}

TEST(Feed, RandomPiecesGiveTheWholeTextsBytesOnEveryPath) {
  std::mt19937 random(20261221);
  const std::vector<Input> inputs = Inputs(random);
  const unsigned optionSets[] = {0, WENKIT_HTML, WENKIT_NCR, WENKIT_HTML | WENKIT_NCR,
                                 WENKIT_NO_UTF8_MARK};
  size_t compared = 0;
  for (const Input& input : inputs) {
    for (const char* codeOut : {"ULE", "UBE", "UTF8", "GBK", "BIG5", "GB18030"}) {
      for (const char* face : {"T", "S", "D"}) {
        for (const unsigned options : optionSets) {
          wenkit_converter* c = wenkit_open_with(input.code, codeOut, face, options, nullptr);
          ASSERT_NE(c, nullptr) << wenkit_error();
          const std::string whole = ConvertWhole(c, input.bytes);
          // The handle is used again: each text starts afresh.
          for (int round = 0; round < (options == 0 ? 2 : 1); ++round) {
            const std::string fed = ConvertFed(c, input.bytes, random);
            ASSERT_TRUE(fed == whole)
                << input.name << " to " << codeOut << " face " << face << " options "
                << options << " round " << round << ": " << fed.size() << " bytes against "
                << whole.size() << ", first difference at byte "
                << std::mismatch(fed.begin(), fed.end(), whole.begin(), whole.end()).first -
                       fed.begin();
            ++compared;
          }
          wenkit_close(c);
        }
      }
    }
  }
  EXPECT_EQ(compared, inputs.size() * 6 * 3 * (5 + 1));
}

// A long text is detected before its end: output comes out while it is fed.
TEST(Feed, DetectionDecidesBeforeTheEndOfALongText) {
  std::string utf8;
  for (int i = 0; i < 2000; ++i) utf8 += ChineseLine(i);
  for (const char* code : {"GBK", "BIG5", "UTF8"}) {
    const std::string text = Encoded(utf8, code, false);
    wenkit_converter* c = wenkit_open(nullptr, "UTF8", "D");
    size_t n = 0;
    const std::string first = Taken(wenkit_feed(c, text.data(), text.size() / 2, &n), n);
    EXPECT_GT(first.size(), text.size() / 4) << code;
    Taken(wenkit_finish(c, &n), n);
    wenkit_close(c);
  }
}

TEST(Feed, HoldsBackWhatTheNextBytesMayChange) {
  wenkit_converter* c = wenkit_open("GBK", "BIG5", nullptr);
  size_t n = 0;
  // 头 then 发 in the next piece: the phrase 頭髮 needs both.
  EXPECT_EQ(Taken(wenkit_feed(c, "\xCD\xB7", 2, &n), n), "");
  EXPECT_EQ(Taken(wenkit_feed(c, "\xB7\xA2\n", 3, &n), n), "");
  EXPECT_EQ(Taken(wenkit_feed(c, "abcd", 4, &n), n), "\xC0\x59\xBE\x76");
  EXPECT_EQ(Taken(wenkit_finish(c, &n), n), "\nabcd");
  // Nothing fed: what one call gives for nothing.
  EXPECT_EQ(Taken(wenkit_finish(c, &n), n), "");
  wenkit_close(c);

  wenkit_converter* ule = wenkit_open("GBK", "ULE", "D");
  EXPECT_EQ(Taken(wenkit_finish(ule, &n), n), "\xFF\xFE");
  wenkit_close(ule);
}

// GBK for Big5 output, fed, with GB18030 four-byte codes before and after
// characters (丂, GBK 8140) that Big5 lacks.
TEST(Feed, GbkForBig5FedEqualsWhole) {
  std::mt19937 random(18030);
  const std::string line = "\xCD\xB7\xB7\xA2 abc\n";  // 头发
  const std::string odd = "\x81\x40\n";                  // 丂
  const std::string fourByte = "\x81\x30\x81\x30\n";   // U+0080 in GB18030
  std::string many;
  for (int i = 0; i < 500; ++i) many += line;
  const std::string texts[] = {
      many + odd + many,
      many + odd + many + fourByte,  // the code at the end
      many + fourByte + odd + many,  // the code before the character
      odd + many + many + fourByte + odd,
  };
  for (const char* face : {"T", "D"}) {
    wenkit_converter* c = wenkit_open("GBK", "BIG5", face);
    for (const std::string& text : texts) {
      const std::string whole = ConvertWhole(c, text);
      EXPECT_TRUE(ConvertFed(c, text, random) == whole) << face << " " << text.size();
    }
    wenkit_close(c);
  }
}

// A four-byte code late in the text leaves the Big5 of the lines before it
// as they are without it, whole or fed: 丂 (0x8140) stays Big5's white square.
TEST(Feed, GbkForBig5FourByteCodeLateLeavesEarlierLinesAlone) {
  std::mt19937 random(1);
  std::string early = "\x81\x40\n";
  for (int i = 0; i < 300; ++i) early += "\xCD\xB7\xB7\xA2 abc\n";  // 头发
  const std::string emoji = "\x94\x39\xFC\x36";                     // U+1F600
  for (const char* face : {"T", "D"}) {
    wenkit_converter* c = wenkit_open("GBK", "BIG5", face);
    const std::string alone = ConvertWhole(c, early);
    EXPECT_EQ(alone.substr(0, 3), "\xA1\xBC\n") << face;
    EXPECT_EQ(ConvertWhole(c, early + emoji), alone + "??") << face;
    EXPECT_EQ(ConvertFed(c, early + emoji, random), alone + "??") << face;
    wenkit_close(c);
  }
}

TEST(Feed, AFailureDropsTheTextAndTheHandleGoesOn) {
  wenkit_converter* c = wenkit_open("GBK", "UTF8", nullptr);
  wenkit_converter* ncr = wenkit_open_with("GBK", "UTF8", nullptr, WENKIT_NCR, nullptr);
  size_t n = 0;
  EXPECT_EQ(Taken(wenkit_feed(ncr, "&#1.5;\nabcd", 11, &n), n),
            "failed: '1.5' is not a valid integer value");
  EXPECT_EQ(Taken(wenkit_feed(ncr, "&#65;", 5, &n), n), "");
  EXPECT_EQ(Taken(wenkit_finish(ncr, &n), n), "\xEF\xBB\xBF" "A");
  EXPECT_EQ(Taken(wenkit_feed(nullptr, "a", 1, &n), n), "failed: the converter is NULL");
  EXPECT_EQ(Taken(wenkit_feed(c, nullptr, 1, &n), n),
            "failed: input is NULL but its length is not 0");
  EXPECT_EQ(Taken(wenkit_finish(nullptr, &n), n), "failed: the converter is NULL");
  wenkit_close(c);
  wenkit_close(ncr);
}

}  // namespace
