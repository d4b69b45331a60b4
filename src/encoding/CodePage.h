#pragma once
// Code pages 936 (GBK), 950 (Big5) and 54936 (GB18030) through the program's
// own tables. Undefined bytes and pairs decode to "?"; every unit a code page
// cannot represent (each surrogate half too) encodes to one "?", so a round
// trip keeps the number of units. GB18030 holds every character: its
// four-byte codes carry what its two-byte codes lack, and code page 936 reads
// them too (as the web's GBK decoder does) while writing only its own codes.
// A lead byte before a digit that begins no four-byte code is "?" alone, as
// before any other byte that cannot follow it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wenkit {

inline constexpr int kGbkCodePage = 936;
inline constexpr int kBig5CodePage = 950;
inline constexpr int kGb18030CodePage = 54936;

// True for 936, 950 and 54936 when their tables are present.
bool IsValidCodePage(int codePage);

// The room encoding needs per unit: two bytes, four for GB18030.
size_t MaxBytesPerUnit(int codePage);

// Both raise std::invalid_argument for a code page other than those three.
std::u16string CodePageToUtf16(std::string_view bytes, int codePage);
std::string Utf16ToCodePage(std::u16string_view text, int codePage);

// Raw-buffer forms for the hot paths. Decoding writes at most one unit per
// byte, encoding needs MaxBytesPerUnit bytes of room per unit; both return
// the count written.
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
// Decodes the beginning of a longer text, for decoding it piece by piece:
// the last bytes that may begin a character with the next piece's first are
// left over (one byte, or up to three of a four-byte code).
// Returns the units written; consumed gets the number of bytes used.
size_t CodePageDecodePiece(const uint8_t* bytes, size_t count, char16_t* out, int codePage,
                           size_t& consumed);
size_t CodePageEncode(const char16_t* units, size_t count, uint8_t* out, int codePage);

// Whether the four bytes at p have the form of a GB18030 four-byte code: a
// lead, a digit, a lead, a digit.
inline bool FormsFourByteCode(const uint8_t* p) {
  auto lead = [](uint8_t b) { return b >= 0x81 && b <= 0xFE; };
  auto digit = [](uint8_t b) { return b >= 0x30 && b <= 0x39; };
  return lead(p[0]) && digit(p[1]) && lead(p[2]) && digit(p[3]);
}
// The four-byte code at p, read as code page 936 reads it, written at out in
// codePage as CodePageEncode writes its units ("?" for each one the code page
// lacks, so two for a character beyond the BMP). Returns the bytes written, at
// most 2 * MaxBytesPerUnit(codePage).
size_t FourByteCodeAs(const uint8_t* p, uint8_t* out, int codePage);

// The offset of the first byte the code page cannot read, where decoding
// gives "?" for no "?" of the input: the lead of an undefined pair or
// four-byte code, a lead without a trail (at the end too), or a single byte
// that is no character; count when every byte is read.
size_t CodePageFirstUnreadable(const uint8_t* bytes, size_t count, int codePage);

// Decodes straight into another form of the text, in one pass: each
// character's unit u gives the bytes of forms[u], its low bytes first, as
// many as its top byte says (at most three); forms are UTF-8's, and a
// character beyond the BMP (a four-byte code) gives its four bytes of
// UTF-8. Without last, it works like
// CodePageDecodePiece; with it, the text ends here. out needs room for the
// largest form per byte and one more byte. Returns the bytes written;
// consumed gets the number of bytes used.
size_t CodePageDecodeForms(const uint8_t* bytes, size_t count, uint8_t* out, int codePage,
                           const uint32_t* forms, bool last, size_t& consumed);

}  // namespace wenkit
