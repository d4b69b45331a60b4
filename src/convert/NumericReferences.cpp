#include "convert/NumericReferences.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "encoding/Utf16.h"
#include "platform/Error.h"

namespace wenkit {
namespace {

// The number test: digits, signs and the decimal separator ('.' in the C
// locale). Every unit that passes is ASCII, so the body's bytes in the code
// page are its units themselves.
bool IsNumber(std::u16string_view body) {
  if (body.empty()) return false;
  return std::all_of(body.begin(), body.end(), [](char16_t u) {
    return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
  });
}

// An optional sign, then at least one digit, within the signed 32-bit range.
int32_t ToInteger(std::u16string_view body) {
  size_t i = 0;
  bool negative = false;
  if (body[0] == u'+' || body[0] == u'-') {
    negative = body[0] == u'-';
    i = 1;
  }
  // Accumulate the magnitude; the negative range is one larger.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  bool valid = i < body.size();
  for (; valid && i < body.size(); ++i) {
    char16_t u = body[i];
    if (u < u'0' || u > u'9') {
      valid = false;
    } else {
      magnitude = magnitude * 10 + (u - u'0');
      valid = magnitude <= limit;
    }
  }
  if (!valid) throw ConvertError(std::string(body.begin(), body.end()));
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                  : static_cast<int32_t>(magnitude);
}

}  // namespace

std::u16string DecodeNumericReferences(const std::u16string& text) {
  // A reference is never replaced by more units than it has, so the output
  // fits in the input's size.
  std::u16string out(text.size(), u'\0');
  char16_t* dest = out.data();
  const char16_t* begin = text.data();
  const char16_t* end = begin + text.size();
  const char16_t* p = begin;
  while (p < end) {
    const char16_t* amp = std::find(p, end, u'&');
    dest = std::copy(p, amp, dest);
    p = amp;
    if (p == end) break;
    if (p + 1 == end || p[1] != u'#') {
      *dest++ = *p++;
      continue;
    }
    const char16_t* bodyStart = p + 2;
    const char16_t* semicolon = std::find(bodyStart, end, u';');
    const char16_t* next = semicolon == end ? end : semicolon + 1;
    std::u16string_view body(bodyStart, semicolon - bodyStart);
    const int32_t v = IsNumber(body) ? ToInteger(body) : -1;
    if (v >= 0x80 && v <= 0xFF) {
      // The reference is dropped.
    } else if (v < 0 || v > 0x10FFFF || IsSurrogate(static_cast<uint32_t>(v))) {
      // No number, or a value no character has: the reference stays as it
      // stands, rather than become a character it does not name.
      dest = std::copy(p, next, dest);
    } else if (v <= 0xFFFF) {
      *dest++ = static_cast<char16_t>(v);
    } else {
      // "&#65536;" has room for the pair.
      *dest++ = HighSurrogateOf(static_cast<uint32_t>(v));
      *dest++ = LowSurrogateOf(static_cast<uint32_t>(v));
    }
    p = next;
  }
  out.resize(dest - out.data());
  return out;
}

}  // namespace wenkit
