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
// bytes written to out (twice the units). Well-formed UTF-8 gives its code
// points, a surrogate pair beyond U+FFFF. Each maximal ill-formed part of a
// sequence (a byte no sequence begins with, or a lead with the continuation
// bytes that may follow it, overlong forms, encoded surrogates and values
// past U+10FFFF being ill-formed) gives one U+FFFD, and decoding goes on at
// the byte that ended it, so no ASCII byte is ever consumed by a bad one; a
// sequence cut off by the end gives one U+FFFD too. C0 80 and E0 80 80 read
// as U+0000, which files written before hold.
size_t Utf8Decode(const uint8_t* bytes, size_t count, char16_t* out);
// Decodes the beginning of a longer text, for decoding it piece by piece: a
// sequence cut off by the end of the piece, which the next piece may end, is
// left over. Returns the units written; consumed gets the bytes used.
size_t Utf8DecodePiece(const uint8_t* bytes, size_t count, char16_t* out, size_t& consumed);
// The ways Utf8Decode can run: the plain sequence loop; blocks of eight
// ASCII bytes and of four three-byte sequences in 64-bit words; blocks of
// sixteen ASCII bytes and of five three-byte sequences with SSSE3.
// Utf8Decode takes the fastest the processor runs; Utf8DecodeWith the one
// named (which must run here), so that each is tested against the plain loop.
enum class Utf8DecodeKernel { Plain, Words, Ssse3 };
inline constexpr Utf8DecodeKernel kUtf8DecodeKernels[] = {
    Utf8DecodeKernel::Plain, Utf8DecodeKernel::Words, Utf8DecodeKernel::Ssse3};
bool KernelRuns(Utf8DecodeKernel kernel);
size_t Utf8DecodeWith(Utf8DecodeKernel kernel, const uint8_t* bytes, size_t count, char16_t* out);
// The offset of the first byte of count that the decoder cannot read as a
// character, which it gives U+FFFD for; count when there is none. UTF-16: a
// surrogate out of its pair, or an odd last byte.
size_t Utf8FirstUnreadable(const uint8_t* bytes, size_t count);
size_t Utf16FirstUnreadable(const uint8_t* bytes, size_t count, bool bigEndian);
// True when, in a text of size bytes, a piece may begin at at: the decoder
// ends a sequence just before at whatever comes before, and decoding the
// text up to at on its own gives the same units as those bytes give in the
// whole text. So it is for every ASCII byte.
bool Utf8SequenceEndsBefore(const uint8_t* bytes, size_t size, size_t at);
// Encodes sizeInBytes / 2 units into out (room for 3 bytes per unit); returns
// the number of bytes written. U+0000 is the byte 00 (and reads back from 00,
// from C0 80 and from E0 80 80, as files written before have it); a surrogate
// pair takes four bytes, and a lone surrogate, which no UTF-8 can hold, the
// three of U+FFFD.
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
// Decodes a whole ULE, UBE or UTF8 stream, dropping its own mark; an odd
// last byte of UTF-16 gives one U+FFFD. Raises std::invalid_argument for any
// other code.
std::u16string DecodeUnicodeStream(MemoryStream& stream, CodeKind code);
// Replaces units start .. end - 1 (1-based, end excluded) by replacement.
// Raises std::out_of_range unless 1 <= start <= end <= length + 1.
void SpliceUtf16(std::u16string& text, std::u16string_view replacement, size_t start, size_t end);

}  // namespace wenkit
