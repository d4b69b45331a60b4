#pragma once
// What the typeface conversion is made of beside the shipped data: a user's
// own phrases (UTF-8 files of the data files' line format) and the lines a
// user added to a phrase data file. Both take effect on every path: the
// Unicode typeface takes them as Unicode phrases, the code-page path as
// lines of its data file, keyed as the fix pass meets them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/constant.h"
#include "tables/CodeTables.h"
#include "tables/PhraseTables.h"
#include "tables/UnicodeFace.h"

namespace wenkit {

// The user's phrases in UTF-8 text: each line as a data file's line (a
// phrase and its replacement, separated by blanks or a comma, either in
// double quotes where it holds them; one field alone removes the phrase),
// a line beginning with '#' a comment. A replacement equal to its phrase
// keeps the phrase as it is.
std::vector<FacePhrase> ParseUserPhrases(std::string_view utf8);

// The user's phrases of the file at path; none when the path is empty or
// names no file.
std::vector<FacePhrase> ReadUserPhraseFile(const std::string& path);

// The lines of a data file of the set, past its two header lines, that the
// shipped one does not hold, decoded from the set's code page: what a user
// added.
std::vector<FacePhrase> AddedDataLines(PhraseSet set, std::string_view data,
                                       std::string_view shipped);

// What the fix pass of the set meets for text after the character
// conversion of the typeface step, in the code page the pass works on
// (Big5 for the Big5 set, GBK for the GBK set); false when the code pages
// cannot carry some character of it.
bool FixPassKey(PhraseSet set, std::u16string_view text, const CodeTables& codes,
                std::string& key);

// The phrases as lines of the set's data file, keyed as the fix pass meets
// them; a phrase the code pages cannot carry is left out.
std::string DataFileLines(PhraseSet set, const std::vector<FacePhrase>& phrases,
                          const CodeTables& codes);

// The bytes of a data file with the phrases' lines after its own, where
// they win over a line of the same phrase; data empty (no file): the lines
// under a header of their own.
std::string DataWithPhrases(PhraseSet set, std::string data,
                            const std::vector<FacePhrase>& phrases, const CodeTables& codes);

// The Unicode typeface of face (Traditional or Simplified): the shipped data
// (FACE16_T or FACE16_S: FACE_T or FACE_S decoded at build time), the lines
// that dataFile (the bytes of the face's data file as the run reads it; empty
// when there is none) adds to the shipped data file, and the user's phrases
// above them.
std::shared_ptr<const UnicodeFace> LoadUnicodeFace(Face face, std::string_view dataFile,
                                                   const std::vector<FacePhrase>& user);

}  // namespace wenkit
