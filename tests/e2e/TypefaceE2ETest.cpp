// The typeface conversion as a user meets it, with the shipped tables and
// phrase data: what each output keeps, the traditional variants that only GBK
// holds, Taiwan's standard forms, and phrases that depend on the word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"
#include "encoding/constant.h"

namespace wenkit::test {
namespace {

std::u16string FromUtf8(const std::string& utf8) {
  std::u16string units(utf8.size(), u'\0');
  const size_t bytes =
      Utf8Decode(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), units.data());
  units.resize(bytes / 2);
  return units;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

std::string Encoded(const std::u16string& text, CodeKind code) {
  if (code == UTF8) return ToUtf8(text);
  return Utf16ToCodePage(text, code == GBK ? kGbkCodePage : kBig5CodePage);
}

// The text of a file written in the code, without its byte-order mark.
std::u16string Decoded(const std::string& bytes, CodeKind code) {
  switch (code) {
    case ULE:
    case UBE: {
      const size_t start = bytes.rfind(code == ULE ? MarkULE : MarkUBE, 0) == 0 ? 2 : 0;
      std::u16string text;
      for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(code == ULE ? b1 << 8 | b0 : b0 << 8 | b1);
      }
      return text;
    }
    case UTF8:
      return FromUtf8(bytes.substr(bytes.rfind(MarkUTF8, 0) == 0 ? 3 : 0));
    default:
      return CodePageToUtf16(bytes, code == GBK ? kGbkCodePage : kBig5CodePage);
  }
}

struct Case {
  const char* name;
  CodeKind in;
  CodeKind out;
  const char* face;      // the /f: option
  std::string input;     // UTF-8, written to the input file in its code
  std::string expected;  // UTF-8, of what the output file holds
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TypefaceE2E : public ::testing::TestWithParam<Case> {};

TEST_P(TypefaceE2E, ConvertsAsExpected) {
  const Case& c = GetParam();
  Sandbox box;
  WriteFile(box / "in.txt", Encoded(FromUtf8(c.input), c.in));
  const RunResult r = box.Run({std::string("/i:") + std::string(CodeName(c.in)),
                               std::string("/o:") + std::string(CodeName(c.out)),
                               std::string("/f:") + c.face, "in.txt", "out.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ToUtf8(Decoded(ReadFile(box / "out.txt"), c.out)), c.expected);
}

// Characters that GBK cannot hold, with the simplified face.
const char kBeyondGbk[] = "한국어 ß ✓ ™ ½ 😀 㮰 𠀀 國發\n";

INSTANTIATE_TEST_SUITE_P(
    KeptInUnicode, TypefaceE2E,
    ::testing::Values(
        // With the simplified face, what the round trip cannot carry comes back at
        // its place in Unicode output; GBK output has "?" for each unit of it.
        Case{"SimplifiedToUle", UTF8, ULE, "S", kBeyondGbk, "한국어 ß ✓ ™ ½ 😀 㮰 𠀀 国发\n"},
        Case{"SimplifiedToUbe", UTF8, UBE, "S", kBeyondGbk, "한국어 ß ✓ ™ ½ 😀 㮰 𠀀 国发\n"},
        Case{"SimplifiedToUtf8", UTF8, UTF8, "S", kBeyondGbk, "한국어 ß ✓ ™ ½ 😀 㮰 𠀀 国发\n"},
        Case{"SimplifiedToGbk", UTF8, GBK, "S", kBeyondGbk, "??? ? ? ? ? ?? ? ?? 国发\n"},
        // Stand-ins (a look-alike, radicals, a variant) only where Big5 needs
        // them: Unicode output has the radicals' own traditional forms.
        Case{"StandInsKeptInUle", UTF8, ULE, "T", "二〇〇六 钅饣亊 国\n", "二〇〇六 釒飠亊 國\n"},
        Case{"StandInsKeptInUbe", UTF8, UBE, "T", "二〇〇六 钅饣亊 国\n", "二〇〇六 釒飠亊 國\n"},
        Case{"StandInsKeptInUtf8", UTF8, UTF8, "T", "二〇〇六 钅饣亊 国\n", "二〇〇六 釒飠亊 國\n"},
        Case{"StandInsInBig5", UTF8, BIG5, "T", "二〇〇六 钅饣亊 国\n", "二○○六 金食事 國\n"},
        Case{"StandInsInGbk", UTF8, GBK, "T", "二〇〇六 钅饣亊 国\n", "二○○六 金食事 國\n"},
        Case{"StandInsOnTheDirectPath", GBK, BIG5, "T", "二〇〇六 钅饣亊 国\n",
             "二○○六 金食事 國\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Data, TypefaceE2E,
    ::testing::Values(
        // Traditional variants that GBK holds and Big5 lacks.
        Case{"VariantsSimplifiedInUtf8", UTF8, UTF8, "S", "爲羣衆牀峯啓藴棊竈鉢敎僞鈎鷄駡綫\n",
             "为群众床峰启蕴棋灶钵教伪钩鸡骂线\n"},
        Case{"VariantsSimplifiedInGbk", GBK, GBK, "S", "因爲衆人啓程\n", "因为众人启程\n"},
        // Taiwan's standard forms.
        Case{"TaiwanFormsInUtf8", UTF8, UTF8, "T", "里面吃饭才能秘密嘴唇污染泄露打针\n",
             "裡面吃飯才能秘密嘴唇汙染洩露打針\n"},
        Case{"TaiwanFormsOnTheDirectPath", GBK, BIG5, "T", "里面吃饭才能秘密嘴唇污染泄露打针\n",
             "裡面吃飯才能秘密嘴唇汙染洩露打針\n"},
        // Words that decide between the forms of an ambiguous character.
        Case{"WordsInUtf8", UTF8, UTF8, "T", "头发 联系电话 这家伙 洗干净 一公里 面条\n",
             "頭髮 聯繫電話 這傢伙 洗乾淨 一公里 麵條\n"},
        Case{"WordsOnTheDirectPath", GBK, BIG5, "T", "头发 联系电话 这家伙 洗干净 一公里\n",
             "頭髮 聯繫電話 這傢伙 洗乾淨 一公里\n"},
        // A correction that begins inside a word does not fire there.
        Case{"GuardsInUtf8", UTF8, UTF8, "T", "经理发现，胚胎发育，已经理发了。\n",
             "經理發現，胚胎發育，已經理髮了。\n"},
        Case{"GuardsOnTheDirectPath", GBK, BIG5, "T", "经理发现，胚胎发育，已经理发了。\n",
             "經理發現，胚胎發育，已經理髮了。\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wenkit::test
