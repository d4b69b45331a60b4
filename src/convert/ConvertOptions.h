#pragma once
// What one conversion is asked to do. The front end builds this value and
// hands it down; nothing below it reads the run's own state.
#include <string>

#include "encoding/constant.h"

namespace wenkit {

struct ConvertOptions {
  CodeKind CodeIn = CodeNone;
  CodeKind CodeOut = CodeNone;
  wenkit::Face Face = Default;
  bool FixHtmlCharset = false;  // rewrite the charset of the text's meta tags
  bool DecodeNcr = false;       // decode numeric character references
  bool Strict = false;          // refuse an input with a byte its code cannot read
  bool AddBOMtoUTF8 = false;    // begin UTF-8 output with its mark
  bool ContinuesText = false;   // a later piece of a text fed in pieces: no mark is written
  std::string DataDir = {};  // folder of the phrase data and its index files, ending in "/"
  // Output that holds every character converts the typeface in Unicode
  // characters (false: through GBK and Big5, as code-page output does).
  bool TypefaceInUnicode = true;
  // The user's own phrases for the face (a UTF-8 file; empty: none), above
  // the shipped ones on every path.
  std::string UserPhraseFile = {};
  unsigned Threads = 1;  // threads a large text may be converted on
};

}  // namespace wenkit
