#pragma once
// Byte-order marks and the charset names of HTML meta tags.
#include <array>
#include <string_view>

namespace wenkit {

inline constexpr std::string_view MarkULE = "\xFF\xFE";
inline constexpr std::string_view MarkUBE = "\xFE\xFF";
inline constexpr std::string_view MarkUTF8 = "\xEF\xBB\xBF";

// Searched in this order: "gb2312_80" must come before "gb2312".
inline constexpr std::array<std::string_view, 6> CharsetNameTable = {
    "gb2312_80", "gb2312", "utf-8", "gbk", "big5", "unicode"};

}  // namespace wenkit
