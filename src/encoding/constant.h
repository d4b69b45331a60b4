#pragma once
// Code names, byte-order marks and the shared enumerations of the run.
#include <array>
#include <string_view>

namespace wenkit {

// The encodings; CodeNone means "not named" or "could not tell". GB18030
// came later than CodeNone and follows it, so that the earlier values stay.
enum CodeKind : int { ULE = 0, UBE = 1, UTF8 = 2, GBK = 3, BIG5 = 4, CodeNone = 5, GB18030 = 6 };

// The forms of Unicode itself (GB18030 holds all of Unicode too, but is none).
inline constexpr bool IsUnicodeCode(CodeKind code) {
  return code == ULE || code == UBE || code == UTF8;
}

// Typeface of the output.
enum Face : int { Traditional = 0, Simplified = 1, Default = 2 };

// Every encoding, in the order the command line lists them.
inline constexpr std::array<CodeKind, 6> kCodes = {ULE, UBE, UTF8, GBK, BIG5, GB18030};

inline constexpr std::string_view MarkULE = "\xFF\xFE";
inline constexpr std::string_view MarkUBE = "\xFE\xFF";
inline constexpr std::string_view MarkUTF8 = "\xEF\xBB\xBF";

}  // namespace wenkit
