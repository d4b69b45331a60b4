#pragma once
// Case-insensitive search in UTF-16 text: the Unicode case mappings (loaded
// from the CASE resource at their first use) and a tuned Boyer-Moore engine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wenkit {

// ---- Case data ----

// A case form: some mappings yield more than one code point (U+00DF upper-cases
// to "SS").
using TUCS4Array = std::vector<uint32_t>;

enum class CaseForm : uint8_t { Fold = 0, Lower = 1, Title = 2, Upper = 3 };

// The four forms of one code point; an empty sequence means none is stored.
using TCase = std::array<TUCS4Array, 4>;
// One block of 256 code points, allocated when its first record is loaded.
using TCaseArray = std::vector<TCase>;

// The stored sequence of that form, or, when none is stored, a one-element
// sequence holding the code point itself. The result is shared: the
// self-mapping answer is overwritten by this thread's next lookup that finds
// nothing, so take what you need before looking up again. The first lookup
// loads the CASE resource; its failure ("Resource %s not found", "Stream read
// error") propagates, and later lookups answer from what was read.
const TUCS4Array& FindCaseForm(uint32_t code, CaseForm form);
const TUCS4Array& UpperFormOf(uint32_t code);
const TUCS4Array& LowerFormOf(uint32_t code);
const TUCS4Array& TitleFormOf(uint32_t code);
// Fills the case table once; lookups on other threads wait while it runs.
void LoadCaseTable();

// ---- Search engine ----

// Bit set; without CaseSensitive the search compares lower, upper and title
// forms.
using SearchFlags = uint8_t;
inline constexpr SearchFlags CaseSensitive = 1;

// Boyer-Moore with a skip list keyed by the pattern's characters, a backward
// verification, and one fixed shift after a failed verification. A surrogate
// pair is one character wherever a character is read; a lone surrogate is a
// character of its own. It holds the matches found, two entries (start, end)
// per match, in UTF-16 units relative to the searched text; end is one past
// the match.
class TUTBMSearch {
 public:
  TUTBMSearch() = default;
  TUTBMSearch(const TUTBMSearch&) = delete;
  TUTBMSearch& operator=(const TUTBMSearch&) = delete;

  // Drops the pattern and the matches.
  void Reset();
  size_t ResultCount() const { return Results.size() / 2; }
  void AppendResult(size_t start, size_t end);
  void ResetResults() { Results.clear(); }
  // Raises "List index out of bounds (%d)" for an index past the matches.
  void ResultAt(size_t index, size_t& start, size_t& end) const;

  // Replaces any pattern held. An empty pattern, or one starting with U+0000,
  // leaves the engine without one.
  void PreparePattern(std::u16string_view pattern, SearchFlags flags);
  void PreparePattern(const char16_t* buffer, size_t length, SearchFlags flags);
  // The first match; records it alone.
  bool SearchFirst(std::u16string_view text, size_t& start, size_t& end);
  bool SearchFirst(const char16_t* buffer, size_t length, size_t& start, size_t& end);
  // Every match from left to right, without overlap; true when there is one.
  bool SearchAll(std::u16string_view text);
  bool SearchAll(const char16_t* buffer, size_t length);

  // A text character matches when it equals one of the three.
  struct PatternChar {
    uint32_t Lower;
    uint32_t Upper;
    uint32_t Title;
  };
  struct SkipEntry {
    const PatternChar* Char;
    uint32_t Skip;
  };

 private:
  void CompilePattern(const char16_t* pattern, size_t length, SearchFlags flags);
  void DiscardPattern();
  // Positions are units from the text start t; e is the text's length.
  size_t SkipFor(const char16_t* t, size_t r, size_t e) const;
  bool VerifyAt(const char16_t* t, size_t r, size_t e, size_t& matchStart, size_t& matchEnd) const;
  bool ScanText(const char16_t* t, size_t n, size_t& matchStart, size_t& matchEnd) const;

  std::vector<size_t> Results;
  SearchFlags Flags = 0;
  std::vector<PatternChar> PatternChars;
  uint32_t PatternCharCount = 0;
  uint32_t PatternCapacity = 0;
  uint32_t PatternUnits = 0;
  std::vector<SkipEntry> SkipEntries;
  uint32_t SkipEntryCount = 0;
  uint32_t LastCharShift = 0;
  // A first, cautious distance for a BMP character by its low byte: the
  // smallest skip of every pattern character with a form of that low byte, so
  // the scan can step over most text by direct indexing and consult the skip
  // list only where this gives 0.
  std::array<uint8_t, 256> FastSkip{};
};

}  // namespace wenkit
