#pragma once
// The charset names of HTML meta tags.
#include <array>
#include <string_view>

namespace wenkit {

// Searched in this order: "gb2312_80" must come before "gb2312".
inline constexpr std::array<std::string_view, 6> CharsetNameTable = {
    "gb2312_80", "gb2312", "utf-8", "gbk", "big5", "unicode"};

}  // namespace wenkit
