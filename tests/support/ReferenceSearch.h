#pragma once
// A plain search to check the Boyer-Moore engine against: one character
// after another, surrogate pairs read greedily, a text character matching a
// pattern character when it equals its lower, upper or title form.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "search/USearch.h"

namespace wenkit::reference {

using Matches = std::vector<std::pair<size_t, size_t>>;

struct RefChar {
  uint32_t code;
  size_t start;
  size_t width;
};

inline std::vector<RefChar> RefChars(std::u16string_view s) {
  std::vector<RefChar> out;
  for (size_t i = 0; i < s.size();) {
    const bool pair = s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                      s[i + 1] <= 0xDFFF;
    const uint32_t code =
        pair ? 0x10000 + (((s[i] & 0x3FFu) << 10) | (s[i + 1] & 0x3FFu)) : uint32_t{s[i]};
    out.push_back({code, i, pair ? 2u : 1u});
    i += pair ? 2 : 1;
  }
  return out;
}

inline bool RefMatches(uint32_t textChar, uint32_t patternChar, SearchFlags flags) {
  if (flags & CaseSensitive) return textChar == patternChar;
  return textChar == LowerFormOf(patternChar)[0] || textChar == UpperFormOf(patternChar)[0] ||
         textChar == TitleFormOf(patternChar)[0];
}

// Leftmost matches without overlap; stops after the first when firstOnly.
inline Matches RefSearch(std::u16string_view pattern, std::u16string_view text, SearchFlags flags,
                         bool firstOnly) {
  const std::vector<RefChar> p = RefChars(pattern);
  const std::vector<RefChar> t = RefChars(text);
  Matches out;
  if (p.empty() || pattern[0] == 0) return out;
  for (size_t i = 0; i + p.size() <= t.size();) {
    size_t k = 0;
    while (k < p.size() && RefMatches(t[i + k].code, p[k].code, flags)) ++k;
    if (k < p.size()) {
      ++i;
      continue;
    }
    const RefChar& last = t[i + k - 1];
    out.emplace_back(t[i].start, last.start + last.width);
    if (firstOnly) break;
    i += k;
  }
  return out;
}

// What the engine recorded.
inline Matches Recorded(const TUTBMSearch& engine) {
  Matches out;
  for (size_t i = 0; i < engine.ResultCount(); ++i) {
    size_t start;
    size_t end;
    engine.ResultAt(i, start, end);
    out.emplace_back(start, end);
  }
  return out;
}

}  // namespace wenkit::reference
