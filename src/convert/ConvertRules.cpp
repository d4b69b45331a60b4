/*
 * Turns code names, face letters and the face asked for into the values of ConvertOptions, with
 * CodeNone or nullopt for input that matches nothing.
 */
#include "convert/ConvertRules.h"

#include "platform/AsciiCase.h"

namespace wenkit {
CodeKind CodeByName(std::string_view name) {
  for (const CodeSpelling& spelling : kCodeSpellings) {
    if (SameIgnoringAsciiCase(name, spelling.Name)) return spelling.Code;
  }
  return CodeNone;
}

std::optional<Face> FaceByLetter(char letter) {
  switch (AsciiUpper(letter)) {
    case 'T':
      return Traditional;
    case 'S':
      return Simplified;
    case 'D':
      return Default;
    default:
      return std::nullopt;
  }
}

Face FaceFor(CodeKind codeOut, std::optional<Face> asked) {
  const Face face = asked             ? *asked
                    : codeOut == BIG5 ? Traditional
                    : codeOut == GBK  ? Simplified
                                      : Default;
  // An explicit request is overridden here too: Simplified with BIG5 becomes Traditional, while
  // Traditional with GBK stays.
  return codeOut == BIG5 && face == Simplified ? Traditional : face;
}

}  // namespace wenkit
