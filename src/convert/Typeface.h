#pragma once
// Typeface conversion of UTF-16 text through the code pages and the tables.
#include <functional>
#include <span>
#include <string>

#include "convert/ConvertTables.h"
#include "convert/TextPieces.h"
#include "encoding/constant.h"
#include "tables/UnicodeFace.h"

namespace wenkit {

// Stands in for a character that the round trip cannot carry while the
// phrase pass runs; the saved character is put back afterwards.
inline constexpr char16_t FaceMarker = u'\x1F';

// Face is Traditional or Simplified; changes the text in place. codeOut is
// the encoding the text is written in next: Unicode output keeps every
// character the round trip cannot carry, and the characters whose table
// entry is only a stand-in; GBK and Big5 output get what their code page
// can hold.
void ConvertFace(std::u16string& text, Face face, CodeKind codeOut, const ConvertTables& tables);
// ConvertFace over the whole text that input gives, without holding it as
// UTF-16: the result goes to sink piece by piece, in order, and
// releaseInput is called once the input's bytes are no longer read. Returns
// false, having called neither, when the code tables hold a code whose round
// trip does not give exactly one unit; ConvertFace on the whole text is then
// the way.
bool ConvertFacePieces(PieceDecoder& input, Face face, CodeKind codeOut,
                       const ConvertTables& tables, const std::function<void()>& releaseInput,
                       const std::function<void(std::span<char16_t>)>& sink);

// Works out in the tables' memo the codes of every unit for face and codeOut,
// so that calls on several threads at once then only read them. False when
// some code's round trip does not give exactly one unit: ConvertFacePieces
// could then fail.
bool PrepareFacePieces(Face face, CodeKind codeOut, const ConvertTables& tables);

// The typeface step in Unicode characters over the whole text that input
// gives, the result to sink piece by piece, in order: a phrase that a piece
// cuts is held back and taken with the next piece.
void ConvertFaceInUnicode(PieceDecoder& input, const UnicodeFace& face,
                          const std::function<void(std::span<char16_t>)>& sink);

// Big5 bytes of the text for BIG5 output with a face other than Traditional.
std::string EncodeBig5Default(const std::u16string& text, const CodeTables& codes);

}  // namespace wenkit
