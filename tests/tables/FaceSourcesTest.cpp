// The user's phrases and the lines a user added to a data file, as the
// typeface takes them.
#include "tables/FaceSources.h"

#include <gtest/gtest.h>

#include "encoding/CodePage.h"

namespace wenkit {
namespace {

TEST(FaceSources, UserPhrasesReadAsDataFileLines) {
  const std::vector<FacePhrase> phrases = ParseUserPhrases(
      "\xEF\xBB\xBF"
      "软件 軟體\r\n"
      "# a comment\n"
      "\n"
      "   \n"
      "\"a b\",\"c, d\"\n"
      "删除\n"
      "x y z\n"
      "张三 张三");
  const std::vector<FacePhrase> expected = {{u"软件", u"軟體"}, {u"a b", u"c, d"},
                                            {u"删除", u""},     {u"x", u""},
                                            {u"张三", u"张三"}};
  ASSERT_EQ(phrases.size(), expected.size());
  for (size_t i = 0; i < phrases.size(); ++i) {
    EXPECT_EQ(phrases[i].Phrase, expected[i].Phrase) << i;
    EXPECT_EQ(phrases[i].Replacement, expected[i].Replacement) << i;
  }
}

TEST(FaceSources, AddedLinesAreThoseTheShippedFileLacks) {
  const std::string big5 = Utf16ToCodePage(u"電腦 計算機", kBig5CodePage);
  const std::string shipped = "; header\r\n; header\r\nab cd\r\n";
  EXPECT_TRUE(AddedDataLines(PhraseSet::Big5, shipped, shipped).empty());
  EXPECT_TRUE(AddedDataLines(PhraseSet::Big5, "", shipped).empty());
  // Its own header lines are no phrases; a shipped line is none either.
  const std::vector<FacePhrase> added =
      AddedDataLines(PhraseSet::Big5, "; mine\r\n; mine\r\nab cd\r\n" + big5 + "\r\n", shipped);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Phrase, u"電腦");
  EXPECT_EQ(added[0].Replacement, u"計算機");
}

TEST(FaceSources, UserPhrasesKeyedAsTheFixPassMeetsThem) {
  const CodeTables codes = LoadCodeTables();
  // Traditional face: the GBK text through the table into Big5; a phrase the
  // code pages cannot carry is left out.
  EXPECT_EQ(DataFileLines(PhraseSet::Big5, {{u"软件", u"軟體"}, {u"\xD55C", u"\xD55C"}}, codes),
            Utf16ToCodePage(u"軟件 軟體", kBig5CodePage) + "\r\n");
  // Simplified face: the Big5 text through the table into GBK; a replacement
  // with a blank is quoted.
  EXPECT_EQ(DataFileLines(PhraseSet::Gbk, {{u"後宮", u"後 宮"}}, codes),
            Utf16ToCodePage(u"后宫 \"後 宮\"", kGbkCodePage) + "\r\n");
  // Beside the data file's lines, after them; alone, under a header.
  const std::string lines = DataWithPhrases(PhraseSet::Gbk, "", {{u"後宮", u"後宮"}}, codes);
  EXPECT_EQ(PhraseListsFromData(PhraseSet::Gbk, lines).PhraseList.size(), 1u);
  EXPECT_EQ(DataWithPhrases(PhraseSet::Gbk, "a\r\nb", {}, codes), "a\r\nb\r\n");
}

}  // namespace
}  // namespace wenkit
