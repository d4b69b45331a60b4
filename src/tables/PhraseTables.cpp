#include "tables/PhraseTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tables/PhraseDataFile.h"

namespace wenkit {

namespace {

// The number of bits set in each byte value: a plain x86-64 has no
// instruction that counts them.
constexpr auto kBitsIn = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned v = 0; v < 256; ++v) bits[v] = static_cast<uint8_t>(std::popcount(v));
  return bits;
}();

constexpr PhraseSetInfo kBig5Info{"b5fix.dat", "b5_1.ndx", "b5_2.ndx", "key1.ndx", "Ageb5fix"};
constexpr PhraseSetInfo kGbkInfo{"gbfix.dat", "gb_1.ndx", "gb_2.ndx", "key2.ndx", "Agegbfix"};

std::string IniPath(const std::string& dataDir) { return dataDir + "Wenkit.ini"; }

bool Exists(const std::string& path) { return FileAgeStamp(path) != -1; }

// One record of a key file: a slot and its range, each a signed 32-bit
// little-endian integer.
struct KeyRecord {
  int32_t Slot;
  KeyRange Range;

  static constexpr size_t kSize = 12;
  void WriteTo(char* out) const {
    for (int32_t value : {Slot, Range.First, Range.Last}) {
      const auto v = static_cast<uint32_t>(value);
      for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>(v >> shift);
    }
  }
};

// The line starts of a text in which every CR is followed by an LF, as in
// every list file the program writes: 0, then one after each LF. Sixteen
// bytes at a time, a block's starts stored without a branch for each; false
// at the first CR that ends a line by itself, and where SSE2 is missing.
bool FindLfLineStarts(std::string_view text, std::vector<uint32_t>& starts) {
#if defined(__SSE2__)
  const char* data = text.data();
  const auto size = static_cast<uint32_t>(text.size());
  // Room for every start, and for the four stores of the last block.
  starts.resize(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1 + 4);
  uint32_t* out = starts.data();
  *out++ = 0;
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  bool crBefore = false;  // the byte before is a CR, which wants an LF now
  uint32_t i = 0;
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto lf = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs)));
    const auto cr = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs)));
    if (crBefore && (lf & 1) == 0) return false;
    if ((cr & ~(lf >> 1) & 0x7FFF) != 0) return false;
    crBefore = (cr >> 15) != 0;
    // Bit 16 stands in for a flag when none is left, so that the lowest
    // flag needs no branch for an empty mask.
    uint32_t left = lf;
    auto nextStart = [&left, i] {
      const auto at = static_cast<uint32_t>(__builtin_ctz(left | 0x10000));
      left &= left - 1;
      return i + 1 + at;
    };
    out[0] = nextStart();
    out[1] = nextStart();
    out[2] = nextStart();
    out[3] = nextStart();
    for (unsigned k = 4; left != 0; ++k) out[k] = nextStart();
    out += kBitsIn[lf & 0xFF] + kBitsIn[lf >> 8];
  }
  for (; i < size; ++i) {
    if (crBefore && data[i] != '\n') return false;
    crBefore = data[i] == '\r';
    if (data[i] == '\n') *out++ = i + 1;
  }
  // A CR at the very end ends the last line, as the end of the text would.
  starts.resize(static_cast<size_t>(out - starts.data()));
  return true;
#else
  (void)text;
  (void)starts;
  return false;
#endif
}

// A NUL byte has no place in the phrase data or its index: rather than end
// the set there, the file is taken as damaged.
void RefuseNul(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw std::runtime_error("NUL byte");
}

EntryList LoadList(const std::string& path) {
  FileMapping file = MapWholeFile(path);
  RefuseNul(file.View());
  return EntryList::FromFile(std::move(file));
}

// An index file about to be written: one that is no regular file (a FIFO, a
// device, a link to either) is no index and goes; one that is loses its
// attributes, so that it can be replaced.
void MakeWayForIndexFile(const std::string& path) {
  if (!IsReplaceable(path)) RemoveFile(path);
  if (Exists(path)) FileClearAttributes(path);
}

// Fills the key table from the phrase list: each maximal run of entries with
// the same slot becomes that slot's range. A run is committed only when the
// next one begins, so a failure leaves the run in progress empty.
void FillKeyTable(PhraseSet set, const EntryList& phrases, std::vector<KeyRange>& table) {
  int runSlot = -1;
  int32_t runFirst = 0;
  const int32_t count = static_cast<int32_t>(phrases.size());
  for (int32_t i = 0; i < count; ++i) {
    unsigned char first[2];
    const size_t known = phrases.FirstBytes(static_cast<size_t>(i), first);
    if (known == 0) throw std::runtime_error("empty phrase");
    uint32_t character = first[0];
    if (first[0] >= 0x81) {
      character = first[0] << 8;
      if (known > 1) character |= first[1];
    }
    // A first character without a slot can never match; its entry stays in
    // the lists but marks no slot.
    const int slot = KeySlot(set, character);
    if (slot == runSlot) continue;
    if (runSlot != -1) table[static_cast<size_t>(runSlot)] = KeyRange{runFirst, i - 1};
    runSlot = slot;
    runFirst = i;
  }
  if (runSlot != -1) table[static_cast<size_t>(runSlot)] = KeyRange{runFirst, count - 1};
}

// The key file's records for a filled key table: one for each slot in use,
// in slot order.
template <class RecordFunction>
void ForEachKeyRecord(std::span<const KeyRange> table, RecordFunction&& record) {
  char bytes[KeyRecord::kSize];
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].First == -1) continue;
    KeyRecord{static_cast<int32_t>(slot), table[slot]}.WriteTo(bytes);
    record(std::string_view(bytes, sizeof bytes));
  }
}

std::string KeyRecordsOf(std::span<const KeyRange> table) {
  std::string records;
  ForEachKeyRecord(table, [&records](std::string_view record) { records.append(record); });
  return records;
}

// Whether keys are the records of the table, without building them.
bool IsKeyFileOf(std::span<const KeyRange> table, std::string_view keys) {
  size_t at = 0;
  bool same = true;
  ForEachKeyRecord(table, [&](std::string_view record) {
    // Of a fixed size, so that the compare is a few loads, not a call.
    same = same && at + KeyRecord::kSize <= keys.size() &&
           std::memcmp(keys.data() + at, record.data(), KeyRecord::kSize) == 0;
    at += KeyRecord::kSize;
  });
  return same && at == keys.size();
}

// Loads the set from its index files. An index that cannot be read, or is
// not the one a rebuild from its own lists would write (the two lists of
// different lengths, a key file cut short, emptied or changed), was damaged
// outside the program: it is refused (false), so that the caller rebuilds it.
bool LoadFromIndex(PhraseSet set, const std::string& dataDir, PhraseLists& lists) {
  const PhraseSetInfo& info = InfoOf(set);
  try {
    const FileMapping keys = MapWholeFile(dataDir + info.KeyFile);
    lists.PhraseList = LoadList(dataDir + info.PhraseFile);
    lists.ReplacementList = LoadList(dataDir + info.ReplacementFile);
    if (lists.PhraseList.size() == lists.ReplacementList.size()) {
      FillKeyTable(set, lists.PhraseList, lists.KeyTable);
      if (IsKeyFileOf(lists.KeyTable, keys.View())) return true;
    }
  } catch (const std::exception&) {
    // refused below
  }
  lists = PhraseLists::Empty(set);
  return false;
}

// Fills the two lists from the lines of a data file; false when it holds no
// entry. A failure leaves the entries so far, and no slot.
bool FillLists(std::string_view data, PhraseLists& lists) {
  EntryList& phrases = lists.PhraseList;
  EntryList& replacements = lists.ReplacementList;
  RefuseNul(data);
  // The two header lines go.
  std::vector<std::string_view> lines;
  SplitLines(data, lines);
  if (lines.size() < 2) throw std::runtime_error("no header");
  if (lines.size() == 2) return false;
  lines.erase(lines.begin(), lines.begin() + 2);

  // string_view compares bytes as unsigned values, a prefix first.
  std::sort(lines.begin(), lines.end());

  // From the greatest line down, so that a longer phrase comes before its
  // beginnings.
  PhraseLine entry;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!ParsePhraseLine(*line, entry)) throw std::runtime_error("line without a field");
    phrases.push_back(entry.Phrase);
    replacements.push_back(entry.Replacement);
  }
  return true;
}

// Rebuilds the set and its index files into lists, which start empty. Runs
// on the folder's turn, which the Age key's write needs.
void Rebuild(PhraseSet set, const std::string& dataDir, const FolderTurn& turn,
             PhraseLists& lists) {
  const PhraseSetInfo& info = InfoOf(set);
  // The stamp is taken before the read, so an edit made while the rebuild
  // runs makes the next run rebuild again.
  const std::string dataPath = dataDir + info.DataFile;
  const int32_t age = FileAgeStamp(dataPath);
  if (!FillLists(ReadWholeFile(dataPath), lists)) return;

  const std::string phrasePath = dataDir + info.PhraseFile;
  const std::string replacementPath = dataDir + info.ReplacementFile;
  MakeWayForIndexFile(phrasePath);
  MakeWayForIndexFile(replacementPath);
  WriteFileReplacing(phrasePath, lists.PhraseList.Text());
  WriteFileReplacing(replacementPath, lists.ReplacementList.Text());
  FileSetReadOnly(phrasePath);
  FileSetReadOnly(replacementPath);

  FillKeyTable(set, lists.PhraseList, lists.KeyTable);

  const std::string records = KeyRecordsOf(lists.KeyTable);
  const std::string keyPath = dataDir + info.KeyFile;
  MakeWayForIndexFile(keyPath);
  WriteFileReplacing(keyPath, records);
  FileSetReadOnly(keyPath);

  IniFile(IniPath(dataDir)).WriteInteger("Data", info.AgeKey, age, turn);
}

}  // namespace

EntryList::EntryList(std::initializer_list<std::string_view> entries) {
  for (std::string_view entry : entries) push_back(entry);
}

EntryList EntryList::FromText(std::string text) {
  EntryList list;
  list.text_ = std::move(text);
  list.FindStarts();
  return list;
}

EntryList EntryList::FromFile(FileMapping file) {
  EntryList list;
  list.file_ = std::make_shared<const FileMapping>(std::move(file));
  list.FindStarts();
  return list;
}

void EntryList::FindStarts() {
  const std::string_view text = Text();
  if (text.size() >= UINT32_MAX) throw std::length_error("list file too large");
  const auto size = static_cast<uint32_t>(text.size());
  if (!FindLfLineStarts(text, starts_)) {
    // A CR that ends a line by itself: the breaks one byte at a time.
    starts_.assign(1, 0);
    for (uint32_t i = 0; i < size; ++i) {
      const char c = text[i];
      if (c != '\r' && c != '\n') continue;
      if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    }
  }
  // The last entry may lack its break.
  if (starts_.back() != size) starts_.push_back(size);
  if (starts_.size() == 1) starts_.clear();
}

void EntryList::push_back(std::string_view entry) {
  if (file_) {
    text_.assign(file_->View());
    file_.reset();
  }
  if (starts_.empty()) starts_.push_back(0);
  text_.append(entry).append("\r\n");
  if (text_.size() >= UINT32_MAX) throw std::length_error("list too large");
  starts_.push_back(static_cast<uint32_t>(text_.size()));
}

const PhraseSetInfo& InfoOf(PhraseSet set) { return set == PhraseSet::Big5 ? kBig5Info : kGbkInfo; }

PhraseLists PhraseLists::Empty(PhraseSet set) {
  return PhraseLists{
      {}, {}, std::vector<KeyRange>(set == PhraseSet::Big5 ? kBig5Slots : kGbkSlots)};
}

namespace {

bool IndexIsCurrent(PhraseSet set, const std::string& dataDir, const IniSnapshot& settings) {
  const PhraseSetInfo& info = InfoOf(set);
  if (!Exists(dataDir + info.PhraseFile) || !Exists(dataDir + info.ReplacementFile) ||
      !Exists(dataDir + info.KeyFile)) {
    return false;
  }
  const int32_t age = settings.ReadInteger("Data", info.AgeKey, 0);
  return age == FileAgeStamp(dataDir + info.DataFile);
}

}  // namespace

bool PhraseIndexIsCurrent(PhraseSet set, const std::string& dataDir) {
  return IndexIsCurrent(set, dataDir, IniSnapshot(IniPath(dataDir)));
}

PhraseLists LoadPhraseTables(PhraseSet set, const std::string& dataDir) {
  return LoadPhraseTables(set, dataDir, IniSnapshot(IniPath(dataDir)));
}

PhraseLists LoadPhraseTables(PhraseSet set, const std::string& dataDir,
                             const IniSnapshot& settings) {
  PhraseLists lists = PhraseLists::Empty(set);
  if (IndexIsCurrent(set, dataDir, settings) && LoadFromIndex(set, dataDir, lists)) return lists;
  try {
    // Runs that find the index out of date rebuild it one after another, each
    // the whole set in one turn, so that it is never left made of the files
    // of two rebuilds; a run that finds it rebuilt meanwhile loads it.
    const FolderTurn turn(dataDir);
    if (turn.TimedOut()) throw std::runtime_error("the folder's turn did not come");
    if (PhraseIndexIsCurrent(set, dataDir) && LoadFromIndex(set, dataDir, lists)) return lists;
    Rebuild(set, dataDir, turn, lists);
  } catch (const std::exception&) {
    const PhraseSetInfo& info = InfoOf(set);
    WriteConsoleLine(std::string("Error: Cannot open \"") + info.DataFile + "\".");
  }
  return lists;
}

PhraseLists PhraseListsFromData(PhraseSet set, std::string_view data) {
  PhraseLists lists = PhraseLists::Empty(set);
  if (FillLists(data, lists)) FillKeyTable(set, lists.PhraseList, lists.KeyTable);
  return lists;
}

}  // namespace wenkit
