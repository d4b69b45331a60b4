#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

#include <string_view>

namespace wenkit {
namespace {

struct SameCase {
  std::string_view a;
  std::string_view b;
  bool same;
};

TEST(AsciiCase, OnlyAsciiLettersFold) {
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiUpper('q'), 'Q');
  for (char c : {'@', '[', '`', '{', '0', '\0'}) {
    EXPECT_EQ(AsciiLower(c), c);
    EXPECT_EQ(AsciiUpper(c), c);
  }
  // Bytes of multi-byte characters are never letters, though some differ
  // from one another by the case bit (GBK's C1 and E1).
  EXPECT_EQ(AsciiLower('\xC1'), '\xC1');
  EXPECT_EQ(AsciiUpper('\xE1'), '\xE1');

  const SameCase cases[] = {
      {"Section", "sECTION", true},
      {"BIG5", "big5", true},
      {"utf8", "UTF8 ", false},
      {"\xC1\xA1", "\xE1\xA1", false},
      {"@", "`", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(SameIgnoringAsciiCase(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace wenkit
