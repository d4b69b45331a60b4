#pragma once
// Input encoding detection: byte-order mark, UTF-8 test, UTF-16 without a
// mark, GBK/Big5 statistics.
#include <string_view>

#include "encoding/constant.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// The encoding of the stream's whole content, CodeNone when unsure; the
// stream's content is left as it was.
CodeKind DetectEncoding(MemoryStream& stream);
CodeKind DetectEncoding(std::string_view bytes);

// ULE, UBE or UTF8 by the mark at the start, else CodeNone.
CodeKind DetectByteOrderMark(MemoryStream& stream);
CodeKind DetectByteOrderMark(std::string_view bytes);

// Judges a sample of the first 3006 bytes: true when it holds UTF-8
// sequences and nothing that breaks the rules. The stream form reads from
// the stream's position and sets the position to 0 afterwards.
bool LooksLikeUtf8(MemoryStream& stream);
bool LooksLikeUtf8(std::string_view bytes);

// ULE or UBE for a file without a mark that is plainly UTF-16 by its NUL
// bytes (the high bytes of ASCII characters), CodeNone otherwise.
CodeKind DetectUtf16WithoutMark(std::string_view bytes);

// GBK or BIG5 by how many double-byte codes are frequent characters in
// either form; CodeNone when there is no double-byte code at all.
CodeKind DetectGbkOrBig5(std::string_view bytes);

}  // namespace wenkit
