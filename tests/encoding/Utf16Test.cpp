/*
 * Checks the surrogate arithmetic in both directions and the classification of 16-bit units from
 * small tables, tracing the value of the row that fails.
 */
#include "encoding/Utf16.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wenkit {
namespace {

struct PairCase {
  uint32_t codePoint;
  char16_t high;
  char16_t low;
};

TEST(Utf16, SurrogatePairsBothWays) {
  const PairCase cases[] = {
      {0x10000, 0xD800, 0xDC00},
      {0x20BB7, 0xD842, 0xDFB7},  // 𠮷
      {0x10FFFF, 0xDBFF, 0xDFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePoint);
    // 0x20BB7 less 0x10000 is 0x10BB7: its upper bits 0x42 give 0xD842, its low ten bits 0x3B7
    // give 0xDFB7.
    EXPECT_EQ(HighSurrogateOf(c.codePoint), c.high);
    EXPECT_EQ(LowSurrogateOf(c.codePoint), c.low);
    EXPECT_EQ(CombineSurrogates(c.high, c.low), c.codePoint);
  }
}

TEST(Utf16, UnitKinds) {
  struct KindCase {
    // Wider than a unit, so 0x1D800 shows up a check that truncates to 0xD800.
    uint32_t unit;
    bool high, low;
  };
  const KindCase cases[] = {
      {0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
      {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false},
      {0x1D800, false, false},  // a code point, not a unit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(IsHighSurrogate(c.unit), c.high);
    EXPECT_EQ(IsLowSurrogate(c.unit), c.low);
    EXPECT_EQ(IsSurrogate(c.unit), c.high || c.low);
  }
}

}  // namespace
}  // namespace wenkit
