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
// Replaces bytes start .. end - 1 (1-based, end excluded) by replacement.
void SpliceBytes(std::string& bytes, std::string_view replacement, size_t start, size_t end);

}  // namespace wenkit
