#pragma once
#include <string>

namespace wenkit {

// Decimal numeric character references ("&#20013;") replaced by their units.
// A body that passes the number test but is no 32-bit integer raises
// "'%s' is not a valid integer value".
std::u16string DecodeNumericReferences(const std::u16string& text);

}  // namespace wenkit
