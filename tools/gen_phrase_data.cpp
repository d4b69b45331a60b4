// Generates the default phrase data "b5fix.dat" and "gbfix.dat".
//
// Sources (all Debian packages, turned into text first):
//   OpenCC's dictionaries STCharacters, STPhrases, TSCharacters, TSPhrases and
//     TWVariants (Apache-2.0; packages opencc and libopencc-data):
//       opencc_dict -i /usr/share/opencc/NAME.ocd2 -o NAME.txt -f ocd2 -t text
//   Rime's word list essay.txt with its word weights, in traditional
//     characters (LGPL-3; package rime-essay, /usr/share/rime-data/essay.txt).
//
//   tools/word_list_exclusions.txt: the words of essay.txt whose choice of
//     a traditional form is known to be wrong (our own list).
//
//   gen_phrase_data OPENCC_TEXT_DIR essay.txt EXCLUSIONS OUTPUT_DIR
//
// or simply `cmake --build build --target phrase_data`. The program's own
// code tables (STRTBL) and code pages are linked in, so each key is exactly
// what the fix pass meets after the character conversion of the typeface
// step (a character that the first code page or the table cannot carry is
// put back as it was before the second code page, where that one holds it).
//
// Big5 set, for simplified text turned traditional, in Taiwan's standard
// forms (every replacement goes through TWVariants, as OpenCC's s2tw does):
//   - every phrase of STPhrases, with OpenCC's first candidate;
//   - every word of essay.txt whose simplified form (TSCharacters, character
//     by character) STPhrases lacks: of the words with one simplified form,
//     the one of the greatest weight (at least kChoosingWeight), provided
//     that each of its characters is the first STCharacters form of its
//     simplified character or one that STPhrases uses for it (so the word
//     list picks among OpenCC's forms, never adds one), that the list does
//     not hold in the characters' first forms as well, and that the
//     exclusion list does not name.
// GBK set, for traditional text turned simplified:
//   - every phrase of TSPhrases and every character of TSCharacters, with
//     OpenCC's first candidate (the characters give the variants that GBK
//     holds and Big5 lacks, such as 爲, their simplified form);
//   - the words of essay.txt with their TSCharacters forms, as guards only.
// An entry whose key and replacement differ is a correction. One where they
// agree is written too (as a line that replaces the phrase by itself), as a
// guard, when a correction could match inside it or begin within it: the
// pass takes the longest phrase at the first position it can, so with the
// guards it divides the text into words as a longest-match converter does
// (经理发现 keeps 经理 whole, so that 理发 does not fire on 理发现).
// Phrases that either code page cannot hold are skipped.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "tables/CodeTables.h"

namespace {

using namespace wenkit;

constexpr char16_t kWhiteSquare = u'\x25A1';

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

// Key and replacement of one entry, from its source and target text.
struct SetRecipe {
  const char* title;
  int sourceCodePage;
  TableDirection direction;
  int targetCodePage;
  const char* output;
  const CodeTables& codes;
};

// What the pass meets for the text: the text in the first code page, turned
// by the table. For the GBK set, a character that Big5 or the table cannot
// carry is put back as the simplified typeface step does, in code page 936.
// False when a character cannot be carried at all.
bool PassKey(const SetRecipe& recipe, const std::u16string& text, std::string& key) {
  key.clear();
  for (const char16_t unit : text) {
    std::string bytes;
    if (Encode(std::u16string(1, unit), recipe.sourceCodePage, bytes)) {
      TranslateDbcs(bytes.data(), bytes.size(), recipe.direction, recipe.codes);
      const std::u16string back = CodePageToUtf16(bytes, recipe.targetCodePage);
      const bool gap = back == std::u16string(1, kWhiteSquare) && unit != kWhiteSquare;
      if (!gap || recipe.direction == GbkToBig5) {
        key += bytes;
        continue;
      }
    } else if (recipe.direction == GbkToBig5) {
      return false;
    }
    if (!Encode(std::u16string(1, unit), recipe.targetCodePage, bytes)) return false;
    key += bytes;
  }
  return true;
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

using Candidates = std::vector<std::u16string>;
// An OpenCC text dictionary: key, tab, candidates separated by blanks.
using Dictionary = std::map<std::u16string, Candidates>;

Dictionary ReadDictionary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  Dictionary dictionary;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Candidates& candidates = dictionary[FromUtf8(line.substr(0, tab))];
    for (size_t at = tab + 1; at <= line.size();) {
      const size_t end = std::min(line.find(' ', at), line.size());
      if (end > at) candidates.push_back(FromUtf8(line.substr(at, end - at)));
      at = end + 1;
    }
  }
  return dictionary;
}

struct Word {
  std::u16string text;
  long weight;
};

// essay.txt: word, tab, weight.
std::vector<Word> ReadWordList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Word> words;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    words.push_back({FromUtf8(line.substr(0, tab)), std::stol(line.substr(tab + 1))});
  }
  return words;
}

// The exclusion list: one word a line, '#' lines are comments.
std::set<std::u16string> ReadExclusions(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::set<std::u16string> words;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') words.insert(FromUtf8(line));
  }
  return words;
}

// The weight of each word of the list, by its text.
std::map<std::u16string, long> WeightsOf(const std::vector<Word>& words) {
  std::map<std::u16string, long> weights;
  for (const Word& word : words) {
    long& weight = weights[word.text];
    weight = std::max(weight, word.weight);
  }
  return weights;
}

long WeightOf(const std::map<std::u16string, long>& weights, const std::u16string& text) {
  const auto found = weights.find(text);
  return found == weights.end() ? 0 : found->second;
}

// Each character by its dictionary's first candidate, or itself.
std::u16string ByCharacters(const std::u16string& text, const Dictionary& characters) {
  std::u16string out;
  for (const char16_t unit : text) {
    const auto found = characters.find(std::u16string(1, unit));
    out += found != characters.end() && !found->second.empty() ? found->second[0]
                                                               : std::u16string(1, unit);
  }
  return out;
}

struct Source {
  std::u16string text;
  std::u16string target;
  long weight = 0;         // the word's weight in essay.txt, 0 when it has none
  bool guardOnly = false;  // written only where it agrees with the table
};

struct Counts {
  size_t read = 0, unencodable = 0, corrections = 0, guards = 0, rareGuards = 0, conflicting = 0;
};

// A guard against a correction that begins inside a word and runs past its
// end (经理 against 理发) matters only where the word is followed by the
// rest of the correction; every common word ends where some correction
// begins, and guarding all of them would make most characters of a text
// begin an entry, which the pass cannot skip quickly. Such a guard is
// written when both the word and the commonest word that can follow it so
// have at least this weight in essay.txt.
constexpr long kRunningPastWeight = 1000;
// A numeral binds to the measure word after it (三千里 is 三 + 千里, not
// 三千 + 里), so a word is not guarded against a correction that begins
// at a numeral.
constexpr char16_t kNumerals[] = u"〇一二三四五六七八九十百千万两几数";

// Character boundaries of a key in its code page.
std::vector<size_t> CharacterEnds(const std::string& key) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < key.size();) {
    at += static_cast<unsigned char>(key[at]) >= 0x81 ? 2 : 1;
    ends.push_back(std::min(at, key.size()));
  }
  return ends;
}

// The lines of one set from its sources, earlier sources first: the first
// source of a key decides its replacement.
std::string SetLines(const SetRecipe& recipe, const std::vector<Source>& sources, Counts& counts) {
  std::map<std::string, std::string> corrections, agreeing;  // key -> replacement
  std::map<std::string, long> weights;  // key -> the greatest weight of its sources
  for (const Source& source : sources) {
    ++counts.read;
    std::string key, replacement;
    if (!PassKey(recipe, source.text, key) ||
        !Encode(source.target, recipe.targetCodePage, replacement)) {
      ++counts.unencodable;
      continue;
    }
    long& weight = weights[key];
    weight = std::max(weight, source.weight);
    if (source.guardOnly && key != replacement) continue;
    if (corrections.count(key) != 0 || agreeing.count(key) != 0) {
      const std::string& first = corrections.count(key) ? corrections[key] : agreeing[key];
      if (first != replacement) ++counts.conflicting;
      continue;
    }
    (key == replacement ? agreeing : corrections).emplace(key, replacement);
  }

  // The greatest weight of a key that begins with text.
  std::map<std::string, long> followers;
  const auto followerWeight = [&](const std::string& text) {
    auto [memo, added] = followers.emplace(text, 0);
    if (added) {
      for (auto at = weights.lower_bound(text);
           at != weights.end() && at->first.compare(0, text.size(), text) == 0; ++at) {
        memo->second = std::max(memo->second, at->second);
      }
    }
    return memo->second;
  };
  std::set<std::string> numerals;
  for (const char16_t* n = kNumerals; *n != 0; ++n) {
    std::string key;
    if (PassKey(recipe, std::u16string(1, *n), key)) numerals.insert(key);
  }
  const auto beginsWithNumeral = [&](const std::string& text) {
    return numerals.count(text.substr(0, static_cast<unsigned char>(text[0]) >= 0x81 ? 2 : 1)) != 0;
  };
  std::map<std::string, std::string> written = corrections;
  counts.corrections = corrections.size();
  for (const auto& [key, replacement] : agreeing) {
    const std::vector<size_t> ends = CharacterEnds(key);
    if (ends.size() < 2) continue;
    // A correction inside the key (or a proper beginning of it) always
    // needs the guard; one that begins at a later character and runs past
    // the key's end needs it where a common word can follow.
    bool inside = false;
    long following = 0;
    for (size_t start = 0; start < ends.size() && !inside; ++start) {
      const size_t from = start == 0 ? 0 : ends[start - 1];
      const size_t lastEnd = start == 0 ? ends.size() - 1 : ends.size();
      for (size_t e = start; e < lastEnd && !inside; ++e) {
        inside = corrections.count(key.substr(from, ends[e] - from)) != 0;
      }
      if (start == 0) continue;
      const std::string rest = key.substr(from);
      if (beginsWithNumeral(rest)) continue;
      for (auto c = corrections.upper_bound(rest);
           c != corrections.end() && c->first.compare(0, rest.size(), rest) == 0; ++c) {
        following = std::max(following, followerWeight(c->first.substr(rest.size())));
      }
    }
    if (!inside && std::min(weights[key], following) < kRunningPastWeight) {
      if (following > 0) ++counts.rareGuards;
      continue;
    }
    written.emplace(key, replacement);
    ++counts.guards;
  }
  std::string lines;
  for (const auto& [key, replacement] : written) {
    lines += Field(key) + " " + Field(replacement) + "\r\n";
  }
  return lines;
}

// The least weight of a word of essay.txt that may choose a traditional form:
// the list holds many words of weight 0, where its choice is no evidence.
constexpr long kChoosingWeight = 100;

std::vector<Source> Big5Sources(const Dictionary& stPhrases, const Dictionary& stCharacters,
                                const Dictionary& tsCharacters, const Dictionary& twVariants,
                                const std::vector<Word>& words,
                                const std::set<std::u16string>& excluded) {
  const auto taiwan = [&](const std::u16string& text) { return ByCharacters(text, twVariants); };
  const std::map<std::u16string, long> weights = WeightsOf(words);
  std::vector<Source> sources;
  for (const auto& [simplified, candidates] : stPhrases) {
    if (candidates.empty()) continue;
    sources.push_back({simplified, taiwan(candidates[0]), WeightOf(weights, candidates[0])});
  }
  // The traditional forms that OpenCC's phrases give each simplified character.
  std::set<std::u16string> usedForms;  // simplified and traditional character
  for (const Source& source : sources) {
    if (source.text.size() != source.target.size()) continue;
    for (size_t i = 0; i < source.text.size(); ++i) {
      usedForms.insert({source.text[i], source.target[i]});
    }
  }
  // Whether the word's character may stand for the simplified one: its
  // first form, or another that OpenCC's phrases use for it.
  const auto isCandidate = [&](char16_t simplified, char16_t traditional) {
    const std::u16string s(1, simplified), t(1, traditional);
    const auto found = stCharacters.find(s);
    if (found == stCharacters.end() || found->second.empty()) return taiwan(s) == t;
    return taiwan(found->second[0]) == t || usedForms.count({simplified, traditional}) != 0;
  };
  std::map<std::u16string, Word> chosen;  // simplified -> heaviest fitting word
  for (const Word& word : words) {
    if (word.text.size() < 2 || word.weight < kChoosingWeight) continue;
    if (excluded.count(word.text) != 0) continue;
    const std::u16string simplified = ByCharacters(word.text, tsCharacters);
    if (simplified.size() != word.text.size() || stPhrases.count(simplified) != 0) continue;
    const std::u16string traditional = taiwan(word.text);
    // Where the list holds the word in the characters' first forms too (沾衣
    // beside 霑衣, 六出 beside 六齣), both are words and the context decides;
    // the table's forms stand.
    const std::u16string firstForms = ByCharacters(simplified, stCharacters);
    if (firstForms != word.text && weights.count(firstForms) != 0) continue;
    bool fits = true;
    for (size_t i = 0; i < simplified.size() && fits; ++i) {
      fits = isCandidate(simplified[i], traditional[i]);
    }
    if (!fits) continue;
    auto [at, added] = chosen.emplace(simplified, Word{traditional, word.weight});
    if (!added && word.weight > at->second.weight) at->second = Word{traditional, word.weight};
  }
  for (const auto& [simplified, word] : chosen) {
    sources.push_back({simplified, word.text, word.weight});
  }
  return sources;
}

std::vector<Source> GbkSources(const Dictionary& tsPhrases, const Dictionary& tsCharacters,
                               const std::vector<Word>& words) {
  const std::map<std::u16string, long> weights = WeightsOf(words);
  std::vector<Source> sources;
  for (const Dictionary* dictionary : {&tsPhrases, &tsCharacters}) {
    for (const auto& [traditional, candidates] : *dictionary) {
      if (candidates.empty()) continue;
      sources.push_back({traditional, candidates[0], WeightOf(weights, traditional)});
    }
  }
  for (const Word& word : words) {
    if (word.text.size() >= 2) {
      sources.push_back({word.text, ByCharacters(word.text, tsCharacters), word.weight, true});
    }
  }
  return sources;
}

void WriteSet(const SetRecipe& recipe, const std::vector<Source>& sources,
              const std::string& outputDir) {
  Counts counts;
  const std::string lines = SetLines(recipe, sources, counts);
  std::ofstream out(outputDir + "/" + recipe.output, std::ios::binary | std::ios::trunc);
  out << "; Wenkit phrase set: " << recipe.title << " corrections\r\n"
      << "; generated from OpenCC's dictionaries and Rime's essay.txt\r\n"
      << lines;
  if (!out) throw std::runtime_error(std::string("cannot write ") + recipe.output);
  std::cout << recipe.output << ": " << counts.read << " entries read, " << counts.unencodable
            << " not encodable, " << counts.corrections << " corrections, " << counts.guards
            << " guards (" << counts.rareGuards << " rare ones left out), " << counts.conflicting
            << " conflicting keys dropped\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: gen_phrase_data OPENCC_TEXT_DIR essay.txt EXCLUSIONS OUTPUT_DIR\n";
    return 2;
  }
  try {
    const CodeTables codes = LoadCodeTables();
    const std::string dir = std::string(argv[1]) + "/";
    const Dictionary stPhrases = ReadDictionary(dir + "STPhrases.txt");
    const Dictionary stCharacters = ReadDictionary(dir + "STCharacters.txt");
    const Dictionary tsPhrases = ReadDictionary(dir + "TSPhrases.txt");
    const Dictionary tsCharacters = ReadDictionary(dir + "TSCharacters.txt");
    const Dictionary twVariants = ReadDictionary(dir + "TWVariants.txt");
    const std::vector<Word> words = ReadWordList(argv[2]);
    const std::set<std::u16string> excluded = ReadExclusions(argv[3]);
    WriteSet({"Big5 (traditional)", 936, GbkToBig5, 950, "b5fix.dat", codes},
             Big5Sources(stPhrases, stCharacters, tsCharacters, twVariants, words, excluded),
             argv[4]);
    WriteSet({"GBK (simplified)", 950, Big5ToGbk, 936, "gbfix.dat", codes},
             GbkSources(tsPhrases, tsCharacters, words), argv[4]);
  } catch (const std::exception& e) {
    std::cerr << "gen_phrase_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
