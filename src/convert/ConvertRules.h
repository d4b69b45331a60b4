#pragma once
// The rules the program and the library both follow when they turn what a
// user asked for into ConvertOptions. Kept here, below both, so that the two
// front ends cannot drift apart.
#include <array>
#include <optional>
#include <string_view>

#include "convert/ConvertOptions.h"
#include "encoding/EncodingTraits.h"
#include "encoding/constant.h"
#include "tables/PhraseTables.h"

namespace wenkit {

// One name a code is known by.
struct CodeSpelling {
  std::string_view Name;
  CodeKind Code;
};

// Every spelling of the code names, matched without regard to ASCII case;
// another spelling of a code is one more row. Each code's own name (the
// command line's, CodeName) comes first; the others are those that iconv,
// ICU and the web use for the same encoding.
inline constexpr std::array kCodeSpellings = {
    CodeSpelling{"ULE", ULE},      CodeSpelling{"UBE", UBE},
    CodeSpelling{"UTF8", UTF8},    CodeSpelling{"GBK", GBK},
    CodeSpelling{"BIG5", BIG5},    CodeSpelling{"GB18030", GB18030},
    CodeSpelling{"UTF-16LE", ULE}, CodeSpelling{"UTF-16BE", UBE},
    CodeSpelling{"UTF-8", UTF8},   CodeSpelling{"CP936", GBK},
    CodeSpelling{"GB2312", GBK},   CodeSpelling{"WINDOWS-936", GBK},
    CodeSpelling{"CP950", BIG5},   CodeSpelling{"WINDOWS-950", BIG5},
};

constexpr bool EachCodeIsFirstSpelledByItsName() {
  for (const CodeKind code : kCodes) {
    bool spelled = false;
    for (const CodeSpelling& spelling : kCodeSpellings) {
      if (spelling.Code != code || spelled) continue;
      if (spelling.Name != CodeName(code)) return false;
      spelled = true;
    }
    if (!spelled) return false;
  }
  return true;
}
static_assert(EachCodeIsFirstSpelledByItsName(), "a code's own name is its first spelling");

// The code a name spells; CodeNone when it spells none.
CodeKind CodeByName(std::string_view name);

// The face a letter names, any case: T traditional, S simplified, D default.
std::optional<Face> FaceByLetter(char letter);

// The face of an output: the one asked for, else the output code's own
// (traditional for Big5, simplified for GBK, as it stands otherwise); Big5
// output never carries the simplified face.
Face FaceFor(CodeKind codeOut, std::optional<Face> asked);

// The code an input is read in, given what detection made of it: where
// detection can tell nothing, GBK.
constexpr CodeKind CodeReadAs(CodeKind detected) { return detected == CodeNone ? GBK : detected; }

// True when the face needs the phrase set: Big5's for the traditional face,
// GBK's for the simplified one, neither for the default.
constexpr bool FaceNeeds(Face face, PhraseSet set) {
  return face == (set == PhraseSet::Big5 ? Traditional : Simplified);
}

// True when the conversion takes the typeface in Unicode characters: a face
// to convert to, output that holds every character, and the setting not
// turned off. Code-page output always takes the code pages' way.
inline bool UsesUnicodeFace(const ConvertOptions& options) {
  return (options.Face == Traditional || options.Face == Simplified) &&
         options.TypefaceInUnicode && TraitsOf(options.CodeOut).HoldsAllUnicode;
}

}  // namespace wenkit
