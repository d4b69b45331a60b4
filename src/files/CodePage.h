#pragma once
// Code pages 936 (GBK) and 950 (Big5) through the program's own tables.
// Undefined bytes and pairs decode to "?"; every unit a code page cannot
// represent (each surrogate half too) encodes to one "?", so a round trip
// keeps the number of units.
#include <cstddef>
#include <string>
#include <string_view>

namespace wenkit {

// True for 936 and 950 when their table is present.
bool IsValidCodePage(int codePage);

std::u16string CodePageToUtf16(std::string_view bytes, int codePage);
std::string Utf16ToCodePage(std::u16string_view text, int codePage);

}  // namespace wenkit
