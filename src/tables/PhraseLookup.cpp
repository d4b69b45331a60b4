#include "tables/PhraseLookup.h"

#include <algorithm>
#include <bit>

namespace wenkit {

void PhraseLookup::Build(PhraseSet set) {
  const std::vector<std::string>& phrases = PhraseListOf(set);
  const std::vector<std::string>& replacements = ReplacementListOf(set);
  const std::span<const KeyRange> table = KeyTableOf(set);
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
      // An empty phrase would match everywhere without moving on.
      if (phrase.empty()) continue;
      const bool isLong = phrase.size() >= 4;
      items.push_back(Item{static_cast<uint32_t>(slot), isLong ? 1u : 0u,
                           isLong ? Load4(phrase.data()) : 0u, static_cast<uint32_t>(i)});
    }
  }
  std::sort(items.begin(), items.end());

  slots_.assign(table.size(), SlotEntries{});
  entries_.clear();
  entries_.reserve(items.size());
  bytes_.clear();
  size_t groupCount = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    const std::string& phrase = phrases[item.Index];
    const std::string& replacement = replacements[item.Index];
    const auto offset = static_cast<uint32_t>(bytes_.size());
    bytes_ += phrase;
    bytes_ += replacement;
    entries_.push_back(Entry{item.Index, offset, static_cast<uint32_t>(phrase.size()),
                             offset + static_cast<uint32_t>(phrase.size()),
                             static_cast<uint32_t>(replacement.size())});
    if (item.Long && (k == 0 || items[k - 1].Slot != item.Slot || !items[k - 1].Long ||
                      items[k - 1].Prefix != item.Prefix)) {
      ++groupCount;
    }
  }

  const size_t cells = std::bit_ceil(std::max<size_t>(16, groupCount * 2));
  hashShift_ = 64 - std::countr_zero(cells);
  groups_.assign(cells, Group{});
  for (size_t k = 0; k < items.size();) {
    const Item& item = items[k];
    size_t end = k + 1;
    while (end < items.size() && items[end].Slot == item.Slot && items[end].Long == item.Long &&
           items[end].Prefix == item.Prefix) {
      ++end;
    }
    SlotEntries& slot = slots_[item.Slot];
    slot.Used = true;
    if (!item.Long) {
      slot.ShortBegin = static_cast<uint32_t>(k);
      slot.ShortEnd = static_cast<uint32_t>(end);
    } else {
      size_t cell = HashCell(item.Slot, item.Prefix);
      while (groups_[cell].Begin != groups_[cell].End) cell = (cell + 1) & (cells - 1);
      groups_[cell] =
          Group{item.Slot, item.Prefix, static_cast<uint32_t>(k), static_cast<uint32_t>(end)};
    }
    k = end;
  }

  version_ = PhraseTablesVersion(set);
  entryCount_ = phrases.size();
  built_ = true;
}

const PhraseLookup::Entry* PhraseLookup::Match(int slotNumber, const unsigned char* text,
                                               size_t left) const {
  const SlotEntries& slot = slots_[static_cast<size_t>(slotNumber)];
  const Entry* found = nullptr;
  for (uint32_t k = slot.ShortBegin; k < slot.ShortEnd; ++k) {
    const Entry& e = entries_[k];
    if (e.PhraseLength <= left && std::memcmp(text, Bytes(e.PhraseOffset), e.PhraseLength) == 0) {
      found = &e;
      break;
    }
  }
  if (left < 4) return found;
  const uint32_t prefix = Load4(text);
  const auto slotKey = static_cast<uint32_t>(slotNumber);
  const size_t mask = groups_.size() - 1;
  for (size_t cell = HashCell(slotKey, prefix);; cell = (cell + 1) & mask) {
    const Group& g = groups_[cell];
    if (g.Begin == g.End) return found;
    if (g.Prefix != prefix || g.Slot != slotKey) continue;
    for (uint32_t k = g.Begin; k < g.End; ++k) {
      const Entry& e = entries_[k];
      // A short entry earlier in the list has already won.
      if (found && e.Index > found->Index) return found;
      if (e.PhraseLength <= left &&
          std::memcmp(text + 4, Bytes(e.PhraseOffset) + 4, e.PhraseLength - 4) == 0) {
        return &e;
      }
    }
    return found;
  }
}

const PhraseLookup& CurrentPhraseLookup(PhraseSet set) {
  static PhraseLookup big5, gbk;
  PhraseLookup& lookup = set == PhraseSet::Big5 ? big5 : gbk;
  if (!lookup.BuiltFor(PhraseTablesVersion(set), PhraseListOf(set).size())) lookup.Build(set);
  return lookup;
}

}  // namespace wenkit
