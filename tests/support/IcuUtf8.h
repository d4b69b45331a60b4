#pragma once
// ICU's UTF-8 decoder, which the program's is checked against in the tests
// and the fuzz targets that link ICU.
#include <unicode/ustring.h>

#include <cstdint>
#include <string>

namespace wenkit::test {

// ICU's units for UTF-8 bytes, one U+FFFD for each maximal ill-formed part
// as ours; ours reads C0 80 and E0 80 80 as U+0000 besides, so ICU is given
// the byte 00 for them (neither lead ever continues a sequence, and 00 ends
// one as they do). False when ICU fails; substitutions gets ICU's count of
// U+FFFD it put in.
inline bool IcuUtf8Units(std::string bytes, std::u16string& units, int32_t& substitutions) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\xC0\x80") == 0) bytes.replace(i, 2, 1, '\0');
    if (bytes.compare(i, 3, "\xE0\x80\x80") == 0) bytes.replace(i, 3, 1, '\0');
  }
  units.assign(bytes.size(), u'\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &n, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, &substitutions, &status);
  units.resize(U_SUCCESS(status) ? n : 0);
  return U_SUCCESS(status);
}

}  // namespace wenkit::test
