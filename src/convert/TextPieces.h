#pragma once
// Decoding and encoding a whole file's text a piece at a time. A large file
// then passes through UTF-16 in a buffer that stays in the cache, instead of
// as a second whole copy of the file; the result is the same as decoding or
// encoding the whole text at once.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "encoding/EncodingTraits.h"
#include "encoding/constant.h"
#include "platform/ByteSink.h"

namespace wenkit {

// Units per piece: small enough for the cache, large enough that the loops
// run long.
inline constexpr size_t kPieceUnits = 16384;

// The units of bytes in the given code, as DecodeUnicodeStream (a Unicode
// code, its own mark dropped) or the code page (GBK, BIG5, GB18030) would
// give them.
class PieceDecoder {
 public:
  PieceDecoder(std::string_view bytes, CodeKind code);
  // The next units, at most kPieceUnits of them; empty once all are given.
  // They may be changed in place until the next call.
  std::span<char16_t> Next();
  // No more units than this are left to give.
  size_t MaxUnits() const;

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  const EncodingTraits& traits_;
  std::u16string buffer_;
};

// Appends the units, encoded in the given code as the pipeline writes them
// (no mark; GBK, BIG5 and GB18030 through the code page), to out.
class PieceEncoder {
 public:
  PieceEncoder(CodeKind code, ByteSink& out) : traits_(TraitsOf(code)), out_(out) {}
  void Write(std::u16string_view units);
  // Writes a unit held back for the next piece.
  void Finish();

 private:
  void Encode(std::u16string_view units);

  const EncodingTraits& traits_;
  ByteSink& out_;
  // UTF-8 and GB18030 only: a high surrogate at the end of a piece, which the
  // next piece may pair.
  char16_t held_ = 0;
  bool holding_ = false;
  std::string scratch_;  // room for one piece, encoded
};

// GBK, Big5 or GB18030 bytes (code) written to out as UTF-8 in one pass, a piece at
// a time: the same bytes as decoding them and encoding the units.
void WriteCodePageAsUtf8(std::string_view bytes, CodeKind code, ByteSink& out);

}  // namespace wenkit
