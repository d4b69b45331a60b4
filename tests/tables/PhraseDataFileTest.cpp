#include <gtest/gtest.h>

#include "tables/PhraseDataFile.h"

namespace wenkit {
namespace {

TEST(PhraseDataFile, SplitLinesOnEveryBreakAndStopsAtNul) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"", {}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> lines{"stale"};
    SplitLines(c.text, lines);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
  }
}

TEST(PhraseDataFile, FieldsOfALine) {
  struct Case {
    const char* line;
    bool hasField;
    const char* phrase;
    const char* replacement;
  };
  const Case cases[] = {
      {"abc def", true, "abc", "def"},
      {"abc,def", true, "abc", "def"},
      {"\t abc , \t def  ", true, "abc", "def"},
      {"abc ,def", true, "abc", "def"},
      {"\"a b\",\"c,d\"", true, "a b", "c,d"},
      {"\"say \"\"hi\"\"\" x", true, "say \"hi\"", "x"},
      {"\"\"\"\" x", true, "\"", "x"},
      {"ab\"cd x", true, "ab\"cd", "x"},
      {"\"ab\"cd", true, "ab", "cd"},
      // One field, or three and more: the phrase is removed.
      {"abc", true, "abc", ""},
      {"abc,", true, "abc", ""},
      {"abc def ghi", true, "abc", ""},
      {"abc,,def", true, "abc", ""},
      {"abc, ,def", true, "abc", ""},
      // Two commas enclose an empty second field.
      {"abc,,", true, "abc", ""},
      // Malformed: an empty first field, or none at all.
      {",abc", true, "", "abc"},
      {"\"\",abc", true, "", "abc"},
      {"", false, "", ""},
      {" \t\x01", false, "", ""},
      // A quote left open runs to the end of the line.
      {"\"ab cd", true, "ab cd", ""},
      {"\"ab\"\" cd", true, "ab\" cd", ""},
      // Double-byte characters: a second byte never ends a field.
      {"\xA4\x40\xA4\xA4 \xA4\x40\x5C", true, "\xA4\x40\xA4\xA4", "\xA4\x40\x5C"},
  };
  for (const Case& c : cases) {
    PhraseLine entry{"stale", "stale"};
    EXPECT_EQ(ParsePhraseLine(c.line, entry), c.hasField) << c.line;
    EXPECT_EQ(entry.Phrase, c.phrase) << c.line;
    EXPECT_EQ(entry.Replacement, c.replacement) << c.line;
  }
}

}  // namespace
}  // namespace wenkit
