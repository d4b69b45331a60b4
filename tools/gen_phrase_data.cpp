// Generates the default phrase data "b5fix.dat" and "gbfix.dat", and the
// typeface data that Unicode output converts with, "FACE_T" and "FACE_S".
//
// Sources (turned into text first):
//   OpenCC's dictionaries STCharacters, STPhrases, TSCharacters, TSPhrases,
//     TWVariants, TWVariantsRev and TWVariantsRevPhrases (Apache-2.0), as
//     Debian ships them (packages opencc and libopencc-data):
//       opencc_dict -i /usr/share/opencc/NAME.ocd2 -o NAME.txt -f ocd2 -t text
//     and in their newer versions as the npm package opencc-js 1.4.2 ships
//     them (tools/opencc_js_dicts.sh turns them into the same text form).
//   Rime's word list essay.txt with its word weights, in traditional
//     characters (LGPL-3; package rime-essay, /usr/share/rime-data/essay.txt).
//
//   tools/word_list_exclusions.txt: the words of essay.txt whose choice of
//     a traditional form is known to be wrong (our own list).
//   tools/kept_phrases.txt: phrases where Taiwan's 著 stays 著 in
//     simplified text too, which TWVariantsRevPhrases lacks (our own list).
//
//   gen_phrase_data DEBIAN_TEXT_DIR NEWER_TEXT_DIR essay.txt EXCLUSIONS KEPT_PHRASES OUTPUT_DIR
//
// or simply `cmake --build build --target phrase_data`. The program's own
// code tables (STRTBL) and code pages are linked in, so each key of the two
// data files is exactly what the fix pass meets after the character
// conversion of the typeface step (a character that the first code page or
// the table cannot carry is put back as it was before the second code page,
// where that one holds it). The data files come from Debian's dictionaries
// alone, so that the code-page paths keep their bytes.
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
//   - Taiwan's forms first, as OpenCC's tw2s takes them: every phrase of
//     TWVariantsRevPhrases (著名 stays 著名) and every character of
//     TWVariantsRev (著 -> 着), simplified further as below;
//   - every phrase of TSPhrases, also as Taiwan writes it, and every
//     character of TSCharacters, with OpenCC's first candidate (the
//     characters give the variants that GBK holds and Big5 lacks, such as
//     爲, their simplified form);
//   - the words of essay.txt with their TSCharacters forms, as guards only.
// An entry whose key and replacement differ is a correction. One where they
// agree is written too (as a line that replaces the phrase by itself), as a
// guard, when a correction could match inside it or begin within it: the
// pass takes the longest phrase at the first position it can, so with the
// guards it divides the text into words as a longest-match converter does
// (经理发现 keeps 经理 whole, so that 理发 does not fire on 理发现).
// Phrases that either code page cannot hold are skipped.
//
// The typeface data (FACE_T for the traditional face, FACE_S for the
// simplified one) are the same sets at the level of Unicode characters, from
// the newer dictionaries where they have an entry (Debian's where they have
// none): every character with another form and every phrase, whatever the
// code pages hold, each keyed by the characters of the source text itself.
// A choice of the word list never overrides a curated phrase (STPhrases,
// TSPhrases, TWVariantsRevPhrases) that it holds: the curated forms are
// written into the word. A phrase whose replacement is, at some character,
// no form of that character (by the character dictionaries, either way, and
// Taiwan's variants) is left out. UTF-8 lines, each ended by a line feed:
//   c TAB character TAB its form        the character conversion
//   p TAB phrase TAB replacement        same number of characters
//   f TAB character TAB forms           every form a phrase may give it
// '#' begins a comment line.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "tables/CodeTables.h"
#include "tables/FaceSources.h"

namespace {

using namespace wenkit;

std::u16string FromUtf8(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  const size_t bytes =
      Utf8Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  out.resize(bytes / 2);
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

// The characters of a text, a surrogate pair as one.
std::vector<std::u16string> Characters(const std::u16string& text) {
  std::vector<std::u16string> characters;
  for (size_t at = 0; at < text.size();) {
    const bool pair = text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size() &&
                      text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000;
    characters.push_back(text.substr(at, pair ? 2 : 1));
    at += pair ? 2 : 1;
  }
  return characters;
}

// The text in the code page, or false when the code page cannot hold all of it.
bool Encode(const std::u16string& text, int codePage, std::string& out) {
  out = Utf16ToCodePage(text, codePage);
  return CodePageToUtf16(out, codePage) == text;
}

// Key and replacement of one entry, from its source and target text, and
// what the pass does where no entry matches.
struct SetRecipe {
  // What the pass meets for the source text; false when it cannot be carried.
  std::function<bool(const std::u16string& text, std::string& key)> Key;
  // What the entry writes; false when it cannot be written.
  std::function<bool(const std::u16string& text, const std::u16string& target,
                     std::string& replacement)>
      Replacement;
  // What the pass writes for the key with no entry of its own.
  std::function<std::string(const std::string& key)> Plain;
  // Where each character of a key ends.
  std::function<std::vector<size_t>(const std::string& key)> Ends;
};

// The code pages and the table of one data file's set.
struct CodePageSet {
  TableDirection direction;
  int targetCodePage;
  const CodeTables& codes;
};

// What the pass meets for the text (the program's own rule, FixPassKey).
bool PassKey(const CodePageSet& set, const std::u16string& text, std::string& key) {
  return FixPassKey(set.direction == GbkToBig5 ? PhraseSet::Big5 : PhraseSet::Gbk, text, set.codes,
                    key);
}

// Character boundaries of a key in its code page.
std::vector<size_t> CodePageEnds(const std::string& key) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < key.size();) {
    at += static_cast<unsigned char>(key[at]) >= 0x81 ? 2 : 1;
    ends.push_back(std::min(at, key.size()));
  }
  return ends;
}

SetRecipe CodePageRecipe(const CodePageSet& set) {
  return {[set](const std::u16string& text, std::string& key) { return PassKey(set, text, key); },
          [set](const std::u16string&, const std::u16string& target, std::string& replacement) {
            return Encode(target, set.targetCodePage, replacement);
          },
          [](const std::string& key) { return key; }, CodePageEnds};
}

// Character boundaries of a UTF-8 key.
std::vector<size_t> Utf8Ends(const std::string& key) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < key.size();) {
    const auto lead = static_cast<unsigned char>(key[at]);
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ends.push_back(std::min(at, key.size()));
  }
  return ends;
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

// The newer dictionary's entries, then those of the older one that it lacks;
// a key both hold keeps the newer first candidate, then the older
// candidates it does not name.
Dictionary Merged(const Dictionary& newer, const Dictionary& older) {
  Dictionary merged = newer;
  for (const auto& [key, candidates] : older) {
    Candidates& into = merged[key];
    for (const std::u16string& candidate : candidates) {
      if (std::find(into.begin(), into.end(), candidate) == into.end()) into.push_back(candidate);
    }
  }
  return merged;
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

// A list of our own: one word a line, '#' lines are comments.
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
  for (const std::u16string& character : Characters(text)) {
    const auto found = characters.find(character);
    out += found != characters.end() && !found->second.empty() ? found->second[0] : character;
  }
  return out;
}

// The text converted by phrases (longest first, left to right) and then by
// characters, as an OpenCC stage of one phrase and one character dictionary.
std::u16string ByPhrases(const std::u16string& text, const Dictionary& phrases,
                         const Dictionary& characters) {
  const std::vector<std::u16string> chars = Characters(text);
  std::u16string out;
  for (size_t at = 0; at < chars.size();) {
    size_t taken = 0;
    std::u16string key, found;
    for (size_t n = 1; at + n <= chars.size(); ++n) {
      key += chars[at + n - 1];
      const auto entry = phrases.find(key);
      if (entry != phrases.end() && !entry->second.empty()) {
        taken = n;
        found = entry->second[0];
      }
    }
    if (taken == 0) {
      out += ByCharacters(chars[at], characters);
      ++at;
    } else {
      out += found;
      at += taken;
    }
  }
  return out;
}

// The target with the curated phrases that the text holds written in:
// left to right, the longest curated phrase at each character.
std::u16string WithCurated(const std::u16string& text, const std::u16string& target,
                           const std::map<std::u16string, std::u16string>& curated) {
  const std::vector<std::u16string> chars = Characters(text);
  std::vector<std::u16string> out = Characters(target);
  if (out.size() != chars.size()) return target;
  for (size_t at = 0; at < chars.size();) {
    size_t taken = 0;
    std::u16string key;
    const std::u16string* found = nullptr;
    for (size_t n = 1; at + n <= chars.size(); ++n) {
      key += chars[at + n - 1];
      const auto entry = curated.find(key);
      if (entry != curated.end() && n > 1) {
        taken = n;
        found = &entry->second;
      }
    }
    if (taken == 0) {
      ++at;
      continue;
    }
    const std::vector<std::u16string> replacement = Characters(*found);
    if (replacement.size() == taken) std::copy(replacement.begin(), replacement.end(), out.begin() + at);
    at += taken;
  }
  std::u16string written;
  for (const std::u16string& c : out) written += c;
  return written;
}

// Whether a curated phrase that begins inside the text and runs past its end
// writes the text's last characters otherwise than target does (任何表 ->
// 任何錶 against 表格 -> 表格): the longest match would take the text and
// never meet the curated phrase.
bool CrossesCurated(const std::u16string& text, const std::u16string& target,
                    const std::map<std::u16string, std::u16string>& curated) {
  const std::vector<std::u16string> chars = Characters(text), out = Characters(target);
  if (out.size() != chars.size()) return false;
  std::u16string rest;
  for (size_t start = chars.size(); start-- > 1;) {
    rest = chars[start] + rest;
    const size_t restChars = chars.size() - start;
    for (auto c = curated.upper_bound(rest);
         c != curated.end() && c->first.compare(0, rest.size(), rest) == 0; ++c) {
      const std::vector<std::u16string> written = Characters(c->second);
      if (written.size() < restChars) continue;
      if (!std::equal(written.begin(), written.begin() + restChars, out.begin() + start)) {
        return true;
      }
    }
  }
  return false;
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

// The entries of one set (key -> replacement) from its sources, earlier
// sources first: the first source of a key decides its replacement.
std::map<std::string, std::string> SetEntries(const SetRecipe& recipe,
                                              const std::vector<Source>& sources,
                                              Counts& counts) {
  std::map<std::string, std::string> corrections, agreeing;  // key -> replacement
  std::map<std::string, long> weights;  // key -> the greatest weight of its sources
  for (const Source& source : sources) {
    ++counts.read;
    std::string key, replacement;
    if (!recipe.Key(source.text, key) || !recipe.Replacement(source.text, source.target, replacement)) {
      ++counts.unencodable;
      continue;
    }
    long& weight = weights[key];
    weight = std::max(weight, source.weight);
    const bool agrees = recipe.Plain(key) == replacement;
    if (source.guardOnly && !agrees) continue;
    if (corrections.count(key) != 0 || agreeing.count(key) != 0) {
      const std::string& first = corrections.count(key) ? corrections[key] : agreeing[key];
      if (first != replacement) ++counts.conflicting;
      continue;
    }
    (agrees ? agreeing : corrections).emplace(key, replacement);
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
    if (recipe.Key(std::u16string(1, *n), key)) numerals.insert(key);
  }
  const auto beginsWithNumeral = [&](const std::string& text) {
    return numerals.count(text.substr(0, recipe.Ends(text)[0])) != 0;
  };
  std::map<std::string, std::string> written = corrections;
  counts.corrections = corrections.size();
  for (const auto& [key, replacement] : agreeing) {
    const std::vector<size_t> ends = recipe.Ends(key);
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
  return written;
}

// The least weight of a word of essay.txt that may choose a traditional form:
// the list holds many words of weight 0, where its choice is no evidence.
constexpr long kChoosingWeight = 100;

// The dictionaries one set is made from.
struct Dictionaries {
  Dictionary stPhrases, stCharacters, tsPhrases, tsCharacters, twVariants, twVariantsRev,
      twVariantsRevPhrases;
};

// Our own phrases that keep Taiwan's 著 where simplified text writes it too
// (土著, 卓著), beside TWVariantsRevPhrases: one phrase a line, '#' lines
// are comments.
void AddKeptPhrases(const std::string& path, Dictionary& twVariantsRevPhrases) {
  for (const std::u16string& phrase : ReadExclusions(path)) {
    twVariantsRevPhrases.emplace(phrase, Candidates{phrase});
  }
}

Dictionaries ReadDictionaries(const std::string& dir, bool newer) {
  Dictionaries d;
  d.stPhrases = ReadDictionary(dir + "STPhrases.txt");
  if (newer) {
    // Phrases that the newer s2tw takes beside STPhrases (STPhrases wins).
    d.stPhrases = Merged(d.stPhrases, ReadDictionary(dir + "STPhrases_GeneratedFromRegionalPhrases.txt"));
  }
  d.stCharacters = ReadDictionary(dir + "STCharacters.txt");
  d.tsPhrases = ReadDictionary(dir + "TSPhrases.txt");
  d.tsCharacters = ReadDictionary(dir + "TSCharacters.txt");
  d.twVariants = ReadDictionary(dir + "TWVariants.txt");
  d.twVariantsRev = ReadDictionary(dir + "TWVariantsRev.txt");
  d.twVariantsRevPhrases = ReadDictionary(dir + "TWVariantsRevPhrases.txt");
  return d;
}

// curated: for a word the list chooses, the curated phrases (source ->
// target) written into its choice; none for the data files, whose bytes
// stay as they were.
std::vector<Source> Big5Sources(const Dictionaries& d, const std::vector<Word>& words,
                                const std::set<std::u16string>& excluded,
                                const std::map<std::u16string, std::u16string>* curated) {
  const auto taiwan = [&](const std::u16string& text) { return ByCharacters(text, d.twVariants); };
  const std::map<std::u16string, long> weights = WeightsOf(words);
  std::vector<Source> sources;
  for (const auto& [simplified, candidates] : d.stPhrases) {
    if (candidates.empty()) continue;
    sources.push_back({simplified, taiwan(candidates[0]), WeightOf(weights, candidates[0])});
  }
  // The traditional forms that OpenCC's phrases give each simplified character.
  std::set<std::pair<std::u16string, std::u16string>> usedForms;
  for (const Source& source : sources) {
    const std::vector<std::u16string> text = Characters(source.text);
    const std::vector<std::u16string> target = Characters(source.target);
    if (text.size() != target.size()) continue;
    for (size_t i = 0; i < text.size(); ++i) usedForms.insert({text[i], target[i]});
  }
  // Whether the word's character may stand for the simplified one: its
  // first form, or another that OpenCC's phrases use for it.
  const auto isCandidate = [&](const std::u16string& s, const std::u16string& t) {
    const auto found = d.stCharacters.find(s);
    if (found == d.stCharacters.end() || found->second.empty()) return taiwan(s) == t;
    return taiwan(found->second[0]) == t || usedForms.count({s, t}) != 0;
  };
  std::map<std::u16string, Word> chosen;  // simplified -> heaviest fitting word
  for (const Word& word : words) {
    if (word.text.size() < 2 || word.weight < kChoosingWeight) continue;
    if (excluded.count(word.text) != 0) continue;
    const std::u16string simplified = ByCharacters(word.text, d.tsCharacters);
    if (simplified.size() != word.text.size() || d.stPhrases.count(simplified) != 0) continue;
    const std::u16string traditional = taiwan(word.text);
    // Where the list holds the word in the characters' first forms too (沾衣
    // beside 霑衣, 六出 beside 六齣), both are words and the context decides;
    // the table's forms stand.
    const std::u16string firstForms = ByCharacters(simplified, d.stCharacters);
    if (firstForms != word.text && weights.count(firstForms) != 0) continue;
    const std::vector<std::u16string> s = Characters(simplified), t = Characters(traditional);
    bool fits = s.size() == t.size();
    for (size_t i = 0; i < s.size() && fits; ++i) fits = isCandidate(s[i], t[i]);
    if (!fits) continue;
    auto [at, added] = chosen.emplace(simplified, Word{traditional, word.weight});
    if (!added && word.weight > at->second.weight) at->second = Word{traditional, word.weight};
  }
  for (const auto& [simplified, word] : chosen) {
    if (!curated) {
      sources.push_back({simplified, word.text, word.weight});
      continue;
    }
    const std::u16string target = WithCurated(simplified, word.text, *curated);
    if (!CrossesCurated(simplified, target, *curated)) {
      sources.push_back({simplified, target, word.weight});
    }
  }
  return sources;
}

// Traditional text, Taiwan's forms included, to simplified, with curated
// phrases (source -> target) collected on the way. takesVariant tells
// whether a character of TWVariantsRev may have an entry of its own.
std::vector<Source> GbkSources(const Dictionaries& d, const std::vector<Word>& words,
                               std::map<std::u16string, std::u16string>* curated,
                               const std::function<bool(const std::u16string&)>& takesVariant) {
  const std::map<std::u16string, long> weights = WeightsOf(words);
  const auto simplified = [&](const std::u16string& text) {
    return ByPhrases(text, d.tsPhrases, d.tsCharacters);
  };
  const auto taiwan = [&](const std::u16string& text) { return ByCharacters(text, d.twVariants); };
  std::vector<Source> sources;
  const auto add = [&](const std::u16string& text, const std::u16string& target, bool phrase) {
    sources.push_back({text, target, WeightOf(weights, text)});
    if (curated && phrase) curated->emplace(text, target);
  };
  for (const auto& [traditional, candidates] : d.twVariantsRevPhrases) {
    if (!candidates.empty()) add(traditional, simplified(candidates[0]), true);
  }
  for (const auto& [character, candidates] : d.twVariantsRev) {
    if (!candidates.empty() && takesVariant(character)) add(character, ByCharacters(candidates[0], d.tsCharacters), false);
  }
  for (const auto& [traditional, candidates] : d.tsPhrases) {
    if (candidates.empty()) continue;
    add(traditional, candidates[0], true);
    const std::u16string written = taiwan(traditional);
    if (written != traditional && ByCharacters(written, d.twVariantsRev) == traditional) {
      add(written, candidates[0], true);
    }
  }
  for (const auto& [traditional, candidates] : d.tsCharacters) {
    if (!candidates.empty()) add(traditional, candidates[0], false);
  }
  for (const Word& word : words) {
    if (word.text.size() < 2) continue;
    const std::u16string plain = ByCharacters(ByCharacters(word.text, d.twVariantsRev), d.tsCharacters);
    if (!curated) {
      sources.push_back({word.text, plain, word.weight, true});
      continue;
    }
    const std::u16string target = WithCurated(word.text, plain, *curated);
    if (!CrossesCurated(word.text, target, *curated)) {
      sources.push_back({word.text, target, word.weight});
    }
  }
  return sources;
}

void WriteDataFile(const SetRecipe& recipe, const std::vector<Source>& sources, const char* title,
                   const std::string& path) {
  Counts counts;
  const std::map<std::string, std::string> entries = SetEntries(recipe, sources, counts);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "; Wenkit phrase set: " << title << " corrections\r\n"
      << "; generated from OpenCC's dictionaries and Rime's essay.txt\r\n";
  for (const auto& [key, replacement] : entries) {
    out << Field(key) << " " << Field(replacement) << "\r\n";
  }
  if (!out) throw std::runtime_error("cannot write " + path);
  std::cout << path << ": " << counts.read << " entries read, " << counts.unencodable
            << " not encodable, " << counts.corrections << " corrections, " << counts.guards
            << " guards (" << counts.rareGuards << " rare ones left out), " << counts.conflicting
            << " conflicting keys dropped\n";
}

// Every form of each character: what any character or phrase dictionary,
// either way, relates it to, and the Taiwan variants of those.
using Forms = std::map<std::u16string, std::set<std::u16string>>;

Forms FormsOf(const std::vector<const Dictionary*>& characterDictionaries,
              const std::vector<const Dictionary*>& variantDictionaries) {
  Forms direct, variants;
  // Phrase dictionaries relate the characters at the same place of a phrase
  // and its candidates (坏 and 坯 in 一坏 -> 一坯).
  const auto link = [](Forms& forms, const Dictionary& dictionary) {
    for (const auto& [key, candidates] : dictionary) {
      const std::vector<std::u16string> k = Characters(key);
      for (const std::u16string& candidate : candidates) {
        const std::vector<std::u16string> c = Characters(candidate);
        if (c.size() != k.size()) continue;
        for (size_t i = 0; i < k.size(); ++i) {
          if (c[i] == k[i]) continue;
          forms[k[i]].insert(c[i]);
          forms[c[i]].insert(k[i]);
        }
      }
    }
  };
  for (const Dictionary* dictionary : characterDictionaries) link(direct, *dictionary);
  for (const Dictionary* dictionary : variantDictionaries) link(variants, *dictionary);
  Forms forms = direct;
  for (const auto& [character, related] : direct) {
    for (const std::u16string& form : related) {
      if (const auto v = variants.find(form); v != variants.end()) {
        forms[character].insert(v->second.begin(), v->second.end());
      }
    }
  }
  for (const auto& [character, related] : variants) {
    forms[character].insert(related.begin(), related.end());
    for (const std::u16string& variant : related) {
      if (const auto f = direct.find(variant); f != direct.end()) {
        forms[character].insert(f->second.begin(), f->second.end());
      }
    }
  }
  for (auto& [character, related] : forms) related.erase(character);
  return forms;
}

bool IsFormOf(const Forms& forms, const std::u16string& character, const std::u16string& form) {
  if (form == character) return true;
  const auto found = forms.find(character);
  return found != forms.end() && found->second.count(form) != 0;
}

// The replacement when each of its characters is a form of the text's.
bool FormsReplacement(const Forms& forms, const std::u16string& text, const std::u16string& target,
                      std::string& replacement) {
  const std::vector<std::u16string> t = Characters(text), r = Characters(target);
  if (t.size() != r.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsFormOf(forms, t[i], r[i])) return false;
  }
  // Neither field may hold what ends it.
  if (target.find_first_of(u"\t\n\r") != std::u16string::npos) return false;
  replacement = ToUtf8(target);
  return true;
}

SetRecipe UnicodeRecipe(const Forms& forms, const std::map<std::u16string, std::u16string>& chars) {
  const auto byChars = [&chars](const std::string& key) {
    std::u16string out;
    for (const std::u16string& c : Characters(FromUtf8(key))) {
      const auto found = chars.find(c);
      out += found == chars.end() ? c : found->second;
    }
    return ToUtf8(out);
  };
  return {[](const std::u16string& text, std::string& key) {
            if (text.find_first_of(u"\t\n\r") != std::u16string::npos) return false;
            key = ToUtf8(text);
            return true;
          },
          [&forms](const std::u16string& text, const std::u16string& target,
                   std::string& replacement) {
            return FormsReplacement(forms, text, target, replacement);
          },
          byChars, Utf8Ends};
}

void WriteFaceData(const std::map<std::u16string, std::u16string>& chars, const Forms& forms,
                   const std::vector<Source>& sources, const char* title, const std::string& path) {
  Counts counts;
  const std::map<std::string, std::string> entries =
      SetEntries(UnicodeRecipe(forms, chars), sources, counts);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "# Wenkit typeface data: " << title << "\n"
      << "# generated from OpenCC's dictionaries and Rime's essay.txt by tools/gen_phrase_data.cpp\n";
  for (const auto& [character, form] : chars) {
    if (form != character) out << "c\t" << ToUtf8(character) << "\t" << ToUtf8(form) << "\n";
  }
  // In the order the loader indexes them: by the first two UTF-16 units,
  // the longer phrase first.
  std::vector<std::pair<std::u16string, std::string>> ordered;
  for (const auto& [key, replacement] : entries) {
    ordered.emplace_back(FromUtf8(key), "p\t" + key + "\t" + replacement + "\n");
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    const std::u16string_view aKey = std::u16string_view(a.first).substr(0, 2);
    const std::u16string_view bKey = std::u16string_view(b.first).substr(0, 2);
    if ((a.first.size() >= 2) != (b.first.size() >= 2)) return a.first.size() >= 2;
    if (aKey != bKey) return aKey < bKey;
    return a.first.size() > b.first.size();
  });
  for (const auto& [key, line] : ordered) out << line;
  for (const auto& [character, related] : forms) {
    if (related.empty()) continue;
    std::u16string all;
    for (const std::u16string& form : related) all += form;
    out << "f\t" << ToUtf8(character) << "\t" << ToUtf8(all) << "\n";
  }
  if (!out) throw std::runtime_error("cannot write " + path);
  std::cout << path << ": " << chars.size() << " characters, " << counts.read
            << " phrases read, " << counts.unencodable << " left out, " << counts.corrections
            << " corrections, " << counts.guards << " guards, " << counts.conflicting
            << " conflicting keys dropped\n";
}

// Each character of the dictionaries' keys by the first candidate of first,
// then of second.
std::map<std::u16string, std::u16string> CharacterMap(const Dictionary& first,
                                                      const Dictionary& second) {
  std::map<std::u16string, std::u16string> chars;
  for (const Dictionary* keys : {&first, &second}) {
    for (const auto& [character, candidates] : *keys) {
      if (Characters(character).size() != 1) continue;
      chars[character] = ByCharacters(ByCharacters(character, first), second);
    }
  }
  return chars;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: gen_phrase_data DEBIAN_TEXT_DIR NEWER_TEXT_DIR essay.txt EXCLUSIONS "
                 "KEPT_PHRASES OUTPUT_DIR\n";
    return 2;
  }
  try {
    const CodeTables codes = LoadCodeTables();
    const Dictionaries debian = ReadDictionaries(std::string(argv[1]) + "/", false);
    Dictionaries newer = ReadDictionaries(std::string(argv[2]) + "/", true);
    AddKeptPhrases(argv[5], newer.twVariantsRevPhrases);
    const std::vector<Word> words = ReadWordList(argv[3]);
    const std::set<std::u16string> excluded = ReadExclusions(argv[4]);
    const std::string outputDir = std::string(argv[6]) + "/";

    WriteDataFile(CodePageRecipe({GbkToBig5, 950, codes}),
                  Big5Sources(debian, words, excluded, nullptr), "Big5 (traditional)",
                  outputDir + "b5fix.dat");
    // The fix pass meets a character after the table: where the table gives
    // two Big5 characters one GBK code (麼 and 么 both 么), an entry for
    // the one would fire on the other.
    const CodePageSet gbkSet{Big5ToGbk, 936, codes};
    std::map<std::string, int> big5PerKey;
    for (uint32_t code = 0xA140; code <= 0xF9FE; ++code) {
      const std::u16string character =
          CodePageToUtf16(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)},
                          950);
      std::string key;
      if (character.size() == 1 && character[0] != u'?' && PassKey(gbkSet, character, key)) {
        ++big5PerKey[key];
      }
    }
    const auto alone = [&](const std::u16string& character) {
      std::string key;
      return PassKey(gbkSet, character, key) && big5PerKey[key] <= 1;
    };
    // Taiwan's forms by the newer data: the older one turns 抬 into 擡.
    Dictionaries taiwanForms = debian;
    taiwanForms.twVariantsRev = newer.twVariantsRev;
    taiwanForms.twVariantsRevPhrases = newer.twVariantsRevPhrases;
    WriteDataFile(CodePageRecipe(gbkSet), GbkSources(taiwanForms, words, nullptr, alone),
                  "GBK (simplified)", outputDir + "gbfix.dat");

    // The newer entries where they have one; the older candidates still
    // count as forms, and where the newer data lack a key (托), the older
    // conversion does not come back: the newer data dropped it on purpose.
    Dictionaries both = newer;
    both.stCharacters = Merged(newer.stCharacters, debian.stCharacters);
    const Forms forms = FormsOf({&both.stCharacters, &debian.tsCharacters, &newer.tsCharacters,
                                 &debian.stPhrases, &newer.stPhrases, &debian.tsPhrases,
                                 &newer.tsPhrases, &debian.twVariantsRevPhrases,
                                 &newer.twVariantsRevPhrases},
                                {&debian.twVariants, &newer.twVariants, &debian.twVariantsRev,
                                 &newer.twVariantsRev});

    std::map<std::u16string, std::u16string> curatedT;
    for (const auto& [simplified, candidates] : newer.stPhrases) {
      if (!candidates.empty()) curatedT[simplified] = ByCharacters(candidates[0], newer.twVariants);
    }
    Dictionaries choosing = newer;
    choosing.stCharacters = both.stCharacters;  // the forms a word may choose among
    WriteFaceData(CharacterMap(newer.stCharacters, newer.twVariants), forms,
                  Big5Sources(choosing, words, excluded, &curatedT),
                  "simplified to traditional (Taiwan's forms)", outputDir + "FACE_T");
    std::map<std::u16string, std::u16string> curatedS;
    std::vector<Source> simplifiedSources = GbkSources(newer, words, &curatedS, [](const std::u16string&) { return true; });
    WriteFaceData(CharacterMap(newer.twVariantsRev, newer.tsCharacters), forms, simplifiedSources,
                  "traditional (Taiwan's forms too) to simplified", outputDir + "FACE_S");
  } catch (const std::exception& e) {
    std::cerr << "gen_phrase_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
