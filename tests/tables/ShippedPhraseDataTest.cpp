// Checks of the shipped phrase data ("b5fix.dat", "gbfix.dat") through the
// loader, the code tables and the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#ifdef WENKIT_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#endif

#include "encoding/CodePage.h"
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
     "; generated from OpenCC's dictionaries and Rime's essay.txt\r\n"},
    {PhraseSet::Gbk, 936,
     "; Wenkit phrase set: GBK (simplified) corrections\r\n"
     "; generated from OpenCC's dictionaries and Rime's essay.txt\r\n"},
};

class ShippedPhraseData : public PhraseDirTest {
 public:
  static void SetUpTestSuite() {
    testing::internal::CaptureStderr();
    codes_ = LoadCodeTables();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  void SetUp() override {
    PhraseDirTest::SetUp();
    for (const ShippedSet& shipped : kShippedSets) {
      const char* name = InfoOf(shipped.set).DataFile;
      WriteFile(name, test::ReadFile(std::string(WENKIT_SOURCE_DIR "/resources/") + name));
    }
  }

  static inline CodeTables codes_{};
};

// Whether a correction begins within the phrase at a later character, or
// lies inside it (as its beginning, or further on).
bool CorrectionOverlaps(const std::set<std::string>& corrections, const std::string& phrase) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < phrase.size();
       at += static_cast<unsigned char>(phrase[at]) >= 0x81 ? 2 : 1) {
    starts.push_back(at);
  }
  for (const size_t from : starts) {
    const std::string rest = phrase.substr(from);
    const auto next = corrections.lower_bound(rest);
    if (from > 0 && next != corrections.end() && next->compare(0, rest.size(), rest) == 0) {
      return true;
    }
    for (size_t n = 1; from + n <= phrase.size(); ++n) {
      if (n < phrase.size() && corrections.count(phrase.substr(from, n)) != 0) return true;
    }
  }
  return false;
}

TEST_F(ShippedPhraseData, EveryLineIsACorrectionOrAGuard) {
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
    // A phrase kept as it is guards a word against a correction that
    // would otherwise fire inside it.
    for (const std::string& phrase : kept) {
      EXPECT_TRUE(CorrectionOverlaps(corrections, phrase)) << testing::PrintToString(phrase);
    }

    EXPECT_EQ(LoadCapturingOutput(shipped.set), "");
    EXPECT_EQ(Loaded(shipped.set).PhraseList.size(), lines.size() - 2);
    EXPECT_TRUE(PhraseIndexIsCurrent(shipped.set, DataDir()));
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
      // Words of the word list where the table's character is the wrong one.
      {GbkToBig5, u"联系电话", u"聯繫電話"},
      {GbkToBig5, u"这家伙", u"這傢伙"},
      {GbkToBig5, u"洗干净", u"洗乾淨"},
      {GbkToBig5, u"理发馆", u"理髮館"},
      {GbkToBig5, u"网页制作", u"網頁製作"},
      // ... and not where the table's character is the right one: the list
      // also holds the word in it (沾衣, 六出), or it is a known mistake.
      {GbkToBig5, u"泪湿沾衣", u"淚溼沾衣"},
      {GbkToBig5, u"六出祁山", u"六出祁山"},
      {GbkToBig5, u"雪花六出", u"雪花六出"},
      {GbkToBig5, u"第二卷", u"第二卷"},
      {GbkToBig5, u"上卷和下卷", u"上卷和下卷"},
      // Phrases in Taiwan's forms.
      {GbkToBig5, u"缸里的酱萝卜", u"缸裡的醬蘿蔔"},
      // Guards: a word keeps a correction that begins inside it from firing.
      {GbkToBig5, u"经理发现", u"經理發現"},
      {GbkToBig5, u"胚胎发育", u"胚胎發育"},
      {GbkToBig5, u"已经理发了", u"已經理髮了"},
      // ... but a numeral goes with the measure word after it.
      {GbkToBig5, u"三千里路", u"三千里路"},
      {GbkToBig5, u"四十里外", u"四十里外"},
  };
  for (const Case& c : cases) {
    const bool toBig5 = c.direction == GbkToBig5;
    LoadCapturingOutput(toBig5 ? PhraseSet::Big5 : PhraseSet::Gbk);
    MemoryStream stream;
    stream.Assign(Utf16ToCodePage(c.text, toBig5 ? 936 : 950));
    TranslateDbcsStream(stream, c.direction, codes_);
    FixPhrases(stream, LookupOf(toBig5 ? PhraseSet::Big5 : PhraseSet::Gbk));
    EXPECT_EQ(CodePageToUtf16(stream.Bytes(), toBig5 ? 950 : 936), c.converted)
        << testing::PrintToString(stream.Bytes());
  }
}

#ifdef WENKIT_HAVE_ICU
// ICU's converters, where the generator used the program's own code pages.
class IcuText {
 public:
  explicit IcuText(int codePage) {
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open(codePage == 936 ? "windows-936-2000" : "windows-950-2000", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ucnv_setFromUCallBack(conv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~IcuText() { ucnv_close(conv_); }
  IcuText(const IcuText&) = delete;
  IcuText& operator=(const IcuText&) = delete;

  // The UTF-8 text in the code page, or false when it cannot hold all of it.
  bool Encode(const std::string& utf8, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                  &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return false;
    units.resize(static_cast<size_t>(length));
    out.assign(units.size() * 2 + 8, '\0');
    ucnv_resetFromUnicode(conv_);
    const int32_t n =
        ucnv_fromUChars(conv_, out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(units.data()), length, &status);
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<size_t>(n));
    // Only round trips count: a fallback mapping would not come back.
    std::u16string back(out.size() + 1, u'\0');
    ucnv_resetToUnicode(conv_);
    const int32_t m = ucnv_toUChars(conv_, reinterpret_cast<UChar*>(back.data()),
                                    static_cast<int32_t>(back.size()), out.data(), n, &status);
    return U_SUCCESS(status) && back.substr(0, static_cast<size_t>(m)) == units;
  }

 private:
  UConverter* conv_ = nullptr;
};

// OpenCC's dictionary as text: each key with its first candidate, in the
// order of the keys' code points, as the generator takes them.
std::vector<std::pair<std::string, std::string>> ReadOpenCC(const std::string& dir,
                                                            const std::string& name) {
  const std::string text = dir + "/" + name + ".txt";
  const std::string command = "opencc_dict -i /usr/share/opencc/" + name + ".ocd2 -o " + text +
                              " -f ocd2 -t text > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::pair<std::string, std::string>> entries;
  std::ifstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    entries.emplace_back(line.substr(0, tab), line.substr(tab + 1, line.find(' ', tab) - tab - 1));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Every correction of OpenCC's phrases, through ICU's code pages and the
// program's tables, is shipped; the traditional ones in Taiwan's forms.
TEST_F(ShippedPhraseData, OpenCCsCorrectionsAreShippedThroughIndependentCodePages) {
  if (std::system("command -v opencc_dict > /dev/null 2>&1") != 0 ||
      !std::filesystem::exists("/usr/share/opencc/STPhrases.ocd2")) {
    GTEST_SKIP() << "OpenCC's dictionaries are not installed";
  }
  std::map<std::string, std::string> taiwan;  // one UTF-8 character to another
  for (const auto& [from, to] : ReadOpenCC(dir_->Path(), "TWVariants")) taiwan[from] = to;
  const auto inTaiwanForms = [&](const std::string& utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string ch = utf8.substr(at, n);
      const auto found = taiwan.find(ch);
      out += found == taiwan.end() ? ch : found->second;
      at += n;
    }
    return out;
  };
  struct Source {
    PhraseSet set;
    const char* dictionary;
    int sourceCodePage, targetCodePage;
    TableDirection direction;
  };
  const Source sources[] = {
      {PhraseSet::Big5, "STPhrases", 936, 950, GbkToBig5},
      {PhraseSet::Gbk, "TSPhrases", 950, 936, Big5ToGbk},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.dictionary);
    IcuText from(source.sourceCodePage), to(source.targetCodePage);
    std::map<std::string, std::string> expected;
    for (const auto& [phrase, preferred] : ReadOpenCC(dir_->Path(), source.dictionary)) {
      const std::string target =
          source.set == PhraseSet::Big5 ? inTaiwanForms(preferred) : preferred;
      std::string key, replacement;
      if (!from.Encode(phrase, key) || !to.Encode(target, replacement)) continue;
      TranslateDbcs(key.data(), key.size(), source.direction, codes_);
      // The first phrase of a key decides, as in the generator.
      expected.emplace(key, replacement);
    }

    std::map<std::string, std::string> shipped;
    std::vector<std::string_view> lines;
    const std::string data = ReadFile(InfoOf(source.set).DataFile);
    SplitLines(data, lines);
    PhraseLine entry;
    for (size_t i = 2; i < lines.size(); ++i) {
      ASSERT_TRUE(ParsePhraseLine(lines[i], entry));
      shipped.emplace(entry.Phrase, entry.Replacement);
    }
    EXPECT_GT(expected.size(), 100u);
    size_t missing = 0;
    for (const auto& [key, replacement] : expected) {
      if (key == replacement) continue;
      const auto found = shipped.find(key);
      if (found == shipped.end() || found->second != replacement) {
        ++missing;
        ADD_FAILURE() << testing::PrintToString(key) << " -> "
                      << testing::PrintToString(replacement);
        if (missing > 10) break;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace wenkit
