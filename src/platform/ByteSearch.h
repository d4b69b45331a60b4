#pragma once
// Searching one byte string in another without regard to the case of ASCII
// letters; every other byte must be equal.
#include <cstddef>
#include <string_view>

namespace wenkit {

// The 1-based position of the first occurrence of sub in s at or after the
// 1-based index, or 0 when there is none (also when either string is empty or
// the index is below 1).
size_t FindNoCase(std::string_view sub, std::string_view s, size_t index);

}  // namespace wenkit
