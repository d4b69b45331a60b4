/*
 * Turns phrase lists into UTF-16 pairs for a face, and back into code-page lines for a phrase data
 * file. On the reading side, LoadUnicodeFace joins the shipped units, the caller's phrases and
 * whatever AddedDataLines finds in a data file beyond the shipped one. On the writing side,
 * DataWithPhrases appends lines whose keys FixPassKey has taken through the GBK/Big5 tables. No
 * state is kept between calls.
 */
#include "tables/FaceSources.h"

#include <unordered_set>

#include "encoding/CodePage.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "tables/PhraseDataFile.h"

namespace wenkit {
namespace {

constexpr char16_t kWhiteSquare = u'\x25A1';

// The text in the code page, or false when the code page cannot hold all of it.
bool Encode(std::u16string_view text, int codePage, std::string& out) {
  // An encoder may substitute what it lacks, so only an exact round trip proves that nothing was
  // lost.
  out = Utf16ToCodePage(text, codePage);
  return CodePageToUtf16(out, codePage) == text;
}

// A field as the data file format reads it back: quoted when it holds a
// blank, a control byte, a comma or begins with a quote.
std::string Field(const std::string& bytes) {
  // An empty field is quoted too, as "", so that it still stands as a field on its line.
  bool plain = !bytes.empty() && bytes[0] != '"';
  // Without the unsigned cast, lead bytes from 0x80 up could turn negative and count as control
  // bytes.
  for (const char c : bytes) plain &= static_cast<unsigned char>(c) > 0x20 && c != ',';
  if (plain) return bytes;
  std::string quoted = "\"";
  for (const char c : bytes) {
    // Inner quotes are doubled: "a b with a leading quote becomes """a b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::vector<FacePhrase> ParseUserPhrases(std::string_view utf8) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::vector<FacePhrase> phrases;
  PhraseLine entry;
  ForEachLine(utf8, [&](std::string_view line) {
    if (!line.empty() && line[0] == '#') return;
    // An entry without a phrase is dropped, while one with an empty replacement is kept.
    if (!ParsePhraseLine(line, entry) || entry.Phrase.empty()) return;
    phrases.push_back({Utf16FromUtf8(entry.Phrase), Utf16FromUtf8(entry.Replacement)});
  });
  return phrases;
}

std::vector<FacePhrase> ReadUserPhraseFile(const std::string& path) {
  if (path.empty() || !FileExists(path)) return {};
  return ParseUserPhrases(ReadWholeFile(path));
}

// Lines are compared whole, so a shipped line that was edited counts as added, and one that was
// deleted leaves no trace.
std::vector<FacePhrase> AddedDataLines(PhraseSet set, std::string_view data,
                                       std::string_view shipped) {
  if (data == shipped) return {};
  std::unordered_set<std::string_view> shippedLines;
  ForEachLine(shipped, [&](std::string_view line) { shippedLines.insert(line); });
  std::vector<std::string_view> lines;
  SplitLines(data, lines);
  const int codePage = set == PhraseSet::Big5 ? kBig5CodePage : kGbkCodePage;
  std::vector<FacePhrase> added;
  PhraseLine entry;
  // The first two lines are the file's header.
  for (size_t k = 2; k < lines.size(); ++k) {
    if (shippedLines.count(lines[k]) != 0 || !ParsePhraseLine(lines[k], entry)) continue;
    added.push_back(
        {CodePageToUtf16(entry.Phrase, codePage), CodePageToUtf16(entry.Replacement, codePage)});
  }
  return added;
}

// Builds the key as the text looks after the table conversion: for the Big5 set each unit goes
// through GBK to Big5, for the GBK set through Big5 to GBK. False means some unit has no key form,
// and key is then only partly filled.
bool FixPassKey(PhraseSet set, std::u16string_view text, const CodeTables& codes,
                std::string& key) {
  const bool big5 = set == PhraseSet::Big5;
  const int source = big5 ? kGbkCodePage : kBig5CodePage;
  const int target = big5 ? kBig5CodePage : kGbkCodePage;
  key.clear();
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::u16string_view unit = text.substr(i, 1);
    if (Encode(unit, source, bytes)) {
      // The returned size can be ignored, as only four-byte codes change it.
      TranslateDbcs(bytes.data(), bytes.size(), big5 ? GbkToBig5 : Big5ToGbk, codes);
      const std::u16string back = CodePageToUtf16(bytes, target);
      // The traditional step keeps what it cannot carry as it was, which
      // the Big5 pass never meets; the simplified one puts it back in GBK.
      const bool gap = back == std::u16string_view(&kWhiteSquare, 1) && unit[0] != kWhiteSquare;
      if (!gap || big5) {
        key += bytes;
        continue;
      }
    } else if (big5) {
      return false;
    }
    // Reached for the GBK set alone, when Big5 lacks the unit or the table has no counterpart: the
    // unit is then written in GBK directly.
    if (!Encode(unit, target, bytes)) return false;
    key += bytes;
  }
  return true;
}

std::string DataFileLines(PhraseSet set, const std::vector<FacePhrase>& phrases,
                          const CodeTables& codes) {
  const int target = set == PhraseSet::Big5 ? kBig5CodePage : kGbkCodePage;
  std::string lines;
  std::string key, replacement;
  for (const FacePhrase& p : phrases) {
    // A phrase that cannot be written in full is left out without notice; the replacement is
    // encoded as it is, with no table conversion.
    if (!FixPassKey(set, p.Phrase, codes, key) || !Encode(p.Replacement, target, replacement)) {
      continue;
    }
    lines += Field(key) + " " + Field(replacement) + "\r\n";
  }
  return lines;
}

std::string DataWithPhrases(PhraseSet set, std::string data,
                            const std::vector<FacePhrase>& phrases, const CodeTables& codes) {
  // Two header lines, because AddedDataLines passes over the first two.
  if (data.empty()) data = "; Wenkit phrase set\r\n; the user's own phrases\r\n";
  // Otherwise the first new phrase would run on from an unfinished last line.
  if (data.back() != '\n' && data.back() != '\r') data += "\r\n";
  return data + DataFileLines(set, phrases, codes);
}

std::shared_ptr<const UnicodeFace> LoadUnicodeFace(Face face, std::string_view dataFile,
                                                   const std::vector<FacePhrase>& user) {
  const PhraseSet set = face == Traditional ? PhraseSet::Big5 : PhraseSet::Gbk;
  const std::string_view shipped = ResourceBytes(InfoOf(set).DataFile);
  const std::string_view units = ResourceBytes(face == Traditional ? "FACE16_T" : "FACE16_S");
  return std::make_shared<const UnicodeFace>(
      std::u16string_view(reinterpret_cast<const char16_t*>(units.data()),
                          units.size() / sizeof(char16_t)),
      user, AddedDataLines(set, dataFile, shipped), true);
}

}  // namespace wenkit
