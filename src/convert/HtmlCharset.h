#pragma once
// Rewriting the charset that HTML meta tags declare.
#include <cstddef>
#include <string>
#include <string_view>

namespace wenkit {

// On UTF-16 text (the general path).
void RewriteMetaCharset(std::u16string& text, std::u16string_view newName);
// On the file's bytes (the direct GBK/Big5 paths).
void RewriteMetaCharsetBytes(std::string& bytes, std::string_view newName);
// What a charset name found at positions at..at + length - 1 of a meta tag
// rewrites: the whole label when the name lies in the label after
// "charset=" (charset="big5-hkscs" names Big5 as a whole), else the name
// alone. A label is ASCII letters, digits and "-_.:", at most 40 of them,
// after "charset", "=" and an optional quote, with up to 8 spaces around the
// "="; the look stays within that reach of the name.
struct CharsetRange {
  size_t start;
  size_t end;    // just past it
  bool inLabel;  // the label after "charset="
};
CharsetRange CharsetRangeOf(std::u16string_view tag, size_t at, size_t length);
CharsetRange CharsetRangeOf(std::string_view tag, size_t at, size_t length);
// How far before and after a found name CharsetRangeOf looks at most.
inline constexpr size_t kCharsetLabelReach = 100;
// Replaces bytes start .. end - 1 (1-based, end excluded) by replacement.
void SpliceBytes(std::string& bytes, std::string_view replacement, size_t start, size_t end);

}  // namespace wenkit
