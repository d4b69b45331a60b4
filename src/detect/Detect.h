#pragma once
// Input encoding detection: byte-order mark, UTF-8 test, UTF-16 without a
// mark, GBK/Big5 statistics.
#include <optional>
#include <string_view>

#include "encoding/constant.h"

namespace wenkit {

// The encoding of the bytes, CodeNone when unsure.
CodeKind DetectEncoding(std::string_view bytes);

// Which test of DetectEncoding told the code, in the order they are made.
enum class DetectedBy { Mark, Utf8, Utf16WithoutMark, Statistics, Nothing };

struct Detection {
  CodeKind Code;  // CodeNone with DetectedBy::Nothing
  DetectedBy How;
};

// DetectEncoding, with the test that told.
Detection DetectEncodingHow(std::string_view bytes);

// What DetectEncoding gives for every text that begins with start, or
// nothing while the bytes after start could change the answer: a few
// kilobytes for the mark and the UTF-8 test, then as far as the statistics'
// samples reach (a text without a mark that reads as UTF-16 only by its
// whole size, which must be even).
std::optional<CodeKind> DetectEncodingOfStart(std::string_view start);

// ULE, UBE or UTF8 by the mark at the start, else CodeNone.
CodeKind DetectByteOrderMark(std::string_view bytes);

// Judges a sample of the first 3006 bytes: true when it holds UTF-8
// sequences and nothing that breaks the rules.
bool LooksLikeUtf8(std::string_view bytes);

// ULE or UBE for a file without a mark that is plainly UTF-16 by its NUL
// bytes (the high bytes of ASCII characters), CodeNone otherwise.
CodeKind DetectUtf16WithoutMark(std::string_view bytes);

// GBK or BIG5 by how many double-byte codes are frequent characters in
// either form; CodeNone when there is no double-byte code at all.
CodeKind DetectGbkOrBig5(std::string_view bytes);

}  // namespace wenkit
