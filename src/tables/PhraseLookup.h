#pragma once
// A read-only index over one phrase set that lets the fix pass find the
// first matching entry of a slot's run without comparing every entry of the
// run: entries shorter than four bytes are kept per slot, longer ones grouped
// by slot and their first four bytes in a hash table. Within each list the
// entries keep their order in the phrase list, so the first match found is
// the one a plain scan of the run would find.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tables/PhraseTables.h"

namespace wenkit {

class PhraseLookup {
 public:
  struct Entry {
    uint32_t Index;  // in the phrase list
    uint32_t PhraseOffset;
    uint32_t PhraseLength;
    uint32_t ReplacementOffset;
    uint32_t ReplacementLength;
  };

  // Indexes the set's lists and key table as they are now.
  void Build(PhraseSet set);
  bool BuiltFor(uint64_t version, size_t entries) const {
    return built_ && version_ == version && entryCount_ == entries;
  }

  bool SlotUsed(int slot) const { return slots_[static_cast<size_t>(slot)].Used; }
  // The first entry of the slot's run whose phrase equals text[0, n) with
  // n <= left; nullptr when none does.
  const Entry* Match(int slot, const unsigned char* text, size_t left) const;
  const char* Bytes(uint32_t offset) const { return bytes_.data() + offset; }

 private:
  struct SlotEntries {
    uint32_t ShortBegin = 0;  // entries of fewer than four bytes
    uint32_t ShortEnd = 0;
    bool Used = false;  // any entry at all
  };
  struct Group {  // entries of the slot whose first four bytes are Prefix
    uint32_t Slot = 0;
    uint32_t Prefix = 0;
    uint32_t Begin = 0;
    uint32_t End = 0;  // Begin == End: an empty cell
  };

  static uint32_t Load4(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  size_t HashCell(uint32_t slot, uint32_t prefix) const {
    const uint64_t key = (uint64_t{slot} << 32) | prefix;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> hashShift_);
  }

  std::vector<SlotEntries> slots_;
  std::vector<Entry> entries_;
  std::vector<Group> groups_;  // open addressing, a power of two in size
  int hashShift_ = 63;
  std::string bytes_;  // phrases and replacements, in entry order
  uint64_t version_ = 0;
  size_t entryCount_ = 0;
  bool built_ = false;
};

// The lookup of the set's current tables, rebuilt when they have changed.
const PhraseLookup& CurrentPhraseLookup(PhraseSet set);

}  // namespace wenkit
