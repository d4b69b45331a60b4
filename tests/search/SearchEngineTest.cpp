#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "search/USearch.h"
#include "support/ReferenceSearch.h"

namespace wenkit {
namespace {

using reference::Matches;
using reference::Recorded;
using reference::RefSearch;

Matches FindAllWith(TUTBMSearch& engine, std::u16string_view text) {
  const bool found = engine.SearchAll(text);
  Matches out = Recorded(engine);
  EXPECT_EQ(found, !out.empty());
  return out;
}

Matches FindAll(std::u16string_view pattern, std::u16string_view text, SearchFlags flags) {
  TUTBMSearch engine;
  engine.PreparePattern(pattern, flags);
  return FindAllWith(engine, text);
}

using Alphabet = std::vector<std::u16string>;

// Dotted and dotless i, pairs, lone halves, a pair sharing its high half,
// and characters whose low byte is that of 'a' or 'i' without matching them.
const Alphabet SurrogatesAndI = {u"a",          u"i",      u"I",      u"\u0130",
                                 u"\u0131",     u"\u4E61", u"\u0169", u"\U0001F600",
                                 u"\U0001F601", u"\xD83D", u"\xDE00", u"\xDC00"};
// Characters whose case forms meet without sharing an upper case, or share it
// without sharing the others, and the DZ digraphs whose title case stands
// apart: traps for a skip table keyed by upper case, or one that forgets a form.
const Alphabet MeetingForms = {u"k",      u"K",      u"\u212A", u"s",      u"S",
                               u"\u017F", u"\u03C3", u"\u03C2", u"\u03A3", u"\u01C4",
                               u"\u01C5", u"\u01C6", u"x"};

std::u16string RandomString(std::mt19937& rng, const Alphabet& alphabet, size_t minItems,
                            size_t maxItems) {
  std::uniform_int_distribution<size_t> count(minItems, maxItems);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::u16string s;
  for (size_t n = count(rng); n > 0; --n) s += alphabet[pick(rng)];
  return s;
}

TEST(TUTBMSearch, AgreesWithPlainReferenceSearch) {
  std::mt19937 rng(20261221);
  TUTBMSearch engine;
  for (int round = 0; round < 40000; ++round) {
    const Alphabet& alphabet = round % 2 ? MeetingForms : SurrogatesAndI;
    const std::u16string pattern = RandomString(rng, alphabet, 1, 4);
    const std::u16string text = RandomString(rng, alphabet, 0, 24);
    for (SearchFlags flags : {SearchFlags{0}, CaseSensitive}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " flags " << int{flags});
      engine.Reset();
      engine.PreparePattern(pattern, flags);
      engine.SearchAll(text);
      ASSERT_EQ(Recorded(engine), RefSearch(pattern, text, flags, false));
      size_t start = 0;
      size_t end = 0;
      const Matches first = RefSearch(pattern, text, flags, true);
      ASSERT_EQ(engine.SearchFirst(text, start, end), !first.empty());
      if (!first.empty()) {
        EXPECT_EQ(std::make_pair(start, end), first[0]);
      }
      ASSERT_EQ(Recorded(engine), first);
    }
  }
}

TEST(TUTBMSearch, CaseRulesOfTheData) {
  struct Row {
    std::u16string_view pattern;
    SearchFlags flags;
    std::u16string_view text;
    Matches expected;
  };
  const Row rows[] = {
      {u"<Meta", 0, u"<meta <META <mEtA", {{0, 5}, {6, 11}, {12, 17}}},
      {u"<Meta", CaseSensitive, u"<meta <Meta <META", {{6, 11}}},
      // The forms of 'i' are i, U+0130, U+0130: capital I is none of them.
      {u"big5", 0, u"BIG5 Big5 b\u0130g5", {{5, 9}, {10, 14}}},
      {u"gbk", 0, u"GBK", {{0, 3}}},
      {u"utf-8", 0, u"UTF-8", {{0, 5}}},
      {u"aa", 0, u"aaaaa", {{0, 2}, {2, 4}}},
      {u"x", 0, u"xXyx", {{0, 1}, {1, 2}, {3, 4}}},
      {u"abc", 0, u"ab", {}},
      // A lone high surrogate is a character of its own.
      {u"\xD83D",
       0,
       u"\xD83D"
       u"a\U0001F600\xD83D",
       {{0, 1}, {4, 5}}},
      // Characters that share an upper case but not their other forms.
      {u"\u03C3\u03C2", 0, u"\u03C3\u03C2", {{0, 2}}},
      {u"S\u017F", 0, u"s\u017F", {{0, 2}}},
      {u"k\u212Ak", 0, u"Zkkk", {{1, 4}}},
      // One-unit patterns must step over pairs, not stop on them.
      {u">", 0, u"\U0001F600\U0001F600>", {{4, 5}}},
      {u"\U0001F600", 0, u"a\U0001F600\U0001F600b\U0001F600", {{1, 3}, {3, 5}, {6, 8}}},
      {u"a\U0001F600", 0, u"\U0001F600a\U0001F600aa\U0001F600", {{2, 5}, {6, 9}}},
      {u"\U0001F600x\U0001F600", 0, u"\U0001F600x\U0001F601\U0001F600x\U0001F600", {{5, 10}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    EXPECT_EQ(FindAll(row.pattern, row.text, row.flags), row.expected);
  }
}

TEST(TUTBMSearch, EmptyPatternsFindNothing) {
  const std::u16string nulFirst(u"\0a", 2);
  const std::u16string_view patterns[] = {u"", nulFirst};
  for (std::u16string_view pattern : patterns) {
    TUTBMSearch engine;
    engine.PreparePattern(pattern, 0);
    size_t start;
    size_t end;
    EXPECT_FALSE(engine.SearchAll(nulFirst));
    EXPECT_FALSE(engine.SearchFirst(u"a", start, end));
    EXPECT_EQ(engine.ResultCount(), 0u);
  }
  TUTBMSearch engine;
  engine.PreparePattern(nullptr, 3, 0);
  EXPECT_FALSE(engine.SearchAll(u"abc"));
  engine.PreparePattern(u"a", 0);
  EXPECT_FALSE(engine.SearchAll(nullptr, 3));
  EXPECT_FALSE(engine.SearchAll(u""));
}

TEST(TUTBMSearch, BuffersAndRecordedMatches) {
  const std::u16string text = u"xx<meta a><meta b>";
  TUTBMSearch engine;
  engine.PreparePattern(u"<META", 0);
  ASSERT_TRUE(engine.SearchAll(text));
  EXPECT_EQ(Recorded(engine), (Matches{{2, 7}, {10, 15}}));

  // A buffer inside the text: positions are relative to it.
  size_t start = 0;
  size_t end = 0;
  ASSERT_TRUE(engine.SearchFirst(text.data() + 5, text.size() - 5, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(size_t{5}, size_t{10}));
  EXPECT_EQ(Recorded(engine), (Matches{{5, 10}})) << "SearchFirst keeps only its own match";
  EXPECT_FALSE(engine.SearchFirst(text.data() + 11, text.size() - 11, start, end));
  EXPECT_EQ(engine.ResultCount(), 0u);

  engine.AppendResult(1, 2);
  engine.AppendResult(3, 4);
  engine.AppendResult(5, 6);
  EXPECT_EQ(Recorded(engine), (Matches{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_THROW(engine.ResultAt(3, start, end), Error);
  engine.ResetResults();
  EXPECT_EQ(engine.ResultCount(), 0u);

  // Reset forgets the pattern; a new one can then be prepared.
  engine.SearchAll(text);
  engine.Reset();
  EXPECT_EQ(engine.ResultCount(), 0u);
  EXPECT_FALSE(engine.SearchAll(text));
  engine.PreparePattern(u">", 0);
  EXPECT_TRUE(engine.SearchFirst(text, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(size_t{9}, size_t{10}));

  // Preparing over a pattern replaces it; an empty one leaves none.
  engine.PreparePattern(u"<meta b", 0);
  EXPECT_EQ(FindAllWith(engine, text), (Matches{{10, 17}}));
  engine.PreparePattern(u"", 0);
  EXPECT_FALSE(engine.SearchAll(text));
}

}  // namespace
}  // namespace wenkit
