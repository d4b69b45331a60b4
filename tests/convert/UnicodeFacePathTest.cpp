// The typeface step of output that holds every character, through the
// pipeline with the shipped tables: the Unicode typeface, and the code
// pages' way where the settings ask for it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "convert/Pipeline.h"
#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "platform/Resources.h"
#include "tables/FaceSources.h"

namespace wenkit {
namespace {

std::string ToUtf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

const ConvertTables& Shipped(Face face) {
  auto load = [](Face f) {
    const PhraseSet set = f == Traditional ? PhraseSet::Big5 : PhraseSet::Gbk;
    const PhraseLists lists = PhraseListsFromData(set, ResourceBytes(InfoOf(set).DataFile));
    return ConvertTables(LoadCodeTables(), set == PhraseSet::Big5 ? lists : PhraseLists{},
                         set == PhraseSet::Gbk ? lists : PhraseLists{},
                         f == Traditional ? LoadUnicodeFace(f, "", {}) : nullptr,
                         f == Simplified ? LoadUnicodeFace(f, "", {}) : nullptr);
  };
  static const ConvertTables traditional = load(Traditional);
  static const ConvertTables simplified = load(Simplified);
  return face == Traditional ? traditional : simplified;
}

std::string Convert(const std::string& utf8, CodeKind codeOut, Face face,
                    bool inUnicode = true, unsigned threads = 1, bool html = false) {
  MemoryStream stream;
  stream.Assign(std::string(utf8));
  ConvertOptions options{.CodeIn = UTF8, .CodeOut = codeOut, .Face = face};
  options.TypefaceInUnicode = inUnicode;
  options.Threads = threads;
  options.FixHtmlCharset = html;
  ConvertStream(stream, options, Shipped(face));
  return std::string(stream.View());
}

TEST(UnicodeFacePath, UnicodeOutputTakesTheUnicodeTypeface) {
  EXPECT_EQ(Convert("黄锺 黄钟 红额穗鹛 二𫫇英", UTF8, Traditional), "黃鍾 黃鐘 紅額穗鶥 二噁英");
  EXPECT_EQ(Convert("燒金煉石 沿著邊緣", UTF8, Simplified), "烧金炼石 沿着边缘");
  // GB18030 holds every character too.
  EXPECT_EQ(CodePageToUtf16(Convert("红额穗鹛", GB18030, Traditional), kGb18030CodePage),
            u"紅額穗鶥");
  // The settings can send Unicode output the code pages' way.
  EXPECT_EQ(Convert("黄锺 红额穗鹛", UTF8, Traditional, false), "黃鐘 紅額穗鹛");
  // Code-page output keeps the code pages' way and its stand-ins.
  EXPECT_EQ(CodePageToUtf16(Convert("黄锺 钅", BIG5, Traditional), kBig5CodePage), u"黃鐘 金");
}

TEST(UnicodeFacePath, PiecesThreadsAndTheWholeTextAgree) {
  // Over 4 MiB, so that the pieces are converted on threads; phrases run
  // into the line breaks of the pieces' cuts.
  std::string text;
  while (text.size() < (size_t{5} << 20)) {
    text += "经理发现后劝谕两人\n黄锺大吕，日志文件注册用户，头发干燥。\n沿著邊緣試著著裝\n";
  }
  for (Face face : {Traditional, Simplified}) {
    const std::string one = Convert(text, UTF8, face, true, 1);
    EXPECT_EQ(Convert(text, UTF8, face, true, 4), one);
    // The meta-tag step takes the whole text at once.
    EXPECT_EQ(Convert(text, UTF8, face, true, 1, true), one);
  }
}

// Character by character, over every character of the first code page, the
// Unicode typeface and the code pages' way give the same wherever the
// output's code page holds the Unicode result, but for the characters whose
// forms the newer OpenCC data give otherwise (托 stays 托, 栗 stays 栗 and
// 樑 becomes Taiwan's 梁 in s2tw; in t2s 扞 stays 扞, 逕 becomes 径...) and
// for 么, which Taiwan's forms turn into 幺 and which the code pages cannot
// tell from 麼.
TEST(UnicodeFacePath, BothWaysAgreeOnEveryCharacterTheOutputHolds) {
  struct Side {
    Face face;
    int firstCodePage, secondCodePage;
    CodeKind codeOut;
    std::u16string differing;
  };
  const Side sides[] = {
      {Traditional, kGbkCodePage, kBig5CodePage, BIG5, u"托栗樑"},
      {Simplified, kBig5CodePage, kGbkCodePage, GBK, u"么劄扞拚搧牴甦甯舖袷谿貍逕遶"},
  };
  for (const Side& side : sides) {
    std::u16string characters;
    for (uint32_t code = 0x8140; code <= 0xFEFE; ++code) {
      const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      const std::u16string back = CodePageToUtf16(pair, side.firstCodePage);
      if (back.size() == 1 && back[0] != u'?' && Utf16ToCodePage(back, side.firstCodePage) == pair) {
        characters += back + u"\n";
      }
    }
    const std::u16string unicode = Utf16FromUtf8(Convert(ToUtf8(characters), UTF8, side.face));
    const std::u16string viaCodePages =
        CodePageToUtf16(Convert(ToUtf8(characters), side.codeOut, side.face), side.secondCodePage);
    // One character a line, each result on its own line too.
    const auto lines = [](const std::u16string& text) {
      std::vector<std::u16string> out;
      for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(u'\n', at);
        out.push_back(text.substr(at, end - at));
        at = end + 1;
      }
      return out;
    };
    const std::vector<std::u16string> in = lines(characters), ours = lines(unicode),
                                      theirs = lines(viaCodePages);
    ASSERT_EQ(ours.size(), in.size());
    ASSERT_EQ(theirs.size(), in.size());
    std::set<char16_t> differing;
    for (size_t i = 0; i < in.size(); ++i) {
      // Where the code page cannot hold the Unicode result, the code pages'
      // way writes a stand-in or "?".
      const bool held =
          CodePageToUtf16(Utf16ToCodePage(ours[i], side.secondCodePage), side.secondCodePage) ==
          ours[i];
      if (held && ours[i] != theirs[i]) differing.insert(in[i][0]);
    }
    EXPECT_EQ(std::u16string(differing.begin(), differing.end()), side.differing)
        << ToUtf8(std::u16string(differing.begin(), differing.end()));
  }
}

}  // namespace
}  // namespace wenkit
