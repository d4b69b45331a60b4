#pragma once
// Typeface conversion of UTF-16 text through the code pages and the tables.
#include <string>

#include "cli/constant.h"

namespace wenkit {

// Stands in for a character that the traditional round trip cannot carry while
// the phrase pass runs; the saved character is put back afterwards.
inline constexpr char16_t FaceMarker = u'\x1F';

// Face is Traditional or Simplified; changes the text in place.
void ConvertFace(std::u16string& text, Face face);
// Big5 bytes of the text for BIG5 output with a face other than Traditional.
std::string EncodeBig5Default(const std::u16string& text);

}  // namespace wenkit
