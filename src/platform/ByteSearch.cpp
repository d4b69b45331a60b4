/*
 * Hands the case-blind comparison to std::search and converts between 1-based positions and
 * iterators.
 */
#include "platform/ByteSearch.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace wenkit {

size_t FindNoCase(std::string_view sub, std::string_view s, size_t index) {
  if (sub.empty() || s.empty() || index < 1 || index > s.size()) return 0;
  const auto equal = [](char a, char b) { return AsciiLower(a) == AsciiLower(b); };
  const auto found = std::search(s.begin() + (index - 1), s.end(), sub.begin(), sub.end(), equal);
  // Counted from the start of s, not from index: "B" in "abcb" from 3 gives 4.
  return found == s.end() ? 0 : static_cast<size_t>(found - s.begin()) + 1;
}

}  // namespace wenkit
