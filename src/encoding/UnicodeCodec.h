#pragma once
// UTF-8 and UTF-16 codecs by the program's own rules, and splices of UTF-16
// text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/constant.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// Decodes count bytes into out (room for count units); returns the number of
// bytes written to out (twice the units). Continuation bytes are not checked
// and overlong forms are accepted; a well-formed four-byte sequence gives the
// surrogate pair of its code point; a sequence cut off by the end is dropped.
size_t Utf8Decode(const uint8_t* bytes, size_t count, char16_t* out);
// Decodes the beginning of a longer text, for decoding it piece by piece: the
// last three bytes or fewer, which may belong to a sequence the next piece
// ends, are left over. Returns the units written; consumed gets the bytes used.
size_t Utf8DecodePiece(const uint8_t* bytes, size_t count, char16_t* out, size_t& consumed);
// True when, in a text of size bytes, the decoder ends a sequence just before
// at whatever the text holds more than 256 bytes back, and decoding the text
// up to at on its own gives the same units as those bytes give in the whole
// text. False where that cannot be told from those bytes, or fewer than four
// bytes stand before or from at.
bool Utf8SequenceEndsBefore(const uint8_t* bytes, size_t size, size_t at);
// Encodes sizeInBytes / 2 units into out (room for 3 bytes per unit); returns
// the number of bytes written. U+0000 is the byte 00 (and reads back from 00,
// from C0 80 and from E0 80 80, as files written before have it); a lone
// surrogate takes three bytes and a surrogate pair four.
size_t Utf8Encode(const char16_t* units, size_t sizeInBytes, uint8_t* out);
// The ways Utf8Encode can run: the plain unit loop, four units at a time in a
// 64-bit word, eight at a time with SSSE3. Utf8Encode takes the fastest the
// processor runs; Utf8EncodeWith takes the one named (which must run here),
// so that each is tested against the plain loop whichever the processor picks.
enum class Utf8EncodeKernel { Plain, FourUnits, Ssse3 };
inline constexpr Utf8EncodeKernel kUtf8EncodeKernels[] = {
    Utf8EncodeKernel::Plain, Utf8EncodeKernel::FourUnits, Utf8EncodeKernel::Ssse3};
bool KernelRuns(Utf8EncodeKernel kernel);
size_t Utf8EncodeWith(Utf8EncodeKernel kernel, const char16_t* units, size_t sizeInBytes,
                      uint8_t* out);
void SwapUtf16(std::u16string& text);
// Decodes a whole ULE, UBE or UTF8 stream, dropping its own mark. Raises
// std::invalid_argument for any other code.
std::u16string DecodeUnicodeStream(MemoryStream& stream, CodeKind code);
// Replaces units start .. end - 1 (1-based, end excluded) by replacement.
// Raises std::out_of_range unless 1 <= start <= end <= length + 1.
void SpliceUtf16(std::u16string& text, std::u16string_view replacement, size_t start, size_t end);

}  // namespace wenkit
