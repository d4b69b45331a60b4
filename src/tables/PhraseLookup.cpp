#include "tables/PhraseLookup.h"

#include <algorithm>
#include <bit>

namespace wenkit {

void PhraseLookup::AddToFilter(uint32_t prefix) {
  const uint64_t hash = uint64_t{prefix} * 0x9E3779B97F4A7C15ull;
  filter_[hash >> (64 - Filter::kWordBits)] |= Filter::Bits(hash);
}

PhraseLookup::PhraseLookup(PhraseSet set, const PhraseLists& lists) : set_(set) {
  const std::vector<std::string>& phrases = lists.PhraseList;
  const std::vector<std::string>& replacements = lists.ReplacementList;
  const std::vector<KeyRange>& table = lists.KeyTable;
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
      const std::string& phrase = phrases[i];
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

  entries_.reserve(items.size());
  size_t byteCount = 0;
  for (const Item& item : items) {
    byteCount += phrases[item.Index].size() + replacements[item.Index].size();
  }
  bytes_.reserve(byteCount);
  // items is sorted by slot, short entries first, then long ones by prefix.
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    const std::string& phrase = phrases[item.Index];
    const std::string& replacement = replacements[item.Index];
    const auto offset = static_cast<uint32_t>(bytes_.size());
    const bool kept = replacement == phrase;
    bytes_ += phrase;
    if (!kept) bytes_ += replacement;
    entries_.push_back(Entry{item.Index, offset, static_cast<uint32_t>(phrase.size()),
                             kept ? Entry::kKept : static_cast<uint32_t>(replacement.size())});
    if (!item.Long) {
      if (shortRuns_.empty() || shortRuns_.back().Slot != item.Slot) {
        shortRuns_.push_back(ShortRun{item.Slot, static_cast<uint32_t>(k), 0});
      }
      shortRuns_.back().End = static_cast<uint32_t>(k + 1);
    }
  }
  // Freed first, so that the tables below can reuse its memory: the program
  // starts on every run, and fresh pages cost a fault each.
  std::vector<Item>().swap(items);

  // A long entry's first four bytes tell its slot, so one table keyed by them
  // serves every slot; the entries of a group lie together.
  auto prefixOf = [this](const Entry& e) { return Load4(Bytes(e.PhraseOffset)); };
  auto sameGroup = [&](const Entry& a, const Entry& b) {
    return a.PhraseLength >= 4 && b.PhraseLength >= 4 && prefixOf(a) == prefixOf(b);
  };
  size_t groupCount = 0;
  for (size_t k = 0; k < entries_.size(); ++k) {
    if (entries_[k].PhraseLength >= 4 && (k == 0 || !sameGroup(entries_[k - 1], entries_[k]))) {
      ++groupCount;
    }
  }
  filter_.assign(size_t{1} << Filter::kWordBits, 0);
  const size_t cells = std::bit_ceil(std::max<size_t>(16, groupCount + groupCount / 2));
  groupShift_ = 64 - std::countr_zero(cells);
  groups_.assign(cells, Group{});
  for (size_t g = 0; g < entries_.size();) {
    size_t groupEnd = g + 1;
    if (entries_[g].PhraseLength < 4) {
      g = groupEnd;
      continue;
    }
    while (groupEnd < entries_.size() && sameGroup(entries_[g], entries_[groupEnd])) ++groupEnd;
    const uint32_t prefix = prefixOf(entries_[g]);
    AddToFilter(prefix);
    size_t cell = GroupCell(prefix);
    while (groups_[cell].Begin != groups_[cell].End) cell = (cell + 1) & (cells - 1);
    groups_[cell] = Group{prefix, static_cast<uint32_t>(g), static_cast<uint32_t>(groupEnd)};
    g = groupEnd;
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
