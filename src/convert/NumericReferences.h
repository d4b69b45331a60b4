#pragma once
#include <string>

namespace wenkit {

// Decimal numeric character references ("&#20013;") replaced by their
// characters, a surrogate pair beyond U+FFFF; those of 128 to 255 are
// dropped, and one whose value no character has (a surrogate, past U+10FFFF,
// below 0) stays as it stands. A body that passes the number test but is no
// 32-bit integer raises "'%s' is not a valid integer value".
std::u16string DecodeNumericReferences(const std::u16string& text);

}  // namespace wenkit
