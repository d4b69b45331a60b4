/*
 * Rewrites UTF-16 text into other forms of its characters, with replacements of whole phrases
 * going before those of single characters. The constructor reads tab-separated data lines into
 * table_, which holds each unit's form in the low 16 bits and flags above them, and builds two
 * phrase indexes: source_, compared with the text as given, and converted_, compared with the
 * forms that text would take. Convert copies plain units straight from the table and hands the
 * others to Step, which asks MatchSource and MatchConverted and falls back to FormOf. Text may
 * come in pieces: what Step cannot decide yet stays unconsumed, and the caller passes it again
 * with what follows.
 */
#include "tables/UnicodeFace.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "encoding/UnicodeCodec.h"

namespace wenkit {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xE000; }

// Phrases are short: a few word compares beat a call to memcmp.
bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
  for (; n >= 2; n -= 2, a += 2, b += 2) {
    uint32_t x, y;
    // Copied rather than read through a cast pointer, since the units need not lie on a four-byte
    // boundary.
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x != y) return false;
  }
  // An odd count leaves one unit: n = 3 compares one word, then this. At n = 0 nothing may be
  // read, because the pointers can already stand at the end of the text.
  return n == 0 || *a == *b;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
  // UTF-8 never decodes to more UTF-16 units than it has bytes, so one unit per byte is room
  // enough; the decoder's byte count then gives the true length.
  std::u16string out(text.size(), u'\0');
  const size_t bytes =
      Utf8Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  out.resize(bytes / 2);
  return out;
}

// Needs i < n. A surrogate without its partner, or one cut off by n, comes back as itself with
// length 1, so a caller stepping by length always advances.
char32_t UnicodeFace::CharacterAt(const char16_t* text, size_t i, size_t n, size_t& length) {
  const char32_t unit = text[i];
  if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
    length = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  length = 1;
  return unit;
}

// Needs room for two units at out. U+20000, for example, leaves 0x10000 after the subtraction, so
// it becomes 0xD800 + 0x40 and 0xDC00 + 0, that is D840 DC00.
size_t UnicodeFace::Write(char32_t character, char16_t* out) {
  if (character < 0x10000) {
    out[0] = static_cast<char16_t>(character);
    return 1;
  }
  out[0] = static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
  return 2;
}

void UnicodeFace::Index::Build(std::vector<PhraseView> phrases) {
  // By first two units, longest first; phrases of one unit come apart. The
  // shipped data come in this order.
  const auto before = [](const PhraseView& a, const PhraseView& b) {
    const bool aLong = a.Phrase.size() >= 2, bLong = b.Phrase.size() >= 2;
    if (aLong != bLong) return aLong;
    const std::u16string_view aKey = a.Phrase.substr(0, 2);
    const std::u16string_view bKey = b.Phrase.substr(0, 2);
    if (aKey != bKey) return aKey < bKey;
    return a.Phrase.size() > b.Phrase.size();
  };
  // The steps below lean on this order: phrases with the same first two units stand together and
  // form one group, the first hit within a group is the longest, and the one-unit phrases arrive
  // in rising order, as the search in Single needs.
  if (!std::is_sorted(phrases.begin(), phrases.end(), before)) {
    std::sort(phrases.begin(), phrases.end(), before);
  }
  size_t unitCount = 0;
  for (const PhraseView& p : phrases) unitCount += p.Phrase.size() + p.Replacement.size();
  units_.reserve(unitCount);
  entries_.reserve(phrases.size());
  firstUnits_.reserve(phrases.size());
  filter_.assign(size_t{1} << kFilterBits, 0);
  size_t groups = 0;
  for (size_t k = 0; k < phrases.size(); ++k) {
    const std::u16string_view phrase = phrases[k].Phrase;
    if (phrase.size() >= 2 &&
        (k == 0 || phrases[k - 1].Phrase.substr(0, 2) != phrase.substr(0, 2))) {
      ++groups;
    }
  }
  // At least half as many cells again as groups, so some cell stays empty and the probing in
  // CellFor ends. 100 groups ask for 150 cells and get 256, which makes cellShift_ 64 - 8 = 56.
  const size_t cells = std::bit_ceil(std::max<size_t>(16, groups + groups / 2));
  cellShift_ = 64 - std::countr_zero(cells);
  cells_.assign(cells, Cell{});
  Cell* cell = nullptr;  // the group's, as its phrases come
  for (const PhraseView& p : phrases) {
    if (p.Phrase.empty()) continue;
    // Entry keeps both lengths in 16 bits; a longer phrase would be cut silently.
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
      // The replacement follows its phrase directly in units_, so the matchers find it at the
      // phrase's start plus its length.
      units_ += p.Phrase;
      units_ += p.Replacement;
      continue;
    }
    const uint32_t key = uint32_t{p.Phrase[0]} | uint32_t{p.Phrase[1]} << 16;
    // A new key means a new group, as the order keeps equal keys together. The cell records where
    // the group's entries start; Count then grows with each one stored.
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
      // A two-unit phrase with a two-unit replacement lives in the cell itself and takes no entry,
      // so a lookup that ends here need not touch entries_ or units_. Used = 2 marks that Pair is
      // filled.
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
  // Distinct and in order by a bit per unit: cheaper than sorting them.
  std::vector<uint64_t> seen(0x10000 / 64, 0);
  // Unit 0x4E2D sets bit 45 of word 312, and the loop below gets it back as 312 * 64 + 45. The
  // rising order this yields is what the constructor's binary search relies on.
  for (const char16_t unit : firstUnits_) seen[unit >> 6] |= uint64_t{1} << (unit & 63);
  firstUnits_.clear();
  for (size_t word = 0; word < seen.size(); ++word) {
    for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
      firstUnits_.push_back(static_cast<char16_t>(word * 64 + std::countr_zero(bits)));
    }
  }
}

const UnicodeFace::Cell* UnicodeFace::Index::CellFor(uint32_t key) const {
  const size_t mask = cells_.size() - 1;
  // Linear probing, wrapping at the end of the table. An unused cell proves the key absent,
  // because Build puts a group in the first free cell from the same starting place.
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

// The most units written for one unit of phrase, rounded up: 2 units replaced by 5 give (5 + 2 -
// 1) / 2 = 3. It starts at 2 because a one-unit character may have a two-unit form. Build skips
// empty phrases, so the divisor is never 0.
size_t UnicodeFace::ExpansionOf(const Index& index) {
  size_t most = 2;
  for (const Entry& e : index.Entries()) {
    most = std::max<size_t>(most, (e.ReplacementLength + e.PhraseLength - 1) / e.PhraseLength);
  }
  return most;
}

// The whole data decoded at once (its ASCII kinds, tabs and line feeds stay
// as they are), its lines then read as views of it.
UnicodeFace::UnicodeFace(std::string_view shipped, const std::vector<FacePhrase>& user,
                         const std::vector<FacePhrase>& converted)
    : UnicodeFace(std::u16string_view(Utf16FromUtf8(shipped)), user, converted, false) {}

// With formsChecked the shipped phrases are taken without the WritesForms test. The units that are
// kept get copied into the face's own members, so text and both phrase lists need not outlive the
// constructor. A malformed line throws, naming its number.
UnicodeFace::UnicodeFace(std::u16string_view text, const std::vector<FacePhrase>& user,
                         const std::vector<FacePhrase>& converted, bool formsChecked) {
  std::vector<std::pair<char32_t, char32_t>> characters;
  std::vector<PhraseView> phraseLines;
  size_t lineNumber = 0;
  const auto bad = [&lineNumber](const char* what) {
    return std::runtime_error("typeface data line " + std::to_string(lineNumber) + " " + what);
  };
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == u'#') continue;
    if (line.size() < 2 || line[1] != u'\t') throw bad("is bad");
    const size_t tab = line.find(u'\t', 2);
    // Both fields must hold something: tab == 2 means an empty first one, a tab at the line's end
    // an empty second one.
    if (tab == std::u16string_view::npos || tab == 2 || tab + 1 == line.size()) {
      throw bad("is bad");
    }
    const std::u16string_view first = line.substr(2, tab - 2), second = line.substr(tab + 1);
    switch (line[0]) {
      case u'c':
      case u'f': {
        size_t firstLength, secondLength;
        const char32_t a = CharacterAt(first.data(), 0, first.size(), firstLength);
        const char32_t b = CharacterAt(second.data(), 0, second.size(), secondLength);
        // The second field of an f line may hold several characters, each an allowed form of the
        // first; a c line gives exactly one.
        if (firstLength != first.size() || (line[0] == u'c' && secondLength != second.size())) {
          throw bad("names no single character");
        }
        if (line[0] == u'c') {
          characters.emplace_back(a, b);
        } else {
          forms_.push_back({a, static_cast<uint32_t>(formUnits_.size()),
                            static_cast<uint32_t>(second.size())});
          formUnits_ += second;
        }
        break;
      }
      case u'p':
        phraseLines.push_back({first, second});
        break;
      default:
        throw bad("is bad");
    }
  }
  const auto byCharacter = [](const Forms& a, const Forms& b) { return a.Character < b.Character; };
  // The shipped data come in this order.
  if (!std::is_sorted(forms_.begin(), forms_.end(), byCharacter)) {
    std::sort(forms_.begin(), forms_.end(), byCharacter);
  }

  table_.resize(0x10000);
  // Every unit starts as its own form. Surrogates are marked wide, since the unit alone does not
  // tell the character.
  for (uint32_t u = 0; u < 0x10000; ++u) table_[u] = IsSurrogate(u) ? (u | kWide) : u;
  for (const auto& [character, form] : characters) {
    if (character < 0x10000 && !IsSurrogate(character) && form < 0x10000) {
      table_[character] = form;
    } else {
      // A form beyond 16 bits does not fit beside the flags, so the mark sends FormOf to wide_
      // instead.
      if (character < 0x10000) table_[character] |= kWide;
      wide_.emplace_back(character, form);
    }
  }
  std::sort(wide_.begin(), wide_.end());

  // The user's phrases (the last of the same phrase winning), then the
  // shipped ones they do not name that give only forms of their characters.
  std::vector<PhraseView> phrases;
  std::unordered_set<std::u16string_view> named;
  // Walked backwards, so the first insert of a phrase is its last occurrence in the list and
  // earlier ones are dropped.
  for (auto p = user.rbegin(); p != user.rend(); ++p) {
    if (!p->Phrase.empty() && named.insert(p->Phrase).second) {
      phrases.push_back({p->Phrase, p->Replacement});
    }
  }
  for (const PhraseView& p : phraseLines) {
    // WritesForms reads table_, wide_ and forms_, so this must come after all three are filled and
    // sorted.
    if (!formsChecked && !WritesForms(p)) {
      ++leftOut_;
      continue;
    }
    // Counted even when a user phrase takes its place below.
    ++shippedPhrases_;
    if (named.count(p.Phrase) == 0) phrases.push_back(p);
  }
  source_.Build(std::move(phrases));

  std::vector<PhraseView> convertedPhrases;
  named.clear();
  for (auto p = converted.rbegin(); p != converted.rend(); ++p) {
    if (!p->Phrase.empty() && named.insert(p->Phrase).second) {
      convertedPhrases.push_back({p->Phrase, p->Replacement});
    }
  }
  converted_.Build(std::move(convertedPhrases));

  for (const char16_t unit : source_.FirstUnits()) table_[unit] |= kSourceStart;
  for (const char16_t unit : source_.SingleUnits()) table_[unit] |= kSingle;
  if (!converted_.Empty()) {
    const std::vector<char16_t>& firsts = converted_.FirstUnits();
    for (uint32_t u = 0; u < 0x10000; ++u) {
      char16_t form[2];
      // Step looks for converted phrases only at units with this flag. A surrogate, or a unit
      // whose form takes two units, is flagged without a closer look; that costs a lookup at most,
      // while a missing flag would lose matches.
      const bool wide = IsSurrogate(u) || Write(FormOf(u), form) != 1;
      if (wide || std::binary_search(firsts.begin(), firsts.end(), form[0])) {
        table_[u] |= kConvertedStart;
      }
    }
  }
  // A converted phrase of n units may span two source units for each.
  longest_ = std::max({size_t{1}, source_.Longest(), 2 * converted_.Longest()});
  // Doubled for converted phrases because one source unit may turn into two units of the phrase: a
  // phrase of two units can then match a single unit of text.
  expansion_ = std::max(ExpansionOf(source_), converted_.Empty() ? 0 : 2 * ExpansionOf(converted_));
}

// Walks both strings a character at a time, as a character and its form may differ in units. They
// must end together: a phrase of three characters with a replacement of two is refused.
bool UnicodeFace::WritesForms(const PhraseView& p) const {
  bool forms = true;
  size_t i = 0, j = 0;
  while (forms && i < p.Phrase.size() && j < p.Replacement.size()) {
    size_t a, b;
    forms = IsFormOf(CharacterAt(p.Phrase.data(), i, p.Phrase.size(), a),
                     CharacterAt(p.Replacement.data(), j, p.Replacement.size(), b));
    i += a;
    j += b;
  }
  return forms && i == p.Phrase.size() && j == p.Replacement.size();
}

// A character without an entry in wide_ is its own form. The mask removes the flags, so this also
// works once the phrase flags have been set.
char32_t UnicodeFace::FormOf(char32_t character) const {
  if (character < 0x10000 && !(table_[character] & kWide)) return table_[character] & 0xFFFF;
  const auto found = std::lower_bound(
      wide_.begin(), wide_.end(), character,
      [](const std::pair<char32_t, char32_t>& w, char32_t c) { return w.first < c; });
  return found != wide_.end() && found->first == character ? found->second : character;
}

bool UnicodeFace::IsFormOf(char32_t character, char32_t form) const {
  // The table's form first: most characters of a phrase take it.
  if (form == character || form == FormOf(character)) return true;
  const auto found = std::lower_bound(
      forms_.begin(), forms_.end(), character,
      [](const Forms& f, char32_t c) { return f.Character < c; });
  if (found == forms_.end() || found->Character != character) return false;
  char16_t units[2];
  const size_t length = Write(form, units);
  return std::u16string_view(formUnits_).substr(found->Offset, found->Length)
             .find(std::u16string_view(units, length)) != std::u16string_view::npos;
}

// Gives the longest source phrase at i, or a match with Spanned 0 when there is none. The
// replacement points into the index, not into a copy.
UnicodeFace::Match UnicodeFace::MatchSource(const char16_t* text, size_t i, size_t n,
                                             uint32_t entry) const {
  const size_t left = n - i;
  if (left >= 2) {
    const uint32_t key = uint32_t{text[i]} | uint32_t{text[i + 1]} << 16;
    if (source_.MayBegin(key)) {
      if (const Cell* c = source_.CellFor(key)) {
        for (const Entry *e = source_.GroupBegin(*c), *end = e + c->Count; e != end; ++e) {
          const char16_t* units = source_.Units(*e);
          // The length test must come first, or the comparison could read past the text. The key
          // has settled the first two units, so only the rest is compared.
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

// Compares the phrase with the forms of the text from i, converting as it goes. On success spanned
// is the length in source units, which can differ from the phrase's: two surrogate pairs with
// one-unit forms match a two-unit phrase and span four.
bool UnicodeFace::ConvertedMatches(const char16_t* units, size_t length, const char16_t* text,
                                   size_t i, size_t n, size_t& spanned) const {
  size_t matched = 0;
  size_t at = i;
  while (matched < length) {
    if (at >= n) return false;
    size_t characterLength;
    char16_t form[2];
    const size_t written = Write(FormOf(CharacterAt(text, at, n, characterLength)), form);
    // A form that would overrun the phrase is no match, so a phrase never ends in the middle of a
    // character.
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
    // One unit already present plus a two-unit form makes three, which is why head has room for
    // more than two.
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
        // Checked again although the key came from head: head[1] may be only the first half of a
        // form, and the span in the text is needed as well.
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

// Converts one phrase or character at i, advances i past it and gives the units written. kStop
// leaves i and out untouched and comes only when final is false.
size_t UnicodeFace::Step(const char16_t* text, size_t& i, size_t n, char16_t* out,
                         bool final) const {
  const uint32_t e = table_[text[i]];
  if (e & (kSourceStart | kConvertedStart)) {
    // A longer phrase might still be completed by the next piece, so nothing is decided with fewer
    // than longest_ units left.
    if (!final && n - i < longest_) return kStop;
    Match match;
    if (e & kSourceStart) match = MatchSource(text, i, n, e);
    if (e & kConvertedStart) {
      const Match converted = MatchConverted(text, i, n);
      // The match covering more of the text wins, and the converted phrase wins a tie.
      if (converted.Spanned != 0 && converted.Spanned >= match.Spanned) match = converted;
    }
    // Spanned decides, not the replacement's length: an empty replacement is a match too, and
    // drops the phrase.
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
  // The last unit of a block still has longest_ + 2 units from itself to the end. With longest_ =
  // 8 the loop needs 41 units, and unit 31 has 10 left.
  while (n - i >= kBlock + longest_ + 1) {
    uint32_t candidates = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      // Both tests every time: a branch on the first would often be mispredicted.
      const uint32_t key = uint32_t{text[i + j]} | uint32_t{text[i + j + 1]} << 16;
      // The shift must bring the flag down to bit 0, where it meets the filter's answer; moving
      // kSourceStart to another bit would empty the candidates.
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
      // A unit that only starts source phrases, but whose pair the filter refused, can match none
      // of them and is copied like a plain one. One with kSingle still goes to Step, since the
      // filter knows nothing of one-unit phrases.
      if (((candidates >> (i - blockStart)) & 1) == 0 && !(e & (kConvertedStart | kWide | kSingle))) {
        out[w++] = static_cast<char16_t>(e);
        ++i;
        continue;
      }
      // No test for kStop: the loop's condition leaves enough text after every unit of the block.
      // A match may carry i past end, and the next block then starts from there.
      w += Step(text, i, n, out + w, final);
    }
  }
  while (i < n) {
    const size_t written = Step(text, i, n, out + w, final);
    if (written == kStop) break;
    w += written;
  }
  // Less than n only when Step stopped; the caller has to pass the units from here on again, in
  // front of the next piece.
  consumed = i;
  return w;
}

std::u16string UnicodeFace::Convert(std::u16string_view text) const {
  std::u16string out(MaxOutput(text.size()), u'\0');
  size_t consumed;
  // With final set Step never stops, so all of the text is consumed and the count can be ignored.
  out.resize(Convert(text.data(), text.size(), out.data(), true, consumed));
  return out;
}

}  // namespace wenkit
