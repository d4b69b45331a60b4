// The Unicode typeface pass over small hand-made data.
#include "tables/UnicodeFace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace wenkit {
namespace {

// 钟 and 锺 both have 鍾 as a form; only 锺 makes the phrase 黄锺 fire.
// 𫫇 lies beyond the BMP and becomes 噁; 鿁 (BMP) becomes 𩾃 beyond it.
const char kData[] =
    "# test data\n"
    "c\t钟\t鐘\n"
    "c\t锺\t鍾\n"
    "c\t黄\t黃\n"
    "c\t发\t發\n"
    "c\t头\t頭\n"
    "c\t𫫇\t噁\n"
    "c\t鿁\t𩾃\n"
    "c\t里\t裡\n"
    "p\t黄锺\t黃鍾\n"
    "p\t头发\t頭髮\n"
    "p\t理发\t理髮\n"
    "p\t经理\t经理\n"
    "p\t里发\t鐘發\n"  // 鐘 is no form of 里: left out
    "f\t钟\t鍾鐘\n"
    "f\t锺\t鍾\n"
    "f\t黄\t黃\n"
    "f\t发\t發髮\n"
    "f\t头\t頭\n"
    "f\t里\t裡裏\n";

TEST(UnicodeFace, PhrasesMatchTheSourceCharacters) {
  const UnicodeFace face(kData);
  EXPECT_EQ(face.ShippedPhrases(), 4u);
  EXPECT_EQ(face.LeftOutPhrases(), 1u);
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"", u""},
      {u"abc", u"abc"},
      {u"黄锺", u"黃鍾"},
      {u"黄钟", u"黃鐘"},  // the phrase is for 锺, never for 钟
      {u"头发", u"頭髮"},
      {u"发头", u"發頭"},
      {u"经理发现", u"经理發现"},  // 经理 kept whole, 理发 does not fire
      {u"理发", u"理髮"},
      {u"里发", u"裡發"},  // the phrase left out: characters alone
      {u"二𫫇英", u"二噁英"},
      {u"鿁x", u"𩾃x"},
      {u"\xD800x\xDC00", u"\xD800x\xDC00"},  // lone surrogates stay
      {u"黄", u"黃"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(face.Convert(c.in), c.out) << std::string(c.in.begin(), c.in.end()).size();
  }
}

TEST(UnicodeFace, UserPhrasesStandAboveTheShippedOnes) {
  const UnicodeFace face(kData, {{u"头发", u"头发"}, {u"钟表", u"鐘錶"}, {u"x", u"yy"}});
  EXPECT_EQ(face.Convert(u"头发"), u"头发");  // protected
  EXPECT_EQ(face.Convert(u"钟表"), u"鐘錶");
  EXPECT_EQ(face.Convert(u"黄锺"), u"黃鍾");  // others stand
  EXPECT_EQ(face.Convert(u"xxx"), u"yyyyyy");  // a longer replacement fits
}

TEST(UnicodeFace, ConvertedPhrasesMatchTheTableForms) {
  // Made for the converted text: 黃鐘 is what 黄钟 and 黃鐘 give.
  const UnicodeFace face(kData, {}, {{u"黃鐘", u"黃鐘!"}, {u"頭發", u"頭发"}});
  EXPECT_EQ(face.Convert(u"黄钟"), u"黃鐘!");
  EXPECT_EQ(face.Convert(u"黄锺"), u"黃鍾");  // 锺 gives 鍾: no match
  EXPECT_EQ(face.Convert(u"头发"), u"頭发");  // equal length: the converted phrase
}

TEST(UnicodeFace, PiecesGiveTheWholeResult) {
  const UnicodeFace face(kData, {}, {{u"黃鐘", u"黃鐘!"}});
  const std::u16string text = u"黄锺头发经理发现𫫇黄钟里发头发黄锺";
  const std::u16string whole = face.Convert(text);
  for (size_t piece = 1; piece <= text.size(); ++piece) {
    std::u16string result, pending;
    size_t at = 0;
    while (at < text.size() || !pending.empty()) {
      const size_t take = std::min(piece, text.size() - at);
      pending += text.substr(at, take);
      at += take;
      const bool final = at == text.size();
      std::u16string out(face.MaxOutput(pending.size()), u'\0');
      size_t consumed;
      out.resize(face.Convert(pending.data(), pending.size(), out.data(), final, consumed));
      result += out;
      pending.erase(0, consumed);
      if (final) {
        EXPECT_TRUE(pending.empty());
        break;
      }
    }
    EXPECT_EQ(result, whole) << "pieces of " << piece;
  }
}

TEST(UnicodeFace, BadDataIsRefused) {
  for (const char* bad : {"x\t钟\t鐘\n", "c\t钟钟\t鐘\n", "c\t钟\n", "p\t\t鐘\n"}) {
    EXPECT_THROW(UnicodeFace{bad}, std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace wenkit
