#pragma once
// The phrase sets: data files "b5fix.dat" / "gbfix.dat" in a data folder,
// cached in index files there, their age stamps in its "Wenkit.ini".
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileReading.h"
#include "platform/IniFile.h"

namespace wenkit {

enum class PhraseSet { Big5, Gbk };

struct KeyRange {
  int32_t First = -1;  // -1: empty slot
  int32_t Last = -1;
};

inline constexpr int kBig5Slots = 22848;
inline constexpr int kGbkSlots = 32320;

// An allocator whose resize leaves new numbers unset: the line starts are
// all written right after, so zeroing them first would only cost time.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// A list of byte strings kept as one text, every entry followed by CR LF as
// the list files hold them: a list loaded from its file keeps that file's
// bytes as they are (mapped), with no string per entry, and a list built in
// memory is the text its file is written from.
class EntryList {
 public:
  EntryList() = default;
  EntryList(std::initializer_list<std::string_view> entries);
  // The lines of a list file (ending in CR LF, LF or CR; a break at the very
  // end adds no empty line).
  static EntryList FromText(std::string text);
  static EntryList FromFile(FileMapping file);

  size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t k) const {
    const char* data = Text().data();
    uint32_t end = starts_[k + 1];
    // A line ends in CR LF, LF or CR, or at the end of the text; its entry
    // holds no break (the data's lines are split at every one).
    if (end > starts_[k] && data[end - 1] == '\n') --end;
    if (end > starts_[k] && data[end - 1] == '\r') --end;
    return std::string_view(data + starts_[k], end - starts_[k]);
  }
  // The first two bytes of entry k, or as many as it has, found from its
  // start alone (an entry holds no CR or LF: they end its line); their count.
  size_t FirstBytes(size_t k, unsigned char (&bytes)[2]) const {
    const char* data = Text().data();
    size_t n = 0;
    for (uint32_t at = starts_[k]; n < 2 && at < starts_[k + 1]; ++at) {
      if (data[at] == '\r' || data[at] == '\n') break;
      bytes[n++] = static_cast<unsigned char>(data[at]);
    }
    return n;
  }
  // The first two bytes of entry k's line as one number, or -1 when the
  // line is shorter: entries with the same number have the same first bytes.
  int32_t LeadPair(size_t k) const {
    if (starts_[k + 1] - starts_[k] < 2) return -1;
    const auto* at = reinterpret_cast<const unsigned char*>(Text().data()) + starts_[k];
    return at[0] << 8 | at[1];
  }
  // One past the last entry from k on whose line begins with the two bytes
  // entry k's does (k + 1 when its line is shorter): the entries of such a
  // run share their first character.
  size_t EndOfLeadRun(size_t k) const {
    if (LeadPair(k) == -1) return k + 1;
    // The two bytes compared as one number, in whatever byte order.
    const char* data = Text().data();
    const uint32_t* starts = starts_.data();
    const size_t count = size();
    uint16_t pair;
    std::memcpy(&pair, data + starts[k], 2);
    size_t next = k + 1;
    for (; next < count && starts[next + 1] - starts[next] >= 2; ++next) {
      uint16_t lead;
      std::memcpy(&lead, data + starts[next], 2);
      if (lead != pair) break;
    }
    return next;
  }
  void push_back(std::string_view entry);
  // Every entry followed by CR LF, an empty entry as an empty line.
  std::string_view Text() const { return file_ ? file_->View() : std::string_view(text_); }

 private:
  void FindStarts();

  std::string text_;
  std::shared_ptr<const FileMapping> file_;  // when set, the text instead of text_
  std::vector<uint32_t, UnsetAllocator<uint32_t>> starts_;  // where each entry's line begins, then the text's end
};

// Each slot's range of entries, most of them empty: a small number per slot
// (0 for an empty one) leads to the ranges in use, so that a start fills and
// touches a quarter of the memory a range per slot would take.
class SlotTable {
 public:
  SlotTable() = default;
  // Room for a range in one slot of eight, about what the data uses.
  explicit SlotTable(size_t slots) : index_(slots) { ranges_.reserve(slots / 8); }

  size_t size() const { return index_.size(); }
  KeyRange operator[](size_t slot) const {
    return index_[slot] == 0 ? KeyRange{} : ranges_[index_[slot] - 1u];
  }
  // Gives whether the slot was empty before.
  bool Set(size_t slot, KeyRange range) {
    if (index_[slot] != 0) {
      ranges_[index_[slot] - 1u] = range;
      return false;
    }
    ranges_.push_back(range);
    index_[slot] = static_cast<uint16_t>(ranges_.size());
    return true;
  }

 private:
  std::vector<uint16_t> index_;  // 0, or one more than the slot's place in ranges_
  std::vector<KeyRange> ranges_;
};
static_assert(kGbkSlots < UINT16_MAX, "a slot's number must fit in its index");

// One set as loaded: the phrase list (greatest phrase first), the replacement
// of each phrase, and each slot's range of entries in the phrase list.
struct PhraseLists {
  EntryList PhraseList;
  EntryList ReplacementList;
  SlotTable KeyTable;              // kBig5Slots or kGbkSlots slots, or none when empty
  bool Incomplete = false;         // a rebuild failed: the set holds what it had filled

  // A set with no entry and every slot empty.
  static PhraseLists Empty(PhraseSet set);
  // The slot's range; a slot outside the table is empty.
  KeyRange Range(int slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < KeyTable.size() ? KeyTable[slot] : KeyRange{};
  }
};

// Loads the set from its index files in dataDir (a folder name ending in "/")
// when current (the index files there, the Age key equal to the data file's
// age stamp and the digest key to its bytes' digest), else rebuilds them from
// the data file. A failed rebuild prints
// one line on standard error (even under /q) and gives what it had filled so
// far, marked Incomplete; the run goes on.
PhraseLists LoadPhraseTables(PhraseSet set, const std::string& dataDir);
// The same, first asking settings (dataDir's Wenkit.ini as the run read it)
// whether the index is current; only a run that finds it out of date reads
// the file again, when its turn to rebuild has come.
PhraseLists LoadPhraseTables(PhraseSet set, const std::string& dataDir,
                             const IniSnapshot& settings);
bool PhraseIndexIsCurrent(PhraseSet set, const std::string& dataDir);
// The set from the bytes of a data file, built in memory as a rebuild builds
// it, with no file read or written; std::runtime_error when the data is bad.
PhraseLists PhraseListsFromData(PhraseSet set, std::string_view data);

// What tells the two sets apart.
struct PhraseSetInfo {
  const char* DataFile;         // "b5fix.dat"
  const char* PhraseFile;       // "b5_1.ndx"
  const char* ReplacementFile;  // "b5_2.ndx"
  const char* KeyFile;          // "key1.ndx"
  const char* AgeKey;           // "Ageb5fix" in Wenkit.ini, section "Data"
  // "Hashb5fix" beside it: the digest of the data the index was built from,
  // which an edit keeps only by chance (2^-64), whereas the age stamp counts
  // in two-second steps and a copy may bring its time along.
  const char* DigestKey;
};
const PhraseSetInfo& InfoOf(PhraseSet set);

// The slot of a character: a byte below 0x81 is a one-byte character, any
// larger value the code of a double-byte one (first byte * 256 + second
// byte). -1 when the character has no slot.
inline int KeySlot(PhraseSet set, uint32_t character) {
  const bool big5 = set == PhraseSet::Big5;
  if (character < 0x81) return static_cast<int>(character) + (big5 ? 22719 : 32191);
  const uint32_t first = big5 ? 0xA140 : 0x8140;
  const uint32_t last = big5 ? 0xF9FE : 0xFEFE;
  if (character < first || character > last) return -1;
  return static_cast<int>(character - first);
}

}  // namespace wenkit
