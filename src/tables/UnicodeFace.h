#pragma once
// The typeface conversion of one face at the level of Unicode characters,
// for output that holds every character: a character table and phrases
// matched on the characters of the source text itself, so that a phrase
// made for 锺 never fires on 钟 (through the code pages both are 鍾).
//
// The pass goes over the text once, left to right. At each position the
// longest phrase that begins there wins; without one, the character takes
// its form from the table. Phrases never overlap and a replacement is never
// scanned again. Lookups index tables directly: one 32-bit entry per UTF-16
// unit tells the unit's form and whether a phrase may begin with it; a
// Bloom filter over the first two units of the phrases passes most other
// positions at the cost of one word test, and a hash table of compact cells
// finds the few phrases that begin with those two units, longest first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wenkit {

// UTF-8 text as UTF-16 units (an ill-formed part as U+FFFD).
std::u16string Utf16FromUtf8(std::string_view text);

// One phrase and its replacement, in UTF-16 units.
struct FacePhrase {
  std::u16string Phrase;
  std::u16string Replacement;
};

class UnicodeFace {
 public:
  // shipped: the text of the face's data (the resource FACE_T or FACE_S;
  // std::runtime_error for a line it cannot read). A shipped phrase that
  // would write, at some character, no form of that character is left out.
  // user: the user's own phrases, above the shipped ones (the same phrase:
  // the user's replacement; a replacement equal to its phrase keeps it as it
  // is), taking part in the longest match. converted: phrases matched on the
  // text as the character table writes it (the lines a user added to a
  // phrase data file, which were made for the converted text); the longer
  // match wins, and at equal length these.
  UnicodeFace(std::string_view shipped, const std::vector<FacePhrase>& user = {},
              const std::vector<FacePhrase>& converted = {});
  // The same from the shipped text already decoded to UTF-16 units (the
  // resources FACE16_T, FACE16_S, made at build time). formsChecked: the
  // build has found every shipped phrase writing forms of its characters
  // (the tool that makes the units fails otherwise), so none is checked again.
  UnicodeFace(std::u16string_view shipped, const std::vector<FacePhrase>& user,
              const std::vector<FacePhrase>& converted, bool formsChecked);

  // The most units a phrase spans. A caller converting a text in pieces
  // passes final = false for every piece but the last and gives the units
  // left unconsumed again at the start of the next piece.
  size_t LongestPhrase() const { return longest_; }

  // The most units Convert writes for n units of text.
  size_t MaxOutput(size_t n) const { return n * expansion_; }
  // Converts text[0, n) and writes the result to out, which has room for
  // MaxOutput(n) units. Returns the units
  // written and sets consumed to the units of text read: all of them when
  // final; otherwise the pass stops at the first position from which a
  // phrase could reach past n, so that converting the rest with what
  // follows gives the same as converting the whole text. A surrogate pair
  // is one character; a lone surrogate is copied as it is.
  size_t Convert(const char16_t* text, size_t n, char16_t* out, bool final,
                 size_t& consumed) const;
  // The whole text converted.
  std::u16string Convert(std::u16string_view text) const;

  // The character's form by the table alone (itself when it has none).
  char32_t FormOf(char32_t character) const;
  // Whether the data name form as a form of character (every character is
  // one of its own, and its form by the table is one).
  bool IsFormOf(char32_t character, char32_t form) const;
  // The shipped phrases kept and those left out.
  size_t ShippedPhrases() const { return shippedPhrases_; }
  size_t LeftOutPhrases() const { return leftOut_; }

 private:
  struct PhraseView {
    std::u16string_view Phrase;
    std::u16string_view Replacement;
  };
  struct Entry {
    uint32_t Offset;  // in units_: the phrase, then its replacement
    uint16_t PhraseLength;
    uint16_t ReplacementLength;
  };
  // The phrases that begin with two units. The commonest, a phrase of just
  // those two units with a replacement of two, lives in the cell itself, so
  // that finding it reads no entry.
  struct Cell {
    uint32_t Key = 0;    // the first two units
    uint32_t First = 0;  // index of the group's first entry
    uint16_t Count = 0;  // entries in the group, longest phrase first
    uint16_t Used = 0;   // 0: an empty cell; 1: a cell; 2: one with a pair
    char16_t Pair[2] = {};  // the replacement of the phrase of the two units
  };
  // What a match writes and how many units of text it takes.
  struct Match {
    const char16_t* Replacement = nullptr;
    size_t ReplacementLength = 0;
    size_t Spanned = 0;  // 0: no match
  };
  // The phrases of one kind, grouped by their first two units, longest
  // first; a phrase of one unit has a group of its own.
  class Index {
   public:
    // phrases: distinct, and viewing text that lives through the call.
    void Build(std::vector<PhraseView> phrases);
    bool Empty() const { return phraseCount_ == 0; }
    bool MayBegin(uint32_t key) const {
      const uint64_t hash = uint64_t{key} * 0x9E3779B97F4A7C15ull;
      const uint64_t bits = Bits(hash);
      return (filter_[hash >> (64 - kFilterBits)] & bits) == bits;
    }
    // The cell of the phrases whose first two units are key, or nullptr.
    const Cell* CellFor(uint32_t key) const;
    void Prefetch(uint32_t key) const { __builtin_prefetch(&cells_[CellOf(key)]); }
    const Entry* Single(char16_t unit) const;
    const Entry* GroupBegin(const Cell& c) const { return entries_.data() + c.First; }
    const char16_t* Units(const Entry& e) const { return units_.data() + e.Offset; }
    const std::vector<Entry>& Entries() const { return entries_; }
    size_t Longest() const { return longest_; }
    // First units of the phrases, and the phrases of one unit.
    const std::vector<char16_t>& FirstUnits() const { return firstUnits_; }
    std::vector<char16_t> SingleUnits() const {
      std::vector<char16_t> units;
      for (const auto& [unit, entry] : singles_) units.push_back(unit);
      return units;
    }

   private:
    static constexpr int kFilterBits = 12;  // 4096 words: 32 KiB
    static uint64_t Bits(uint64_t hash) {
      return (uint64_t{1} << ((hash >> 32) & 63)) | (uint64_t{1} << ((hash >> 38) & 63));
    }
    size_t CellOf(uint32_t key) const {
      return static_cast<size_t>((uint64_t{key} * 0xD6E8FEB86659FD93ull) >> cellShift_);
    }

    std::vector<Entry> entries_;  // group by group, then the phrases of one unit
    size_t phraseCount_ = 0;
    std::vector<Cell> cells_;
    int cellShift_ = 60;
    std::vector<uint64_t> filter_;
    std::vector<std::pair<char16_t, uint32_t>> singles_;  // unit, entry index; by unit
    std::u16string units_;
    std::vector<char16_t> firstUnits_;
    size_t longest_ = 0;
  };

  // The flags above a unit's form in its table entry.
  static constexpr uint32_t kSourceStart = 1u << 16;     // a source phrase may begin here
  static constexpr uint32_t kConvertedStart = 1u << 17;  // a converted phrase may
  static constexpr uint32_t kWide = 1u << 18;  // a surrogate, or a form beyond the BMP
  static constexpr uint32_t kSingle = 1u << 19;  // a source phrase is this unit alone
  static constexpr uint32_t kFlags = kSourceStart | kConvertedStart | kWide;

  // The character at text[i] (a pair or one unit) and its length.
  static char32_t CharacterAt(const char16_t* text, size_t i, size_t n, size_t& length);
  static size_t Write(char32_t character, char16_t* out);
  // Converts the character or phrase at i, advancing i, into out; the units
  // written, or kStop, i unchanged, where a piece that is not the last must
  // end.
  static constexpr size_t kStop = SIZE_MAX;
  size_t Step(const char16_t* text, size_t& i, size_t n, char16_t* out, bool final) const;
  // The source phrase that matches at i, longest first.
  Match MatchSource(const char16_t* text, size_t i, size_t n, uint32_t entry) const;
  // Whether the phrase writes, character for character, a form of each.
  bool WritesForms(const PhraseView& p) const;
  // A user's replacement may be longer than its phrase.
  static size_t ExpansionOf(const Index& index);
  // The longest converted phrase that matches the converted text from i.
  Match MatchConverted(const char16_t* text, size_t i, size_t n) const;
  // Whether the phrase's units match the converted text from i; spanned:
  // the source units they take.
  bool ConvertedMatches(const char16_t* units, size_t length, const char16_t* text, size_t i,
                        size_t n, size_t& spanned) const;

  std::vector<uint32_t> table_;                       // 65536 entries
  std::vector<std::pair<char32_t, char32_t>> wide_;   // forms of wide entries, by character
  struct Forms {
    char32_t Character;
    uint32_t Offset;  // in formUnits_
    uint32_t Length;
  };
  std::vector<Forms> forms_;  // by character
  std::u16string formUnits_;
  Index source_;
  Index converted_;
  size_t longest_ = 1;
  size_t expansion_ = 2;  // a unit may become a surrogate pair
  size_t shippedPhrases_ = 0;
  size_t leftOut_ = 0;
};

}  // namespace wenkit
