// Checks of the shipped typeface data of Unicode output (FACE_T, FACE_S)
// through the loader and the pass.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "encoding/UnicodeCodec.h"
#include "platform/Resources.h"
#include "tables/UnicodeFace.h"

namespace wenkit {
namespace {

std::u16string FromUtf8(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  out.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data()) /
             2);
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

std::u32string CodePoints(const std::u16string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) {
      out.push_back(0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The fields of each line of kind in the data, read apart from the loader.
std::vector<std::pair<std::u16string, std::u16string>> LinesOf(std::string_view data, char kind) {
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  for (size_t at = 0; at < data.size();) {
    const size_t end = data.find('\n', at);
    const std::string_view line = data.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2 || line[0] != kind) continue;
    const size_t tab = line.find('\t', 2);
    lines.emplace_back(FromUtf8(line.substr(2, tab - 2)), FromUtf8(line.substr(tab + 1)));
  }
  return lines;
}

const UnicodeFace& Shipped(const char* name) {
  static const UnicodeFace traditional(ResourceBytes("FACE_T"));
  static const UnicodeFace simplified(ResourceBytes("FACE_S"));
  return std::string_view(name) == "FACE_T" ? traditional : simplified;
}

// The units made at build time are the loader's own decoding of the data.
TEST(ShippedFaceData, BuildTimeUnitsAreTheDecodedData) {
  for (const auto& [text, units] : {std::pair{"FACE_T", "FACE16_T"}, {"FACE_S", "FACE16_S"}}) {
    const std::u16string decoded = Utf16FromUtf8(ResourceBytes(text));
    const std::string_view made = ResourceBytes(units);
    ASSERT_EQ(made.size(), decoded.size() * sizeof(char16_t)) << units;
    EXPECT_EQ(std::memcmp(made.data(), decoded.data(), made.size()), 0) << units;
  }
}

// Every phrase writes, at each of its characters, the character itself or a
// form its line of forms names; the loader leaves none of them out.
TEST(ShippedFaceData, EveryPhraseWritesFormsOfItsCharacters) {
  for (const char* name : {"FACE_T", "FACE_S"}) {
    const std::string_view data = ResourceBytes(name);
    std::map<char32_t, std::u32string> forms;
    for (const auto& [character, all] : LinesOf(data, 'f')) {
      forms[CodePoints(character).at(0)] = CodePoints(all);
    }
    const auto phrases = LinesOf(data, 'p');
    EXPECT_GT(phrases.size(), 1000u) << name;
    for (const auto& [phrase, replacement] : phrases) {
      const std::u32string p = CodePoints(phrase), r = CodePoints(replacement);
      ASSERT_EQ(p.size(), r.size()) << name << " " << ToUtf8(phrase);
      for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_TRUE(p[i] == r[i] || forms[p[i]].find(r[i]) != std::u32string::npos)
            << name << " " << ToUtf8(phrase) << " -> " << ToUtf8(replacement);
      }
    }
    for (const auto& [character, form] : LinesOf(data, 'c')) {
      EXPECT_TRUE(forms[CodePoints(character).at(0)].find(CodePoints(form).at(0)) !=
                  std::u32string::npos)
          << name << " " << ToUtf8(character);
    }
    EXPECT_EQ(Shipped(name).LeftOutPhrases(), 0u) << name;
    EXPECT_EQ(Shipped(name).ShippedPhrases(), phrases.size()) << name;
  }
}

// The pass writes, character for character, a form of each character of its
// input: over a text made of every phrase of the data run together (so that
// phrases meet across their boundaries), and over every character that has
// a form.
TEST(ShippedFaceData, ThePassWritesOnlyFormsOfItsInput) {
  for (const char* name : {"FACE_T", "FACE_S"}) {
    const std::string_view data = ResourceBytes(name);
    const UnicodeFace& face = Shipped(name);
    std::u16string text;
    for (const auto& [phrase, replacement] : LinesOf(data, 'p')) text += phrase;
    for (const auto& [character, form] : LinesOf(data, 'c')) text += character;
    const std::u32string in = CodePoints(text);
    const std::u32string out = CodePoints(face.Convert(text));
    ASSERT_EQ(in.size(), out.size()) << name;
    size_t notForms = 0;
    for (size_t i = 0; i < in.size(); ++i) notForms += face.IsFormOf(in[i], out[i]) ? 0 : 1;
    EXPECT_EQ(notForms, 0u) << name;
  }
}

struct Example {
  const char* face;
  const char16_t* in;
  const char16_t* out;
};

// The five kinds of fault the Unicode path mends, each with examples that
// the code-page path got wrong: characters Big5 or GBK lack; phrases firing
// on characters they were not made for; Taiwan's forms in /f:S; a word-list
// choice overriding a curated phrase; OpenCC 1.1.6's own mistakes.
const Example kExamples[] = {
    {"FACE_T", u"红额穗鹛 螨虫 鲗鱼涌 二𫫇英", u"紅額穗鶥 蟎蟲 鰂魚涌 二噁英"},
    {"FACE_T", u"黄锺大吕", u"黃鍾大呂"},
    {"FACE_T", u"黄钟", u"黃鐘"},
    {"FACE_S", u"燒金煉石", u"烧金炼石"},
    {"FACE_S", u"萬鐘", u"万钟"},
    {"FACE_S", u"幹道", u"干道"},
    {"FACE_S", u"沿著邊緣 試著 著裝", u"沿着边缘 试着 着装"},
    {"FACE_S", u"隨著 按著 附著點", u"随着 按着 附着点"},
    {"FACE_S", u"著名 著作 顯著 土著", u"著名 著作 显著 土著"},
    {"FACE_S", u"小兒麻痺症 老么", u"小儿麻痹症 老幺"},
    {"FACE_T", u"日志文件 注册用户 任何表格", u"日誌文件 註冊用戶 任何表格"},
    {"FACE_S", u"乾嘉三大家", u"乾嘉三大家"},
    {"FACE_T", u"托皮卡 洛雷托 控制台 背包 游标", u"托皮卡 洛雷托 控制台 背包 游標"},
};

TEST(ShippedFaceData, MendsTheFiveKindsOfFault) {
  for (const Example& e : kExamples) {
    EXPECT_EQ(ToUtf8(Shipped(e.face).Convert(e.in)), ToUtf8(e.out)) << ToUtf8(e.in);
  }
}

// OpenCC's own test cases (tests/resources/OPENCC_CASES): the conversion
// each face stands for passes more of them than Debian's OpenCC 1.1.6 does
// (measured with its opencc command on the same file: s2tw 29 of 61, tw2s
// 21 of 30, t2s 27 of 54).
TEST(ShippedFaceData, PassesMoreOfOpenCCsCasesThanOpenCC116) {
  struct Score {
    const char* face;
    int debian;
    int passed = 0;
    int cases = 0;
  };
  std::map<std::string, Score> scores = {
      {"s2tw", {"FACE_T", 29}}, {"tw2s", {"FACE_S", 21}}, {"t2s", {"FACE_S", 27}}};
  const std::string_view data = ResourceBytes("OPENCC_CASES");
  for (size_t at = 0; at < data.size();) {
    const size_t end = data.find('\n', at);
    const std::string_view line = data.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    ASSERT_EQ(fields.size(), 4u) << line;
    Score& score = scores.at(std::string(fields[0]));
    ++score.cases;
    const std::string out = ToUtf8(Shipped(score.face).Convert(FromUtf8(fields[2])));
    if (out == fields[3]) {
      ++score.passed;
    } else {
      std::cout << fields[0] << " " << fields[1] << ": " << out << "\n";
    }
  }
  for (const auto& [conversion, score] : scores) {
    std::cout << conversion << ": " << score.passed << " of " << score.cases << "\n";
    EXPECT_GT(score.passed, score.debian) << conversion;
  }
}

}  // namespace
}  // namespace wenkit
