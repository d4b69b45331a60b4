#pragma once
// Code names, byte-order marks and the shared enumerations of the run.
#include <array>
#include <string_view>

namespace wenkit {

// The five encodings; 5 (CodeNone) means "not named" or "could not tell".
enum CodeKind : int { ULE = 0, UBE = 1, UTF8 = 2, GBK = 3, BIG5 = 4, CodeNone = 5 };

inline constexpr bool IsUnicodeCode(CodeKind code) {
  return code == ULE || code == UBE || code == UTF8;
}

// Typeface of the output.
enum Face : int { Traditional = 0, Simplified = 1, Default = 2 };

// The names the command line uses for the encodings, indexed by CodeKind.
inline constexpr std::array<std::string_view, 5> CodeNames = {"ULE", "UBE", "UTF8", "GBK", "BIG5"};

inline constexpr std::string_view MarkULE = "\xFF\xFE";
inline constexpr std::string_view MarkUBE = "\xFE\xFF";
inline constexpr std::string_view MarkUTF8 = "\xEF\xBB\xBF";

}  // namespace wenkit
