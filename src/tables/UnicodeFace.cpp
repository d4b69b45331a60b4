#include "tables/UnicodeFace.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>

#include "encoding/UnicodeCodec.h"

namespace wenkit {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xE000; }

// The characters of UTF-16 text, a surrogate pair as one.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// The fields of a data line: kind, tab, two fields separated by a tab.
bool SplitDataLine(std::string_view line, char& kind, std::string_view& first,
                   std::string_view& second) {
  if (line.size() < 2 || line[1] != '\t') return false;
  kind = line[0];
  const size_t tab = line.find('\t', 2);
  if (tab == std::string_view::npos) return false;
  first = line.substr(2, tab - 2);
  second = line.substr(tab + 1);
  return !first.empty() && !second.empty();
}

// Phrases are short: a few word compares beat a call to memcmp.
bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
  for (; n >= 2; n -= 2, a += 2, b += 2) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x != y) return false;
  }
  return n == 0 || *a == *b;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  const size_t bytes =
      Utf8Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  out.resize(bytes / 2);
  return out;
}

char32_t UnicodeFace::CharacterAt(const char16_t* text, size_t i, size_t n, size_t& length) {
  const char32_t unit = text[i];
  if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
    length = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  length = 1;
  return unit;
}

size_t UnicodeFace::Write(char32_t character, char16_t* out) {
  if (character < 0x10000) {
    out[0] = static_cast<char16_t>(character);
    return 1;
  }
  out[0] = static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
  return 2;
}

void UnicodeFace::Index::Build(std::vector<FacePhrase> phrases) {
  // By first two units, longest first; phrases of one unit come apart.
  std::sort(phrases.begin(), phrases.end(), [](const FacePhrase& a, const FacePhrase& b) {
    const bool aLong = a.Phrase.size() >= 2, bLong = b.Phrase.size() >= 2;
    if (aLong != bLong) return aLong;
    const std::u16string_view aKey = std::u16string_view(a.Phrase).substr(0, 2);
    const std::u16string_view bKey = std::u16string_view(b.Phrase).substr(0, 2);
    if (aKey != bKey) return aKey < bKey;
    return a.Phrase.size() > b.Phrase.size();
  });
  filter_.assign(size_t{1} << kFilterBits, 0);
  size_t groups = 0;
  for (size_t k = 0; k < phrases.size(); ++k) {
    const std::u16string& phrase = phrases[k].Phrase;
    if (phrase.size() >= 2 &&
        (k == 0 || phrases[k - 1].Phrase.compare(0, 2, phrase, 0, 2) != 0)) {
      ++groups;
    }
  }
  const size_t cells = std::bit_ceil(std::max<size_t>(16, groups + groups / 2));
  cellShift_ = 64 - std::countr_zero(cells);
  cells_.assign(cells, Cell{});
  Cell* cell = nullptr;  // the group's, as its phrases come
  for (const FacePhrase& p : phrases) {
    if (p.Phrase.empty()) continue;
    if (p.Phrase.size() > UINT16_MAX || p.Replacement.size() > UINT16_MAX) {
      throw std::length_error("phrase too long");
    }
    ++phraseCount_;
    longest_ = std::max(longest_, p.Phrase.size());
    firstUnits_.push_back(p.Phrase[0]);
    const Entry entry{static_cast<uint32_t>(units_.size()), static_cast<uint16_t>(p.Phrase.size()),
                      static_cast<uint16_t>(p.Replacement.size())};
    if (p.Phrase.size() == 1) {
      singles_.emplace_back(p.Phrase[0], static_cast<uint32_t>(entries_.size()));
      entries_.push_back(entry);
      units_ += p.Phrase;
      units_ += p.Replacement;
      continue;
    }
    const uint32_t key = uint32_t{p.Phrase[0]} | uint32_t{p.Phrase[1]} << 16;
    if (cell == nullptr || cell->Key != key) {
      const uint64_t hash = uint64_t{key} * 0x9E3779B97F4A7C15ull;
      filter_[hash >> (64 - kFilterBits)] |= Bits(hash);
      size_t at = CellOf(key);
      while (cells_[at].Used != 0) at = (at + 1) & (cells - 1);
      cell = &cells_[at];
      *cell = Cell{key, static_cast<uint32_t>(entries_.size()), 0, 1, {}};
    }
    // The phrase of the two units alone comes last in its group.
    if (p.Phrase.size() == 2 && p.Replacement.size() == 2) {
      cell->Used = 2;
      cell->Pair[0] = p.Replacement[0];
      cell->Pair[1] = p.Replacement[1];
      continue;
    }
    if (cell->Count == UINT16_MAX) throw std::length_error("too many phrases of one beginning");
    entries_.push_back(entry);
    units_ += p.Phrase;
    units_ += p.Replacement;
    ++cell->Count;
  }
  std::sort(firstUnits_.begin(), firstUnits_.end());
  firstUnits_.erase(std::unique(firstUnits_.begin(), firstUnits_.end()), firstUnits_.end());
}

const UnicodeFace::Cell* UnicodeFace::Index::CellFor(uint32_t key) const {
  const size_t mask = cells_.size() - 1;
  for (size_t at = CellOf(key);; at = (at + 1) & mask) {
    const Cell& c = cells_[at];
    if (c.Used == 0) return nullptr;
    if (c.Key == key) return &c;
  }
}

const UnicodeFace::Entry* UnicodeFace::Index::Single(char16_t unit) const {
  const auto found = std::lower_bound(
      singles_.begin(), singles_.end(), unit,
      [](const std::pair<char16_t, uint32_t>& s, char16_t u) { return s.first < u; });
  return found != singles_.end() && found->first == unit ? &entries_[found->second] : nullptr;
}

size_t UnicodeFace::ExpansionOf(const Index& index) {
  size_t most = 2;
  for (const Entry& e : index.Entries()) {
    most = std::max<size_t>(most, (e.ReplacementLength + e.PhraseLength - 1) / e.PhraseLength);
  }
  return most;
}

UnicodeFace::UnicodeFace(std::string_view shipped, const std::vector<FacePhrase>& user,
                         const std::vector<FacePhrase>& converted) {
  std::vector<std::pair<char32_t, char32_t>> characters;
  std::vector<std::pair<std::u16string, std::u16string>> phraseLines;
  size_t lineNumber = 0;
  for (size_t at = 0; at < shipped.size();) {
    size_t end = shipped.find('\n', at);
    if (end == std::string_view::npos) end = shipped.size();
    const std::string_view line = shipped.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    char kind;
    std::string_view first, second;
    if (!SplitDataLine(line, kind, first, second)) {
      throw std::runtime_error("typeface data line " + std::to_string(lineNumber) + " is bad");
    }
    const std::u32string a = CodePoints(Utf16FromUtf8(first));
    if (kind == 'c' || kind == 'f') {
      const std::u32string b = CodePoints(Utf16FromUtf8(second));
      if (a.size() != 1 || (kind == 'c' && b.size() != 1)) {
        throw std::runtime_error("typeface data line " + std::to_string(lineNumber) +
                                 " names no single character");
      }
      if (kind == 'c') {
        characters.emplace_back(a[0], b[0]);
      } else {
        forms_.emplace_back(a[0], b);
      }
    } else if (kind == 'p') {
      phraseLines.emplace_back(Utf16FromUtf8(first), Utf16FromUtf8(second));
    } else {
      throw std::runtime_error("typeface data line " + std::to_string(lineNumber) + " is bad");
    }
  }
  std::sort(forms_.begin(), forms_.end());

  table_.resize(0x10000);
  for (uint32_t u = 0; u < 0x10000; ++u) table_[u] = IsSurrogate(u) ? (u | kWide) : u;
  for (const auto& [character, form] : characters) {
    if (character < 0x10000 && !IsSurrogate(character) && form < 0x10000) {
      table_[character] = form;
    } else {
      if (character < 0x10000) table_[character] |= kWide;
      wide_.emplace_back(character, form);
    }
  }
  std::sort(wide_.begin(), wide_.end());

  // The shipped phrases that give only forms of their characters, then the
  // user's above them.
  std::map<std::u16string, std::u16string> phrases;
  for (auto& [phrase, replacement] : phraseLines) {
    const std::u32string p = CodePoints(phrase), r = CodePoints(replacement);
    bool forms = p.size() == r.size();
    for (size_t i = 0; i < p.size() && forms; ++i) forms = IsFormOf(p[i], r[i]);
    if (!forms) {
      ++leftOut_;
      continue;
    }
    phrases[std::move(phrase)] = std::move(replacement);
  }
  shippedPhrases_ = phrases.size();
  for (const FacePhrase& p : user) {
    if (!p.Phrase.empty()) phrases[p.Phrase] = p.Replacement;
  }
  std::vector<FacePhrase> sourcePhrases;
  sourcePhrases.reserve(phrases.size());
  for (auto& [phrase, replacement] : phrases) sourcePhrases.push_back({phrase, replacement});
  source_.Build(std::move(sourcePhrases));

  std::map<std::u16string, std::u16string> convertedByPhrase;
  for (const FacePhrase& p : converted) {
    if (!p.Phrase.empty()) convertedByPhrase[p.Phrase] = p.Replacement;
  }
  std::vector<FacePhrase> convertedPhrases;
  for (auto& [phrase, replacement] : convertedByPhrase) convertedPhrases.push_back({phrase, replacement});
  converted_.Build(std::move(convertedPhrases));

  for (const char16_t unit : source_.FirstUnits()) table_[unit] |= kSourceStart;
  for (const char16_t unit : source_.SingleUnits()) table_[unit] |= kSingle;
  if (!converted_.Empty()) {
    const std::vector<char16_t>& firsts = converted_.FirstUnits();
    for (uint32_t u = 0; u < 0x10000; ++u) {
      char16_t form[2];
      const bool wide = IsSurrogate(u) || Write(FormOf(u), form) != 1;
      if (wide || std::binary_search(firsts.begin(), firsts.end(), form[0])) {
        table_[u] |= kConvertedStart;
      }
    }
  }
  // A converted phrase of n units may span two source units for each.
  longest_ = std::max({size_t{1}, source_.Longest(), 2 * converted_.Longest()});
  expansion_ = std::max(ExpansionOf(source_), converted_.Empty() ? 0 : 2 * ExpansionOf(converted_));
}

char32_t UnicodeFace::FormOf(char32_t character) const {
  if (character < 0x10000 && !(table_[character] & kWide)) return table_[character] & 0xFFFF;
  const auto found = std::lower_bound(
      wide_.begin(), wide_.end(), character,
      [](const std::pair<char32_t, char32_t>& w, char32_t c) { return w.first < c; });
  return found != wide_.end() && found->first == character ? found->second : character;
}

bool UnicodeFace::IsFormOf(char32_t character, char32_t form) const {
  if (form == character) return true;
  const auto found = std::lower_bound(
      forms_.begin(), forms_.end(), character,
      [](const std::pair<char32_t, std::u32string>& f, char32_t c) { return f.first < c; });
  return found != forms_.end() && found->first == character &&
         found->second.find(form) != std::u32string::npos;
}

UnicodeFace::Match UnicodeFace::MatchSource(const char16_t* text, size_t i, size_t n,
                                             uint32_t entry) const {
  const size_t left = n - i;
  if (left >= 2) {
    const uint32_t key = uint32_t{text[i]} | uint32_t{text[i + 1]} << 16;
    if (source_.MayBegin(key)) {
      if (const Cell* c = source_.CellFor(key)) {
        for (const Entry *e = source_.GroupBegin(*c), *end = e + c->Count; e != end; ++e) {
          const char16_t* units = source_.Units(*e);
          if (e->PhraseLength <= left &&
              SameUnits(units + 2, text + i + 2, e->PhraseLength - size_t{2})) {
            return {units + e->PhraseLength, e->ReplacementLength, e->PhraseLength};
          }
        }
        if (c->Used == 2) return {c->Pair, 2, 2};
      }
    }
  }
  if (entry & kSingle) {
    if (const Entry* e = source_.Single(text[i])) {
      return {source_.Units(*e) + 1, e->ReplacementLength, 1};
    }
  }
  return {};
}

bool UnicodeFace::ConvertedMatches(const char16_t* units, size_t length, const char16_t* text,
                                   size_t i, size_t n, size_t& spanned) const {
  size_t matched = 0;
  size_t at = i;
  while (matched < length) {
    if (at >= n) return false;
    size_t characterLength;
    char16_t form[2];
    const size_t written = Write(FormOf(CharacterAt(text, at, n, characterLength)), form);
    if (matched + written > length || !SameUnits(form, units + matched, written)) return false;
    matched += written;
    at += characterLength;
  }
  spanned = at - i;
  return true;
}

UnicodeFace::Match UnicodeFace::MatchConverted(const char16_t* text, size_t i, size_t n) const {
  // The first two units of the converted text from i.
  char16_t head[4] = {};
  size_t units = 0;
  for (size_t at = i; at < n && units < 2;) {
    size_t length;
    units += Write(FormOf(CharacterAt(text, at, n, length)), head + units);
    at += length;
  }
  size_t spanned = 0;
  if (units >= 2) {
    const uint32_t key = uint32_t{head[0]} | uint32_t{head[1]} << 16;
    if (converted_.MayBegin(key)) {
      if (const Cell* c = converted_.CellFor(key)) {
        for (const Entry *e = converted_.GroupBegin(*c), *end = e + c->Count; e != end; ++e) {
          const char16_t* phrase = converted_.Units(*e);
          if (ConvertedMatches(phrase, e->PhraseLength, text, i, n, spanned)) {
            return {phrase + e->PhraseLength, e->ReplacementLength, spanned};
          }
        }
        if (c->Used == 2 && ConvertedMatches(head, 2, text, i, n, spanned)) {
          return {c->Pair, 2, spanned};
        }
      }
    }
  }
  if (units == 0) return {};
  if (const Entry* e = converted_.Single(head[0])) {
    const char16_t* phrase = converted_.Units(*e);
    if (ConvertedMatches(phrase, 1, text, i, n, spanned)) {
      return {phrase + 1, e->ReplacementLength, spanned};
    }
  }
  return {};
}

size_t UnicodeFace::Step(const char16_t* text, size_t& i, size_t n, char16_t* out,
                         bool final) const {
  const uint32_t e = table_[text[i]];
  if (e & (kSourceStart | kConvertedStart)) {
    if (!final && n - i < longest_) return kStop;
    Match match;
    if (e & kSourceStart) match = MatchSource(text, i, n, e);
    if (e & kConvertedStart) {
      const Match converted = MatchConverted(text, i, n);
      if (converted.Spanned != 0 && converted.Spanned >= match.Spanned) match = converted;
    }
    if (match.Spanned != 0) {
      std::memcpy(out, match.Replacement, 2 * match.ReplacementLength);
      i += match.Spanned;
      return match.ReplacementLength;
    }
  }
  if (e & kWide) {
    // A high surrogate that ends a piece may pair with the next one's first unit.
    if (!final && i + 1 == n && IsHighSurrogate(text[i])) return kStop;
    size_t length;
    const size_t written = Write(FormOf(CharacterAt(text, i, n, length)), out);
    i += length;
    return written;
  }
  out[0] = static_cast<char16_t>(e);
  ++i;
  return 1;
}

size_t UnicodeFace::Convert(const char16_t* text, size_t n, char16_t* out, bool final,
                            size_t& consumed) const {
  const uint32_t* table = table_.data();
  size_t w = 0, i = 0;
  // Blocks of kBlock units, far enough from the end that no phrase of theirs
  // reaches it: the filter tests of a whole block come first, and the cells
  // of its candidates are fetched together, so that their cache misses
  // overlap; then the block is scanned, the candidates and the units with
  // other flags one at a time.
  constexpr size_t kBlock = 32;
  while (n - i >= kBlock + longest_ + 1) {
    uint32_t candidates = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      // Both tests every time: a branch on the first would often be mispredicted.
      const uint32_t key = uint32_t{text[i + j]} | uint32_t{text[i + j + 1]} << 16;
      const uint32_t start = (table[text[i + j]] & kSourceStart) >> 16;
      candidates |= (start & uint32_t{source_.MayBegin(key)}) << j;
    }
    for (uint32_t c = candidates; c != 0; c &= c - 1) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(c));
      source_.Prefetch(uint32_t{text[at]} | uint32_t{text[at + 1]} << 16);
    }
    const size_t blockStart = i;
    const size_t end = i + kBlock;
    while (i < end) {
      const uint32_t e = table[text[i]];
      if (((candidates >> (i - blockStart)) & 1) == 0 && !(e & (kConvertedStart | kWide | kSingle))) {
        out[w++] = static_cast<char16_t>(e);
        ++i;
        continue;
      }
      w += Step(text, i, n, out + w, final);
    }
  }
  while (i < n) {
    const size_t written = Step(text, i, n, out + w, final);
    if (written == kStop) break;
    w += written;
  }
  consumed = i;
  return w;
}

std::u16string UnicodeFace::Convert(std::u16string_view text) const {
  std::u16string out(MaxOutput(text.size()), u'\0');
  size_t consumed;
  out.resize(Convert(text.data(), text.size(), out.data(), true, consumed));
  return out;
}

}  // namespace wenkit
