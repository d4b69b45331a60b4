#pragma once
// The charset names of HTML meta tags.
#include <array>
#include <string_view>

namespace wenkit {

// Searched in this order: "gb2312_80" must come before "gb2312".
inline constexpr std::array<std::string_view, 6> CharsetNameTable = {
    "gb2312_80", "gb2312", "utf-8", "gbk", "big5", "unicode"};

// Labels a page may give for GBK, GB18030 or Big5 that hold none of the
// names above: the web's other labels for them and the code pages' names.
// Searched after the names, and replaced only where they stand in the label
// after "charset=".
inline constexpr std::array<std::string_view, 10> CharsetLabelTable = {
    "gb18030",    "cp936",   "windows-936", "cp950",     "windows-950",
    "gb_2312-80", "gb_2312", "chinese",     "iso-ir-58", "csiso58gb231280"};

}  // namespace wenkit
