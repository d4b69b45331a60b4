#pragma once
// ASCII letter case, for names the program matches without regard to case
// (options, code names, settings keys, masks). Bytes outside A-Z and a-z,
// those of GBK, Big5 and UTF-8 characters among them, are left as they are.
#include <cstddef>
#include <string_view>

namespace wenkit {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when a and b differ at most in the case of ASCII letters.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace wenkit
