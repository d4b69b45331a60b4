// Generates the default phrase data "b5fix.dat" and "gbfix.dat" from OpenCC's
// phrase dictionaries (Apache-2.0; Debian packages opencc and libopencc-data).
//
//   opencc_dict -i /usr/share/opencc/STPhrases.ocd2 -o STPhrases.txt -f ocd2 -t text
//   opencc_dict -i /usr/share/opencc/TSPhrases.ocd2 -o TSPhrases.txt -f ocd2 -t text
//   gen_phrase_data STPhrases.txt TSPhrases.txt resources/
//
// or simply `cmake --build build --target phrase_data`. The program's own
// code tables (STRTBL) and code pages are linked in, so each key is exactly
// what the fix pass meets after the character conversion:
//   Big5 set, from STPhrases: the simplified phrase in code page 936, turned
//     into Big5 by the GBK-to-Big5 table; the replacement is OpenCC's first
//     traditional candidate in code page 950.
//   GBK set, from TSPhrases: the traditional phrase in code page 950, turned
//     into GBK by the Big5-to-GBK table; the replacement is OpenCC's first
//     simplified candidate in code page 936.
// A phrase is written where key and replacement differ. One where they agree
// is written too (as a line that replaces it by itself) when a written phrase
// is a proper beginning of it: the pass takes the longest phrase at a
// position, so the longer line keeps the shorter one's correction from
// spoiling a phrase that the table alone converts right. Phrases that either
// code page cannot hold are skipped.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "tables/CodeTables.h"

namespace {

using namespace wenkit;

std::u16string FromUtf8(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  const size_t bytes =
      Utf8Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  out.resize(bytes / 2);
  return out;
}

// The text in the code page, or false when the code page cannot hold all of it.
bool Encode(const std::u16string& text, int codePage, std::string& out) {
  out = Utf16ToCodePage(text, codePage);
  return CodePageToUtf16(out, codePage) == text;
}

// A field as the data file format reads it back: quoted when it holds a
// blank, a control byte, a comma or begins with a quote.
std::string Field(const std::string& bytes) {
  const bool plain =
      !bytes.empty() && bytes[0] != '"' && std::none_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == ',';
      });
  if (plain) return bytes;
  std::string quoted = "\"";
  for (char c : bytes) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

struct SetRecipe {
  const char* dictionary;  // OpenCC's file name, for the header
  const char* title;
  int sourceCodePage;
  TableDirection direction;
  int targetCodePage;
  const char* output;
};

struct Counts {
  size_t read = 0, unencodable = 0, corrections = 0, kept = 0, conflicting = 0;
};

Counts Generate(const SetRecipe& recipe, const std::string& dictionaryPath,
                const std::string& outputDir) {
  std::ifstream in(dictionaryPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + dictionaryPath);
  Counts counts;
  std::map<std::string, std::string> corrections, agreeing;  // key -> replacement
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    ++counts.read;
    const std::string source = line.substr(0, tab);
    std::string preferred = line.substr(tab + 1);
    preferred = preferred.substr(0, preferred.find(' '));
    std::string key, replacement;
    if (!Encode(FromUtf8(source), recipe.sourceCodePage, key) ||
        !Encode(FromUtf8(preferred), recipe.targetCodePage, replacement)) {
      ++counts.unencodable;
      continue;
    }
    TranslateDbcs(key.data(), key.size(), recipe.direction);
    auto& into = key == replacement ? agreeing : corrections;
    auto [at, added] = into.emplace(key, replacement);
    // Two sources that meet the same key: the first in OpenCC's order stays.
    if (!added && at->second != replacement) ++counts.conflicting;
  }

  std::map<std::string, std::string> written = corrections;
  counts.corrections = corrections.size();
  for (const auto& [key, replacement] : agreeing) {
    if (corrections.count(key) != 0) continue;
    // Any correction that begins this phrase.
    bool shadowed = false;
    for (size_t n = 1; n < key.size() && !shadowed; ++n) {
      shadowed = corrections.count(key.substr(0, n)) != 0;
    }
    if (!shadowed) continue;
    written.emplace(key, replacement);
    ++counts.kept;
  }
  std::string lines;
  for (const auto& [key, replacement] : written) {
    lines += Field(key) + " " + Field(replacement) + "\r\n";
  }

  std::ofstream out(outputDir + "/" + recipe.output, std::ios::binary | std::ios::trunc);
  out << "; Wenkit phrase set: " << recipe.title << " corrections\r\n"
      << "; generated from OpenCC " << recipe.dictionary << ".txt\r\n"
      << lines;
  if (!out) throw std::runtime_error(std::string("cannot write ") + recipe.output);
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_phrase_data STPhrases.txt TSPhrases.txt OUTPUT_DIR\n";
    return 2;
  }
  try {
    LoadCodeTables();
    const SetRecipe recipes[] = {
        {"STPhrases", "Big5 (traditional)", 936, GbkToBig5, 950, "b5fix.dat"},
        {"TSPhrases", "GBK (simplified)", 950, Big5ToGbk, 936, "gbfix.dat"},
    };
    for (int i = 0; i < 2; ++i) {
      const Counts c = Generate(recipes[i], argv[1 + i], argv[3]);
      std::cout << recipes[i].output << ": " << c.read << " phrases read, " << c.unencodable
                << " not encodable, " << c.corrections << " corrections, " << c.kept
                << " kept as they are, " << c.conflicting << " conflicting keys dropped\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "gen_phrase_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
