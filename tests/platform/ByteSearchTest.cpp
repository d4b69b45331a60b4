#include <gtest/gtest.h>

#include "platform/ByteSearch.h"

namespace wenkit {
namespace {

TEST(FindNoCase, PositionOfFirstOccurrenceAtOrAfterIndex) {
  struct Row {
    std::string_view sub, s;
    size_t index, expected;
  };
  const Row rows[] = {
      {"<meta", "x<META y", 1, 2},
      {"<meta", "x<MeTa y", 2, 2},  // at the index itself
      {"<meta", "x<meta y", 3, 0},  // only before the index
      {"big5", "BIG5 big5", 2, 6},
      {"big5", "BIG5", 1, 1},  // ASCII letters, both cases
      {">", "a>b>", 3, 4},
      {"\xB1", "\xA1\xB1", 1, 2},  // other bytes compare exactly
      {"\xD1", "\xF1", 1, 0},      // no case beyond ASCII
      {"[", "{", 1, 0},
      {"abc", "ab", 1, 0},  // longer than the text
      {"", "abc", 1, 0},
      {"a", "", 1, 0},
      {"a", "abc", 0, 0},  // index below 1
      {"a", "abc", 4, 0},  // index past the end
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindNoCase(row.sub, row.s, row.index), row.expected)
        << row.sub << " in " << row.s << " from " << row.index;
  }
}

}  // namespace
}  // namespace wenkit
