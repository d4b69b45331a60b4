#include "tables/PhraseLookup.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace wenkit {

void PhraseLookup::AddToFilter(uint32_t prefix) {
  const uint64_t hash = uint64_t{prefix} * 0x9E3779B97F4A7C15ull;
  filter_[hash >> (64 - Filter::kWordBits)] |= Filter::Bits(hash);
}

PhraseLookup::PhraseLookup(PhraseSet set, const PhraseLists& lists) : set_(set) {
  const EntryList& phrases = lists.PhraseList;
  const EntryList& replacements = lists.ReplacementList;
  const SlotTable& table = lists.KeyTable;
  const size_t count = std::min(phrases.size(), replacements.size());

  struct Item {
    uint32_t Slot;
    uint32_t Long;  // 0 for a short entry, so a slot's short entries come first
    uint32_t Prefix;
    uint32_t Index;
    auto operator<=>(const Item&) const = default;
  };
  std::vector<Item> items;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    const KeyRange range = table[slot];
    if (range.First < 0 || range.Last < range.First) continue;
    const size_t last = std::min(static_cast<size_t>(range.Last) + 1, count);
    for (size_t i = static_cast<size_t>(range.First); i < last; ++i) {
      const std::string_view phrase = phrases[i];
      // An empty phrase would match everywhere without moving on; one whose
      // first character leads elsewhere cannot match here.
      if (phrase.empty()) continue;
      const auto b0 = static_cast<unsigned char>(phrase[0]);
      if (b0 >= 0x81 && phrase.size() < 2) continue;
      const uint32_t b1 = phrase.size() > 1 ? static_cast<unsigned char>(phrase[1]) : 0;
      if (LookupSlot(set, b0, b1) != static_cast<int>(slot)) continue;
      if (b0 < 0x81) oneByteFirst_ = true;
      const bool isLong = phrase.size() >= 4;
      items.push_back(Item{static_cast<uint32_t>(slot), isLong ? 1u : 0u,
                           isLong ? Load4(phrase.data()) : 0u, static_cast<uint32_t>(i)});
    }
  }
  // The items come slot by slot, so each slot's few items are sorted alone.
  for (auto run = items.begin(); run != items.end();) {
    const uint32_t slot = run->Slot;
    const auto runEnd =
        std::find_if(run, items.end(), [slot](const Item& item) { return item.Slot != slot; });
    std::sort(run, runEnd);
    run = runEnd;
  }

  size_t byteCount = 0, groupCount = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    byteCount += phrases[item.Index].size() + replacements[item.Index].size();
    if (item.Long && (k == 0 || !items[k - 1].Long || items[k - 1].Prefix != item.Prefix)) {
      ++groupCount;
    }
  }
  if (count >= Entry::kNoIndex || byteCount > UINT32_MAX) {
    throw std::length_error("phrase set too large to index");
  }
  bytes_.reserve(byteCount);
  entries_.reserve(items.size());
  filter_.assign(size_t{1} << Filter::kWordBits, 0);
  const size_t cells = std::bit_ceil(std::max<size_t>(16, groupCount + groupCount / 2));
  cellShift_ = 64 - std::countr_zero(cells);
  cells_.assign(cells, Cell{});

  auto addEntry = [&](const Item& item, bool lastOfGroup) {
    const std::string_view phrase = phrases[item.Index];
    const std::string_view replacement = replacements[item.Index];
    const bool kept = replacement == phrase;
    entries_.push_back(Entry{item.Index, lastOfGroup, static_cast<uint32_t>(bytes_.size()),
                             static_cast<uint32_t>(phrase.size()),
                             kept ? Entry::kKept : static_cast<uint32_t>(replacement.size())});
    bytes_ += phrase;
    if (!kept) bytes_ += replacement;
  };
  // items is sorted by slot, short entries first, then long ones by prefix;
  // a long entry's first four bytes tell its slot, so one table keyed by them
  // serves every slot.
  for (size_t k = 0; k < items.size();) {
    const Item& item = items[k];
    if (!item.Long) {
      if (shortRuns_.empty() || shortRuns_.back().Slot != item.Slot) {
        shortRuns_.push_back(ShortRun{item.Slot, static_cast<uint32_t>(entries_.size()), 0});
      }
      addEntry(item, false);
      shortRuns_.back().End = static_cast<uint32_t>(entries_.size());
      ++k;
      continue;
    }
    size_t groupEnd = k + 1;
    while (groupEnd < items.size() && items[groupEnd].Long &&
           items[groupEnd].Prefix == item.Prefix) {
      ++groupEnd;
    }
    // The commonest group, a word of two characters kept whole, needs no
    // entries: its cell says it all, and its later entries could never win.
    // Where the slot has short entries the order against them needs the
    // entry's index.
    const std::string_view phrase = phrases[item.Index];
    const bool keptFour = phrase.size() == 4 && replacements[item.Index] == phrase &&
                          (shortRuns_.empty() || shortRuns_.back().Slot != item.Slot);
    uint32_t ref = kKeptFour;
    if (!keptFour) {
      ref = static_cast<uint32_t>(entries_.size()) + 1;
      for (size_t g = k; g < groupEnd; ++g) addEntry(items[g], g + 1 == groupEnd);
    }
    AddToFilter(item.Prefix);
    size_t cell = CellOf(item.Prefix);
    while (cells_[cell].Ref != 0) cell = (cell + 1) & (cells - 1);
    cells_[cell] = Cell{item.Prefix, ref};
    k = groupEnd;
  }

  if (!shortRuns_.empty()) {
    shortByCode_.assign(65536, 0);
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
      for (uint32_t b1 = 0; b1 < 256; ++b1) {
        const int slot = LookupSlot(set, b0, b1);
        if (slot >= 0) shortByCode_[b0 << 8 | b1] = ShortRunOf(slot) != nullptr;
      }
    }
  }
}

}  // namespace wenkit
