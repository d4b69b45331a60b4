#include "platform/ByteSearch.h"

#include <algorithm>

namespace wenkit {
namespace {

constexpr unsigned char FoldAscii(unsigned char b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

}  // namespace

size_t FindNoCase(std::string_view sub, std::string_view s, size_t index) {
  if (sub.empty() || s.empty() || index < 1 || index > s.size()) return 0;
  const auto equal = [](char a, char b) {
    return FoldAscii(static_cast<unsigned char>(a)) == FoldAscii(static_cast<unsigned char>(b));
  };
  const auto found = std::search(s.begin() + (index - 1), s.end(), sub.begin(), sub.end(), equal);
  return found == s.end() ? 0 : static_cast<size_t>(found - s.begin()) + 1;
}

}  // namespace wenkit
