#pragma once
// A large text converted on several threads: cut at line feeds into pieces
// that each convert on their own to exactly the bytes they give as part of
// the whole text, converted on a pool of threads, and written in order.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "encoding/constant.h"
#include "platform/ByteSink.h"

namespace wenkit {

// Texts smaller than this convert whole, on one thread: cutting them and
// starting threads would cost more than they save.
inline constexpr size_t kThreadedMinBytes = size_t{4} << 20;

// Whether a piece may begin with the line feed whose byte 0x0A is at at
// (for UBE, the piece begins one byte earlier, with the unit's high byte):
// the decoder reads it as a character of its own and the bytes before it as
// a whole. Only the bytes before at and a few after it are looked at.
bool CanBeginLinePiece(std::string_view bytes, CodeKind code, size_t at);

// Where the pieces of bytes (a whole text in code, its mark included) begin,
// after the first, which begins at 0: one line feed at or after each multiple
// of pieceBytes, taken only where the decoder reads the line feed as a
// character of its own and the bytes before it as a whole. Every piece after
// the first therefore begins with a line feed, never with a mark.
std::vector<size_t> LinePieceStarts(std::string_view bytes, CodeKind code, size_t pieceBytes);

// The bytes of a piece appended to out by a conversion that reads nothing
// but the piece and keeps nothing across calls.
using PieceConversion = std::function<void(std::string_view piece, ByteSink& out)>;

// Converts bytes with convert: whole when the text is small, else in the
// pieces of LinePieceStarts, one after the other when threads is 1, else on
// threads threads, the results appended to out in the text's order. At most a
// few pieces' results wait to be written at any time.
void ConvertLinePieces(std::string_view bytes, CodeKind code, unsigned threads,
                       const PieceConversion& convert, ByteSink& out);

}  // namespace wenkit
