#pragma once
// Code pages 936 (GBK) and 950 (Big5) through the program's own tables.
// Undefined bytes and pairs decode to "?"; every unit a code page cannot
// represent (each surrogate half too) encodes to one "?", so a round trip
// keeps the number of units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wenkit {

inline constexpr int kGbkCodePage = 936;
inline constexpr int kBig5CodePage = 950;

// True for 936 and 950 when their table is present.
bool IsValidCodePage(int codePage);

// Both raise std::invalid_argument for a code page other than 936 and 950.
std::u16string CodePageToUtf16(std::string_view bytes, int codePage);
std::string Utf16ToCodePage(std::u16string_view text, int codePage);

// Raw-buffer forms for the hot paths. Decoding writes at most one unit per
// byte, encoding needs room for two bytes per unit; both return the count
// written.
size_t CodePageDecode(const uint8_t* bytes, size_t count, char16_t* out, int codePage);
// The ways CodePageDecode can run: one character at a time, or a 64-byte
// block at a time, the block's bytes told apart eight at a time in a word,
// sixteen at a time with SSE2, or so with BMI1 and POPCNT to find the
// characters. CodePageDecode takes the
// fastest the processor runs; CodePageDecodeWith takes the one named (which
// must run here), so that each is tested against the plain one whichever the
// processor picks.
enum class CodePageDecodeKernel { Plain, BlocksSwar, BlocksSse2, BlocksSse2Bmi };
inline constexpr CodePageDecodeKernel kCodePageDecodeKernels[] = {
    CodePageDecodeKernel::Plain, CodePageDecodeKernel::BlocksSwar, CodePageDecodeKernel::BlocksSse2,
    CodePageDecodeKernel::BlocksSse2Bmi};
bool KernelRuns(CodePageDecodeKernel kernel);
size_t CodePageDecodeWith(CodePageDecodeKernel kernel, const uint8_t* bytes, size_t count,
                          char16_t* out, int codePage);
// Decodes the beginning of a longer text, for decoding it piece by piece: a
// last byte, which may pair with the next piece's first, is left over.
// Returns the units written; consumed gets the number of bytes used.
size_t CodePageDecodePiece(const uint8_t* bytes, size_t count, char16_t* out, int codePage,
                           size_t& consumed);
size_t CodePageEncode(const char16_t* units, size_t count, uint8_t* out, int codePage);

// Decodes straight into another form of the text, in one pass: each
// character's unit u gives the bytes of forms[u], its low bytes first, as
// many as its top byte says (at most three). Without last, it works like
// CodePageDecodePiece; with it, the text ends here. out needs room for the
// largest form per byte and one more byte. Returns the bytes written;
// consumed gets the number of bytes used.
size_t CodePageDecodeForms(const uint8_t* bytes, size_t count, uint8_t* out, int codePage,
                           const uint32_t* forms, bool last, size_t& consumed);

}  // namespace wenkit
