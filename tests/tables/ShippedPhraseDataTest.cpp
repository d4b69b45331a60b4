// Checks of the shipped phrase data ("b5fix.dat", "gbfix.dat") through the
// loader, the code tables and the pass.
#include <gtest/gtest.h>

#include <set>

#include "files/CodePage.h"
#include "tables/CodeTables.h"
#include "tables/PhraseDataFile.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseFixture.h"

namespace wenkit {
namespace {

struct ShippedSet {
  PhraseSet set;
  int codePage;
  const char* header;
};
const ShippedSet kShippedSets[] = {
    {PhraseSet::Big5, 950,
     "; Wenkit phrase set: Big5 (traditional) corrections\r\n"
     "; generated from OpenCC STPhrases.txt\r\n"},
    {PhraseSet::Gbk, 936,
     "; Wenkit phrase set: GBK (simplified) corrections\r\n"
     "; generated from OpenCC TSPhrases.txt\r\n"},
};

class ShippedPhraseData : public PhraseDirTest {
 public:
  static void SetUpTestSuite() {
    testing::internal::CaptureStdout();
    LoadCodeTables();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  void SetUp() override {
    PhraseDirTest::SetUp();
    for (const ShippedSet& shipped : kShippedSets) {
      const char* name = InfoOf(shipped.set).DataFile;
      WriteFile(name, test::ReadFile(std::string(WENKIT_SOURCE_DIR "/resources/") + name));
    }
  }
};

TEST_F(ShippedPhraseData, EveryLineIsACorrectionOrKeepsALongerPhrase) {
  for (const ShippedSet& shipped : kShippedSets) {
    const std::string name = InfoOf(shipped.set).DataFile;
    SCOPED_TRACE(name);
    const std::string data = ReadFile(name);
    ASSERT_EQ(data.rfind(shipped.header, 0), 0u);
    std::vector<std::string_view> lines;
    SplitLines(data, lines);
    ASSERT_GT(lines.size(), 100u);

    std::set<std::string> corrections;
    std::vector<std::string> kept;
    std::string previous;
    PhraseLine entry;
    for (size_t i = 2; i < lines.size(); ++i) {
      ASSERT_TRUE(ParsePhraseLine(lines[i], entry)) << i;
      ASSERT_FALSE(entry.Phrase.empty()) << i;
      ASSERT_FALSE(entry.Replacement.empty()) << i;
      // Whole characters of the set's code page, both sides.
      for (const std::string* side : {&entry.Phrase, &entry.Replacement}) {
        EXPECT_EQ(Utf16ToCodePage(CodePageToUtf16(*side, shipped.codePage), shipped.codePage),
                  *side)
            << i;
        EXPECT_EQ(CodePageToUtf16(*side, shipped.codePage).find(u'?'), std::u16string::npos) << i;
      }
      EXPECT_LT(previous, entry.Phrase) << "line " << i << " out of order or repeated";
      previous = entry.Phrase;
      if (entry.Phrase != entry.Replacement) {
        corrections.insert(entry.Phrase);
      } else {
        kept.push_back(entry.Phrase);
      }
    }
    // A phrase kept as it is must have a correction that begins it.
    for (const std::string& phrase : kept) {
      bool shadowed = false;
      for (size_t n = 1; n < phrase.size() && !shadowed; ++n) {
        shadowed = corrections.count(phrase.substr(0, n)) != 0;
      }
      EXPECT_TRUE(shadowed) << testing::PrintToString(phrase);
    }

    ClearPhraseTables();
    EXPECT_EQ(LoadCapturingOutput(shipped.set), "");
    EXPECT_EQ(PhraseListOf(shipped.set).size(), lines.size() - 2);
    EXPECT_TRUE(PhraseIndexIsCurrent(shipped.set));
  }
}

TEST_F(ShippedPhraseData, TablesThenPhrasesGiveTheRightCharacters) {
  struct Case {
    TableDirection direction;
    std::u16string text;
    std::u16string converted;
  };
  const Case cases[] = {
      {GbkToBig5, u"头发", u"頭髮"},
      {GbkToBig5, u"他的头发很长。", u"他的頭髮很長。"},
      // A longer phrase keeps the table's character against the shorter correction.
      {GbkToBig5, u"头发了狂", u"頭發了狂"},
      {GbkToBig5, u"一分钟", u"一分鐘"},
      {GbkToBig5, u"发展", u"發展"},
      {Big5ToGbk, u"瞭解", u"了解"},
      {Big5ToGbk, u"牴觸", u"抵触"},
  };
  for (const Case& c : cases) {
    const bool toBig5 = c.direction == GbkToBig5;
    ClearPhraseTables();
    LoadCapturingOutput(toBig5 ? PhraseSet::Big5 : PhraseSet::Gbk);
    MemoryStream stream;
    stream.Assign(Utf16ToCodePage(c.text, toBig5 ? 936 : 950));
    TranslateDbcsStream(stream, c.direction);
    FixPhrases(stream, c.direction);
    EXPECT_EQ(CodePageToUtf16(stream.Bytes(), toBig5 ? 950 : 936), c.converted)
        << testing::PrintToString(stream.Bytes());
  }
}

}  // namespace
}  // namespace wenkit
