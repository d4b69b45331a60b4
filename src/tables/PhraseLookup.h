#pragma once
// A read-only index over one phrase set that lets the fix pass find the
// first matching entry of a slot's run without comparing every entry of the
// run: entries shorter than four bytes are kept per slot, longer ones grouped
// by their first four bytes (which tell their slot) in one hash table whose
// cells are small enough to stay in the cache. Within each list the entries
// keep their order in the phrase list, so the first match found is the one
// a plain scan of the run would find. Entries that can never match (an empty
// phrase, one whose first character the pass would not look up in that slot,
// one behind a four-byte phrase kept as it is) are left out. A Bloom filter
// over the first four bytes of the long entries lets the pass skip most
// characters at the cost of one word test.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tables/PhraseTables.h"

namespace wenkit {

class PhraseLookup {
 public:
  struct Entry {
    uint32_t Index : 31;       // in the phrase list
    uint32_t LastOfGroup : 1;  // the last entry of a group of long entries
    uint32_t PhraseOffset;     // the replacement follows the phrase
    uint32_t PhraseLength;
    uint32_t ReplacementLength;  // kKept: the replacement is the phrase itself
    static constexpr uint32_t kKept = UINT32_MAX;
    static constexpr uint32_t kNoIndex = uint32_t{1} << 31;
    bool Kept() const { return ReplacementLength == kKept; }
  };

  // Indexes the set's lists and key table; the lookup keeps no reference to them.
  PhraseLookup(PhraseSet set, const PhraseLists& lists);
  PhraseSet Set() const { return set_; }

  // The slot that the pass looks the character b0 (b1) up in: -1 when it
  // has none, and for a double-byte code that fails the set's character test
  // (a second byte below 0x40), so that such a code is never looked up.
  static int LookupSlot(PhraseSet set, uint32_t b0, uint32_t b1) {
    if (b0 < 0x81) return KeySlot(set, b0);
    return b1 >= 0x40 ? KeySlot(set, b0 << 8 | b1) : -1;
  }

  // Tells whether an entry of four bytes or more may begin with the four
  // bytes at a position: a Bloom filter, rarely a false yes, never a false
  // no. Both bits of a key lie in one 64-bit word, so a test reads one word.
  // A copy is cheap, so the pass can keep it in registers.
  class Filter {
   public:
    static constexpr int kWordBits = 13;  // 8192 words: 64 KiB
    explicit Filter(const uint64_t* words) : words_(words) {}
    bool MayBegin(const unsigned char* text) const {
      const uint64_t hash = uint64_t{Load4(text)} * 0x9E3779B97F4A7C15ull;
      const uint64_t bits = Bits(hash);
      return (words_[hash >> (64 - kWordBits)] & bits) == bits;
    }
    static uint64_t Bits(uint64_t hash) {
      return (uint64_t{1} << ((hash >> 32) & 63)) | (uint64_t{1} << ((hash >> 38) & 63));
    }

   private:
    const uint64_t* words_;
  };
  Filter LongEntryFilter() const { return Filter(filter_.data()); }
  bool MayBeginLongEntry(const unsigned char* text) const {
    return LongEntryFilter().MayBegin(text);
  }
  // Whether any entry begins with a one-byte character; when none does, the
  // pass looks only at double-byte characters.
  bool HasOneByteFirst() const { return oneByteFirst_; }
  // Entries shorter than four bytes are rare; the pass asks for them only
  // when the set has any.
  bool HasShortEntries() const { return !shortRuns_.empty(); }
  bool MayBeginShortEntry(uint32_t b0, uint32_t b1) const { return shortByCode_[b0 << 8 | b1]; }

  // Asks for the cell of the four bytes at text ahead of Match.
  void Prefetch(const unsigned char* text) const {
    __builtin_prefetch(&cells_[CellOf(Load4(text))]);
  }

  // The first entry of the slot's run whose phrase equals text[0, n) with
  // n <= left; nullptr when none does. The slot is LookupSlot of the
  // character at text, not -1.
  const Entry* Match(int slot, const unsigned char* text, size_t left) const;
  const char* Bytes(uint32_t offset) const { return bytes_.data() + offset; }
  const char* Replacement(const Entry& e) const { return Bytes(e.PhraseOffset + e.PhraseLength); }

 private:
  struct ShortRun {  // the entries of fewer than four bytes of a slot
    uint32_t Slot;
    uint32_t Begin;
    uint32_t End;
  };
  // The long entries whose first four bytes are Prefix. Ref is 0 in an
  // empty cell, kKeptFour for a group of one four-byte phrase kept as it is,
  // else one more than the index of the group's first entry.
  struct Cell {
    uint32_t Prefix = 0;
    uint32_t Ref = 0;
  };
  static constexpr uint32_t kKeptFour = UINT32_MAX;
  static constexpr Entry kKeptFourEntry{0, true, 0, 4, Entry::kKept};

  static uint32_t Load4(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // Phrases are short: a few word compares beat a call to memcmp.
  static bool SameBytes(const unsigned char* a, const char* b, size_t n) {
    for (; n >= 4; n -= 4, a += 4, b += 4) {
      if (Load4(a) != Load4(b)) return false;
    }
    for (; n > 0; --n, ++a, ++b) {
      if (*a != static_cast<unsigned char>(*b)) return false;
    }
    return true;
  }
  void AddToFilter(uint32_t prefix);
  const ShortRun* ShortRunOf(int slot) const {
    if (shortRuns_.empty()) return nullptr;
    const auto key = static_cast<uint32_t>(slot);
    const auto run = std::lower_bound(shortRuns_.begin(), shortRuns_.end(), key,
                                      [](const ShortRun& r, uint32_t s) { return r.Slot < s; });
    return run != shortRuns_.end() && run->Slot == key ? &*run : nullptr;
  }
  size_t CellOf(uint32_t prefix) const {
    return static_cast<size_t>((uint64_t{prefix} * 0xD6E8FEB86659FD93ull) >> cellShift_);
  }

  PhraseSet set_;
  std::vector<uint64_t> filter_;
  std::vector<ShortRun> shortRuns_;   // in slot order
  std::vector<uint8_t> shortByCode_;  // 65536 pairs of first and second byte, when any
  bool oneByteFirst_ = false;
  std::vector<Entry> entries_;
  std::vector<Cell> cells_;  // open addressing, a power of two in size
  int cellShift_ = 60;
  std::string bytes_;  // phrases and replacements, in entry order
};

inline const PhraseLookup::Entry* PhraseLookup::Match(int slotNumber, const unsigned char* text,
                                                      size_t left) const {
  const Entry* found = nullptr;
  if (const ShortRun* run = ShortRunOf(slotNumber)) {
    for (uint32_t k = run->Begin; k < run->End; ++k) {
      const Entry& e = entries_[k];
      if (e.PhraseLength <= left && SameBytes(text, Bytes(e.PhraseOffset), e.PhraseLength)) {
        found = &e;
        break;
      }
    }
  }
  if (left < 4) return found;
  const uint32_t prefix = Load4(text);
  const size_t mask = cells_.size() - 1;
  for (size_t cell = CellOf(prefix);; cell = (cell + 1) & mask) {
    const Cell& c = cells_[cell];
    if (c.Ref == 0) return found;
    if (c.Prefix != prefix) continue;
    if (c.Ref == kKeptFour) return &kKeptFourEntry;
    for (const Entry* e = &entries_[c.Ref - 1];; ++e) {
      // A short entry earlier in the list has already won.
      if (found && e->Index > found->Index) return found;
      if (e->PhraseLength <= left &&
          SameBytes(text + 4, Bytes(e->PhraseOffset) + 4, e->PhraseLength - 4)) {
        return e;
      }
      if (e->LastOfGroup) return found;
    }
  }
}

}  // namespace wenkit
