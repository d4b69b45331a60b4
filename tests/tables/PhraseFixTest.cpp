#include <gtest/gtest.h>

#include <random>

#include "tables/CodeTables.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseFixture.h"

namespace wenkit {
namespace {

std::string Fix(const std::string& text, const PhraseLookup& lookup) {
  MemoryStream stream;
  stream.Assign(text);
  FixPhrases(stream, lookup);
  return stream.Bytes();
}

std::string PlainFix(const std::string& text, PhraseSet set, const PhraseLists& lists);

class PhraseFixTest : public PhraseDirTest {
 protected:
  // The pass with the set that the table conversion of direction calls for,
  // as loaded: the lookup's pass, checked to give what the plain pass gives.
  std::string Fix(const std::string& text, TableDirection direction) const {
    const PhraseSet set = direction == GbkToBig5 ? PhraseSet::Big5 : PhraseSet::Gbk;
    const std::string fixed = wenkit::Fix(text, LookupOf(set));
    EXPECT_EQ(fixed, PlainFix(text, set, Loaded(set))) << testing::PrintToString(text);
    return fixed;
  }
};

// The plain pass over the lists and the key table themselves, which the
// lookup's pass must agree with.
std::string PlainFix(const std::string& text, PhraseSet set, const PhraseLists& lists) {
  MemoryStream stream;
  stream.Assign(text);
  FixPhrasesPlain(stream, set, lists);
  return stream.Bytes();
}

TEST_F(PhraseFixTest, Big5SetCases) {
  // P = A4 40, Q = A4 A4, R = B0 EA; A4 30 fails the Big5 test although its
  // slot holds a phrase.
  WriteDataFile(PhraseSet::Big5,
                "\xA4\x40 [P]\r\n"
                "\xA4\x40\xA4\xA4 [PQ]\r\n"
                "AB ab\r\n"
                "BC bc\r\n"
                "del\r\n"
                "xy AB\r\n"
                "\xB0\xEA\xA4\x40\xA4\xA4\xB0\xEA long\r\n"
                "\xA4\x30z never\r\n"
                "42 forty-two\r\n"
                // '!' sorts below the comma: the shorter phrase comes first.
                "x!,short\r\n"
                "x!!? long\r\n"
                // S = A5 40: SP is kept whole, so P in it is no phrase.
                "\xA5\x40\xA4\x40 \xA5\x40\xA4\x40\r\n"
                "C!,[C!]\r\n"
                "C!!! C!!!\r\n"
                "\xA5\x41\xA5\x42 \xA5\x43\xA5\x44\r\n");
  ASSERT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  struct Case {
    const char* name;
    std::string text;
    std::string fixed;
  };
  const Case cases[] = {
      {"empty text", "", ""},
      {"no slot in use", "hello, \xA5\x40 world\n", "hello, \xA5\x40 world\n"},
      {"single phrase", "\xA4\x40!", "[P]!"},
      {"longest phrase wins", "\xA4\x40\xA4\xA4\xA4\x40", "[PQ][P]"},
      {"no overlapping matches", "ABC", "abC"},
      {"empty replacement removes", "a del b", "a  b"},
      {"replacement not scanned again", "xyC", "ABC"},
      {"phrase longer than the rest", "\xB0\xEA\xA4\x40\xA4\xA4\xB0", "\xB0\xEA[PQ]\xB0"},
      {"lone lead byte at the end", "AB\xA4", "ab\xA4"},
      {"lone lead byte after a match", "\xA4\x40\xF9", "[P]\xF9"},
      {"second byte below 0x40", "\xA4\x30z", "\xA4\x30z"},
      {"GBK code outside Big5 steps over its trail",
       "\x81"
       "AB",
       "\x81"
       "AB"},
      {"phrase only at a character start",
       "\xA4"
       "AB",
       "\xA4"
       "AB"},
      {"one-byte phrase in plain ASCII", "answer 42.", "answer forty-two."},
      {"first entry of the run wins", "x!!?", "short!?"},
      {"a phrase kept whole hides the phrases in it",
       "\xA5\x40\xA4\x40\xA4\xA4"
       "AB",
       "\xA5\x40\xA4\x40\xA4\xA4"
       "ab"},
      {"a short phrase before a kept one wins", "C!!!", "[C!]!!"},
      {"replacements of the phrase's length and of others mixed",
       "\xA5\x41\xA5\x42 \xA4\x40 \xA5\x41\xA5\x42", "\xA5\x43\xA5\x44 [P] \xA5\x43\xA5\x44"},
      // The scan reads 64-byte blocks: characters and phrases across their edges.
      {"character across a block edge", std::string(63, '.') + "\xA4\xA4\x40....",
       std::string(63, '.') + "\xA4\xA4\x40...."},
      {"phrase across a block edge", std::string(63, '.') + "\xA4\x40\xA4\xA4....",
       std::string(63, '.') + "[PQ]...."},
      {"match near the end of a block", std::string(61, '.') + "AB\xA4\x40" + std::string(70, '.'),
       std::string(61, '.') + "ab[P]" + std::string(70, '.')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fix(c.text, GbkToBig5), c.fixed) << c.name;
  }
  // The GBK set was not loaded: its pass changes nothing.
  EXPECT_EQ(Fix("AB \xA4\x40", Big5ToGbk), "AB \xA4\x40");
}

TEST_F(PhraseFixTest, GbkSetCases) {
  // GBK: tou fa (CD B7 B7 A2) and a code 81 40 that Big5 lacks.
  WriteDataFile(PhraseSet::Gbk, "\xCD\xB7\xB7\xA2 [toufa]\r\n\x81\x40\x81\x41 [8140]\r\nAB ab\r\n");
  ASSERT_EQ(LoadCapturingOutput(PhraseSet::Gbk), "");
  struct Case {
    std::string text;
    std::string fixed;
  };
  const Case cases[] = {
      {"\xCD\xB7\xB7\xA2\xA1\xA3", "[toufa]\xA1\xA3"},
      {"\x81\x40\x81\x41", "[8140]"},
      {"\x81\x30\x81\x41", "\x81\x30\x81\x41"},
      {"AB\xFE", "ab\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fix(c.text, Big5ToGbk), c.fixed);
  EXPECT_EQ(Fix("AB", GbkToBig5), "AB");
}

// The lookup is built from the lists it is given, whoever filled them.
TEST(PhraseFix, HandFilledListsAreUsed) {
  PhraseLists lists = PhraseLists::Empty(PhraseSet::Big5);
  lists.PhraseList = {"AB"};
  lists.ReplacementList = {"x"};
  lists.KeyTable.Set('A' + 22719, KeyRange{0, 0});
  EXPECT_EQ(Fix("CAB", PhraseLookup(PhraseSet::Big5, lists)), "Cx");
  lists.ReplacementList = {"y"};
  EXPECT_EQ(Fix("CAB", PhraseLookup(PhraseSet::Big5, lists)), "Cy");
}

TEST_F(PhraseFixTest, LargeTextIsFixedThroughout) {
  // Megabytes, so that the output buffer spans whole huge pages.
  WriteDataFile(PhraseSet::Big5, "\xA4\x40\xA4\xA4 [PQ]\r\nAB ab\r\n");
  ASSERT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  std::string text, fixed;
  for (int i = 0; i < 1500000; ++i) {
    text += i % 7 == 0 ? "\xA4\x40\xA4\xA4" : "\xB0\xEA.";
    fixed += i % 7 == 0 ? "[PQ]" : "\xB0\xEA.";
    if (i % 1000 == 0) {
      text += "AB";
      fixed += "ab";
    }
  }
  EXPECT_EQ(Fix(text, GbkToBig5), fixed);
}

TEST_F(PhraseFixTest, AgreesWithThePlainScanOnRandomSets) {
  // Pieces that make phrase and text collide often: shared beginnings,
  // one-byte and double-byte characters, codes that fail the test, lone leads.
  const std::vector<std::string> pieces = {"A",        "B",        "a",        "\xA4\x40",
                                           "\xA4\xA4", "\xB0\xEA", "\xA4\x30", "\x81\x40",
                                           "\xA4",     "\xF9\xFE", "\x80",     "!"};
  const std::vector<std::string> separators = {" ", ",", "\t", " , "};
  const std::vector<std::string> leads = {"", "", "", " ", "\""};
  std::mt19937 rng(20261221);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto makeString = [&](int lo, int hi) {
    std::string s;
    for (int n = pick(lo, hi); n > 0; --n) s += pieces[pick(0, pieces.size() - 1)];
    return s;
  };
  for (int round = 0; round < 150; ++round) {
    std::string data;
    for (int lines = pick(1, 40); lines > 0; --lines) {
      // Leading blanks and quotes move a line away from the rest of its slot.
      const std::string& lead = leads[pick(0, leads.size() - 1)];
      // In every other round no phrase begins with a one-byte character.
      const std::string phrase = round % 2 == 0 ? makeString(1, 4) : "\xB0\xEA" + makeString(0, 3);
      data.append(lead).append(phrase).append(lead);
      // Some phrases are kept as they are, as the guards of the shipped sets.
      if (const int kind = pick(0, 4); kind != 0) {
        data.append(separators[pick(0, separators.size() - 1)])
            .append(kind == 1 ? phrase : makeString(0, 3));
      }
      data += "\r\n";
    }
    WriteDataFile(PhraseSet::Big5, data);
    ShiftModificationTime("b5fix.dat", round * 2 + 2);
    ASSERT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
    // Long texts too, so that characters straddle the scan's 64-byte blocks.
    for (int text = 0; text < 20; ++text) {
      const std::string input = makeString(0, text < 10 ? 40 : 400);
      ASSERT_EQ(Fix(input, GbkToBig5), PlainFix(input, PhraseSet::Big5, Loaded(PhraseSet::Big5)))
          << "data:\n"
          << data << "text: " << testing::PrintToString(input);
    }
  }
}

TEST_F(PhraseFixTest, ShippedSetsAgreeWithThePlainScan) {
  // The shipped sets' own phrases and replacements joined in a random order
  // and cut at random, so that words meet as in running text, guards and
  // corrections overlap, and matches end inside the scan's blocks and across
  // them.
  for (const PhraseSet set : {PhraseSet::Big5, PhraseSet::Gbk}) {
    const char* name = InfoOf(set).DataFile;
    WriteFile(name, test::ReadFile(std::string(WENKIT_SOURCE_DIR "/resources/") + name));
    ASSERT_EQ(LoadCapturingOutput(set), "");
    const auto& phrases = Loaded(set).PhraseList;
    const auto& replacements = Loaded(set).ReplacementList;
    ASSERT_GT(phrases.size(), 1000u);
    std::mt19937 rng(set == PhraseSet::Big5 ? 5 : 936);
    std::string text;
    while (text.size() < (size_t{4} << 20)) {
      const size_t k = rng() % phrases.size();
      const std::string_view word = rng() % 2 ? phrases[k] : replacements[k];
      // Now and then half a word, a line break or a one-byte character.
      switch (rng() % 16) {
        case 0:
          text.append(word.substr(0, word.size() / 2));
          break;
        case 1:
          text += "\r\n";
          break;
        case 2:
          text += 'A' + static_cast<char>(rng() % 26);
          break;
        default:
          text += word;
      }
    }
    const std::string fixed = Fix(text, set == PhraseSet::Big5 ? GbkToBig5 : Big5ToGbk);
    ASSERT_NE(fixed, text);
    EXPECT_TRUE(fixed == PlainFix(text, set, Loaded(set))) << name;
  }
}

TEST_F(PhraseFixTest, PassGivesTheSameBytesOnEitherSideOfTheLookupsWorth) {
  // Short texts take the plain pass until they come to the bound together,
  // longer ones the lookup, built at the first of them: the shipped set's
  // words, cut to lengths around the bound, after many short ones.
  WriteFile("b5fix.dat", test::ReadFile(WENKIT_SOURCE_DIR "/resources/b5fix.dat"));
  ASSERT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  const PhraseLists& lists = Loaded(PhraseSet::Big5);
  const PhrasePass pass(PhraseSet::Big5, lists);
  const PhraseLookup lookup(PhraseSet::Big5, lists);
  std::string words;
  for (size_t k = 0; words.size() < 3 * PhrasePass::kLookupWorthBytes; k += 7) {
    words.append(lists.PhraseList[k % lists.PhraseList.size()]).append("\xA4\x40");
  }
  const size_t bound = PhrasePass::kLookupWorthBytes;
  auto check = [&](const PhrasePass& pass, size_t size) {
    const std::string text = words.substr(0, size);
    MemoryStream stream;
    stream.Assign(text);
    FixPhrases(stream, pass);
    const std::string fixed = wenkit::Fix(text, lookup);
    EXPECT_TRUE(stream.View() == fixed) << size;
    if (size > 100) {
      EXPECT_NE(fixed, text) << size;
    }
  };
  for (const size_t size : {size_t{0}, size_t{1}, size_t{100}, bound - 1, bound, 3 * bound}) {
    check(PhrasePass(PhraseSet::Big5, lists), size);
  }
  // Many short texts through one pass: the plain pass, then the lookup.
  const PhrasePass shared(PhraseSet::Big5, lists);
  for (int text = 0; text < 40; ++text) check(shared, 1000);
}

TEST(PhrasePass, LookupPaysOnceTheTextsComeToItsWorth) {
  PhraseLists lists = PhraseLists::Empty(PhraseSet::Big5);
  lists.PhraseList = {"AB"};
  lists.ReplacementList = {"x"};
  lists.KeyTable.Set('A' + 22719, KeyRange{0, 0});
  const PhrasePass pass(PhraseSet::Big5, lists);
  const size_t bound = PhrasePass::kLookupWorthBytes;
  EXPECT_FALSE(pass.LookupPays(bound / 2));
  EXPECT_FALSE(pass.LookupPays(bound / 2 - 1));
  EXPECT_TRUE(pass.LookupPays(1));
  EXPECT_TRUE(PhrasePass(PhraseSet::Big5, lists).LookupPays(bound));
  const PhrasePass built(PhraseSet::Big5, lists);
  EXPECT_EQ(Fix("CAB", built.Lookup()), "Cx");
  EXPECT_TRUE(built.LookupPays(0));
}

}  // namespace
}  // namespace wenkit
