#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "files/MasksEx.h"

namespace wenkit {
namespace {

struct MatchCase {
  const char* mask;
  const char* text;
  bool matches;
};

std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
  return out << '"' << c.mask << "\" on \"" << c.text << '"';
}

class MaskMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MaskMatching, GivesTheExpectedResult) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(TMaskEx(c.mask).Matches(c.text), c.matches) << c.mask << " on " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskMatching,
    ::testing::Values(
        MatchCase{"*.exe", "a.exe", true}, MatchCase{"*.exe", "a.txt", false},
        // The end of the mask accepts any rest, so a star finds the literal inside.
        MatchCase{"*.com", "news.company.htm", true}, MatchCase{"*.au", "x.au.txt", true},
        MatchCase{"*.js", "/my.js.files/readme.txt", true}, MatchCase{"abc", "abcd", true},
        MatchCase{"abc", "ab", false}, MatchCase{"*.xl?", "book.xls", true},
        MatchCase{"*.xl?", "book.xlsx", true}, MatchCase{"*.xl?", "book.xl", true},
        MatchCase{"*.htm*", "/web/index.html", true}, MatchCase{"*.htm*", "/web/index.txt", false},
        MatchCase{"[a-z]*", "readme", true}, MatchCase{"[a-z]*", "1st", false},
        MatchCase{"[!a-z]*", "1st", true}, MatchCase{"[!a-z]*", "readme", false},
        MatchCase{"(abc)x", "bx", true}, MatchCase{"(abc)x", "dx", false},
        MatchCase{"(!abc)x", "dx", true}, MatchCase{"(!abc)x", "ax", false},
        MatchCase{"()x", "x", false}, MatchCase{"(!)x", "yx", true}, MatchCase{"#*x", "*x", true},
        MatchCase{"#*x", "ax", false}, MatchCase{"!ax", "bx", true}, MatchCase{"!ax", "ax", false},
        MatchCase{"!a", "", false}, MatchCase{"a?c", "abc", true}, MatchCase{"a?c", "abcd", true},
        MatchCase{"a?c", "abd", false}, MatchCase{"a?cd", "abcd", true},
        // "?" on an empty rest consumes nothing and succeeds.
        MatchCase{"ab?", "ab", true}, MatchCase{"a*", "a", true}, MatchCase{"*", "", true},
        MatchCase{"*b", "", false}, MatchCase{"a*b*c", "axxbyyc", true},
        MatchCase{"a*b*c", "axxbyy", false},
        // Ranges compare unsigned byte values; a range whose lo is above hi holds nothing.
        MatchCase{"[\x80-\xff]", "\xb0", true}, MatchCase{"[z-a]", "m", false},
        // A bracket body too short for hi takes the closing bracket as hi.
        MatchCase{"[0-]", "]", true}, MatchCase{"[0-]", "A", true}, MatchCase{"[0-]", "a", false},
        // Characters between hi and the closing bracket are ignored.
        MatchCase{"[a-cxyz]", "b", true}, MatchCase{"[a-cxyz]", "x", false},
        // ] ) - are ordinary outside brackets.
        MatchCase{"a)b]-", "a)b]-", true},
        // An empty mask is End alone.
        MatchCase{"", "anything", true}));

TEST(MaskCompile, MalformedMasksRaiseMaskError) {
  for (const char* mask : {"[abc]", "x[", "(ab", "ab!", "ab#", "[]", "[!a]", "[!]", "[a"}) {
    try {
      TMaskEx m(mask);
      ADD_FAILURE() << mask << " compiled";
    } catch (const EMaskError& e) {
      EXPECT_EQ(e.Kind(), "EMaskError");
      EXPECT_STREQ(e.what(), "Error");
    }
  }
}

TEST(MaskCompile, AtMostFourteenEntriesBeforeEnd) {
  EXPECT_NO_THROW(TMaskEx(std::string(14, '?')));
  EXPECT_THROW(TMaskEx(std::string(15, '?')), EMaskError);
  // A literal run is one entry however long it is.
  EXPECT_NO_THROW(TMaskEx(std::string(13, '?') + "abcdefgh"));
  EXPECT_THROW(TMaskEx(std::string(14, '?') + "abcdefgh"), EMaskError);
}

// Each star tries every offset, so a naive matcher takes about n^k steps for
// k stars; a path-long text with a many-star mask must still be answered.
TEST(MaskMatch, ManyStarsOnALongTextStillAnswer) {
  const std::string text(4000, 'a');
  EXPECT_FALSE(TMaskEx("*a*a*a*a*a*a*b").Matches(text));
  EXPECT_TRUE(TMaskEx("*a*a*a*a*a*a*a").Matches(text));
  EXPECT_TRUE(TMaskEx("*a*a*a*a*a*a*b").Matches(text + "b"));
  // The last offset is never tried: a star cannot end on an empty rest.
  EXPECT_FALSE(TMaskEx("*!x").Matches("x"));
  EXPECT_TRUE(TMaskEx("a*").Matches("a"));
}

// A star steps through the text in a loop, not one call deeper per
// character: a text far longer than any path is answered too.
TEST(MaskMatch, StarOverAVeryLongText) {
  const std::string text(4 << 20, 'a');
  EXPECT_FALSE(TMaskEx("*b").Matches(text));
  EXPECT_TRUE(TMaskEx("*a*a").Matches(text));
  EXPECT_TRUE(TMaskEx("*b").Matches(text + "b"));
}

}  // namespace
}  // namespace wenkit
