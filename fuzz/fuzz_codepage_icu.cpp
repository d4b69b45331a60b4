// The program's code-page tables against ICU's converters, on any bytes:
// where ICU decodes a pair or byte by a round-trip mapping (or, for code page
// 950, any pair it reads as a character), the tables must give the same unit.
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "encoding/CodePage.h"

namespace {

UConverter* Open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name, &status);
  if (U_FAILURE(status)) std::abort();
  return conv;
}

// ICU's unit for one character's bytes, or 0 when it has no round-trip mapping
// (nor, with oneWayToo, a one-way one).
UChar IcuUnit(UConverter* conv, const char* bytes, int32_t length, bool oneWayToo) {
  UErrorCode status = U_ZERO_ERROR;
  UChar out[4];
  ucnv_reset(conv);
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  int32_t n = ucnv_toUChars(conv, out, 4, bytes, length, &status);
  if (U_FAILURE(status) || n != 1) return 0;
  if (oneWayToo) return out[0];
  // Keep only round trips: the unit must encode back to the same bytes.
  char back[8];
  status = U_ZERO_ERROR;
  ucnv_reset(conv);
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  int32_t m = ucnv_fromUChars(conv, back, 8, out, 1, &status);
  if (U_FAILURE(status) || m != length || std::memcmp(back, bytes, length) != 0) return 0;
  return out[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UConverter* const gbk = Open("windows-936-2000");
  static UConverter* const big5 = Open("windows-950-2000");
  wenkit::fuzz::Input in(data, size);
  const bool is950 = in.Byte() & 1;
  const std::string bytes = in.Rest();
  const std::u16string ours = wenkit::CodePageToUtf16(bytes, is950 ? 950 : 936);
  // Walk the bytes as the decoder does and compare each defined character;
  // code page 936's four-byte codes are GB18030's, which fuzz_gb18030 and
  // the unit tests check.
  auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
  auto isLead = [](uint8_t b) { return b >= 0x81 && b <= 0xFE; };
  auto isDigit = [](uint8_t b) { return b >= 0x30 && b <= 0x39; };
  size_t unit = 0;
  for (size_t i = 0; i < bytes.size() && unit < ours.size(); ++unit) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    const bool lead = b >= 0x81 && b <= 0xFE;
    if (!is950 && lead && isDigit(at(i + 1)) && isLead(at(i + 2)) && isDigit(at(i + 3))) {
      if (ours[unit] >= 0xD800 && ours[unit] <= 0xDBFF) ++unit;
      i += 4;
      continue;
    }
    const bool pair = lead && i + 1 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) >= 0x40 &&
                      static_cast<uint8_t>(bytes[i + 1]) != 0x7F &&
                      static_cast<uint8_t>(bytes[i + 1]) != 0xFF;
    const int32_t length = pair ? 2 : 1;
    // Code page 950 reads its one-way pairs too.
    const UChar icu = IcuUnit(is950 ? big5 : gbk, bytes.data() + i, length, is950 && length == 2);
    if (icu != 0 && !(b == 0x80 || b == 0xFF) && ours[unit] != icu) std::abort();
    if (icu == 0 && ours[unit] != u'?' && !(length == 1 && b < 0x80)) std::abort();
    i += static_cast<size_t>(length);
  }
  return 0;
}
