#include "tables/PhraseTables.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Console.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/FolderTurn.h"
#include "platform/IniFile.h"
#include "platform/ReplacingFile.h"
#include "tables/PhraseDataFile.h"

namespace wenkit {

namespace {

constexpr PhraseSetInfo kBig5Info{"b5fix.dat", "b5_1.ndx", "b5_2.ndx",
                                  "key1.ndx",  "Ageb5fix", "Hashb5fix"};
constexpr PhraseSetInfo kGbkInfo{"gbfix.dat", "gb_1.ndx", "gb_2.ndx",
                                 "key2.ndx",  "Agegbfix", "Hashgbfix"};

std::string IniPath(const std::string& dataDir) { return dataDir + "Wenkit.ini"; }

bool Exists(const std::string& path) { return FileAgeStamp(path) != -1; }

// The digest of a data file's bytes as 16 hex digits. Four lanes take turns
// with the eight-byte words, so that their multiplications overlap. Each
// step maps a lane's state one to one for any word and the word one to one
// for any state, and the lanes are folded into one the same way, so a change
// within one word always shows; others show but by chance. Words are read
// little-endian, so that every machine gives the same digest.
std::string DataDigest(std::string_view data) {
  auto step = [](uint64_t state, uint64_t word) {
    return std::rotl(state ^ (word * 0xBF58476D1CE4E5B9ull), 31) * 0x94D049BB133111EBull;
  };
  auto wordAt = [&data](size_t at, size_t n) {
    uint64_t word = 0;
    std::memcpy(&word, data.data() + at, n);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  };
  uint64_t lanes[4] = {0x9E3779B97F4A7C15ull ^ data.size(), 1, 2, 3};
  size_t at = 0;
  for (; data.size() - at >= 32; at += 32) {
    for (size_t k = 0; k < 4; ++k) lanes[k] = step(lanes[k], wordAt(at + 8 * k, 8));
  }
  for (; data.size() - at >= 8; at += 8) lanes[0] = step(lanes[0], wordAt(at, 8));
  uint64_t state = step(lanes[0], wordAt(at, data.size() - at));
  for (size_t k = 1; k < 4; ++k) state = step(state, lanes[k]);
  state ^= state >> 32;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(state));
  return hex;
}

// One record of a key file: a slot and its range, each a signed 32-bit
// little-endian integer.
struct KeyRecord {
  int32_t Slot;
  KeyRange Range;

  static constexpr size_t kSize = 12;
  static KeyRecord ReadFrom(const char* in) {
    int32_t values[3];
    for (int32_t& value : values) {
      uint32_t v = 0;
      for (int shift = 0; shift < 32; shift += 8)
        v |= uint32_t{static_cast<unsigned char>(*in++)} << shift;
      value = static_cast<int32_t>(v);
    }
    return KeyRecord{values[0], KeyRange{values[1], values[2]}};
  }
  void WriteTo(char* out) const {
    for (int32_t value : {Slot, Range.First, Range.Last}) {
      const auto v = static_cast<uint32_t>(value);
      for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>(v >> shift);
    }
  }
};

#if defined(__SSE2__)
// The number of LF bytes in the text, sixteen at a time: each byte lane
// tallies its LFs for up to 255 blocks before the lanes are summed.
size_t CountLfs(std::string_view text) {
  const char* data = text.data();
  const size_t size = text.size();
  const __m128i lfs = _mm_set1_epi8('\n');
  size_t count = 0;
  size_t i = 0;
  while (size - i >= 16) {
    const size_t blocks = std::min<size_t>((size - i) / 16, 255);
    __m128i tally = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      tally = _mm_sub_epi8(tally, _mm_cmpeq_epi8(block, lfs));
    }
    const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
  return count + static_cast<size_t>(std::count(data + i, data + size, '\n'));
}

// The flags of the 64 bytes at data that equal the byte of wanted.
uint64_t FlagsOf(const char* data, __m128i wanted) {
  uint64_t flags = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
    flags |= static_cast<uint64_t>(
                 static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))))
             << (16 * part);
  }
  return flags;
}
#endif

// The line starts of a text in which every CR is followed by an LF, as in
// every list file the program writes: 0, then one after each LF. 64 bytes
// at a time, a chunk's starts stored four without a branch; false
// at the first CR that ends a line by itself, and where SSE2 is missing.
bool FindLfLineStarts(std::string_view text,
                      std::vector<uint32_t, UnsetAllocator<uint32_t>>& starts) {
#if defined(__SSE2__)
  const char* data = text.data();
  const auto size = static_cast<uint32_t>(text.size());
  // Room for every start, and for the three extra stores of the last chunk.
  starts.resize(CountLfs(text) + 1 + 3);
  uint32_t* out = starts.data();
  *out++ = 0;
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  uint64_t crBefore = 0;  // 1: the byte before is a CR, which wants an LF now
  uint32_t i = 0;
  for (; size - i >= 64; i += 64) {
    const uint64_t lf = FlagsOf(data + i, lfs);
    const uint64_t cr = FlagsOf(data + i, crs);
    if ((((cr << 1) | crBefore) & ~lf) != 0) return false;
    crBefore = cr >> 63;
    // Four starts at a time; those past the last flag are overwritten by the
    // next chunk's. Bit 63 stands in for a flag when none is left, so that
    // the lowest flag needs no branch for an empty mask.
    uint64_t left = lf;
    auto nextStart = [&left, i] {
      const auto at = static_cast<uint32_t>(__builtin_ctzll(left | (uint64_t{1} << 63)));
      left &= left - 1;
      return i + 1 + at;
    };
    uint32_t* const end = out + std::popcount(lf);
    for (; out < end; out += 4) {
      out[0] = nextStart();
      out[1] = nextStart();
      out[2] = nextStart();
      out[3] = nextStart();
    }
    out = end;
  }
  for (; i < size; ++i) {
    if (crBefore != 0 && data[i] != '\n') return false;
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
// next one begins, so a failure leaves the run in progress empty. Gives the
// number of slots in use.
size_t FillKeyTable(PhraseSet set, const EntryList& phrases, SlotTable& table) {
  size_t used = 0;
  auto commit = [&table, &used](int slot, int32_t first, int32_t last) {
    if (table.Set(static_cast<size_t>(slot), KeyRange{first, last})) ++used;
  };
  int runSlot = -1;
  int32_t runFirst = 0;
  const int32_t count = static_cast<int32_t>(phrases.size());
  // Most entries begin as the one before, whose slot is the run's: only the
  // first entry of each run of equal first bytes is looked at.
  for (int32_t i = 0, next = 0; i < count; i = next) {
    next = static_cast<int32_t>(phrases.EndOfLeadRun(static_cast<size_t>(i)));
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
    if (runSlot != -1) commit(runSlot, runFirst, i - 1);
    runSlot = slot;
    runFirst = i;
  }
  if (runSlot != -1) commit(runSlot, runFirst, count - 1);
  return used;
}

// The key file's records for a filled key table: one for each slot in use,
// in slot order.
std::string KeyRecordsOf(const SlotTable& table) {
  std::string records;
  char bytes[KeyRecord::kSize];
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].First == -1) continue;
    KeyRecord{static_cast<int32_t>(slot), table[slot]}.WriteTo(bytes);
    records.append(bytes, sizeof bytes);
  }
  return records;
}

// Whether keys are the records of the table, which has used slots in use:
// as many records, in rising slot order, each of a slot in use and with its
// range. The records are read, not built, so that the slots need no scan.
bool IsKeyFileOf(const SlotTable& table, size_t used, std::string_view keys) {
  if (keys.size() != used * KeyRecord::kSize) return false;
  int64_t slotBefore = -1;
  for (size_t at = 0; at < keys.size(); at += KeyRecord::kSize) {
    const KeyRecord record = KeyRecord::ReadFrom(keys.data() + at);
    if (record.Slot <= slotBefore || static_cast<size_t>(record.Slot) >= table.size()) return false;
    const KeyRange range = table[static_cast<size_t>(record.Slot)];
    if (range.First == -1 || range.First != record.Range.First || range.Last != record.Range.Last) {
      return false;
    }
    slotBefore = record.Slot;
  }
  return true;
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
      const size_t used = FillKeyTable(set, lists.PhraseList, lists.KeyTable);
      if (IsKeyFileOf(lists.KeyTable, used, keys.View())) return true;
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
  const std::string data = ReadWholeFile(dataPath);
  if (!FillLists(data, lists)) return;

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

  // The two keys in one write: the index files and both keys are one set.
  IniFile(IniPath(dataDir))
      .WriteStrings("Data",
                    {{info.AgeKey, std::to_string(age)}, {info.DigestKey, DataDigest(data)}}, turn);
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
      {}, {}, SlotTable(set == PhraseSet::Big5 ? kBig5Slots : kGbkSlots)};
}

namespace {

bool IndexIsCurrent(PhraseSet set, const std::string& dataDir, const IniSnapshot& settings) {
  const PhraseSetInfo& info = InfoOf(set);
  if (!Exists(dataDir + info.PhraseFile) || !Exists(dataDir + info.ReplacementFile) ||
      !Exists(dataDir + info.KeyFile)) {
    return false;
  }
  const int32_t age = settings.ReadInteger("Data", info.AgeKey, 0);
  const std::string dataPath = dataDir + info.DataFile;
  if (age != FileAgeStamp(dataPath)) return false;
  // An index built before the digest key was kept may be stale as well: it
  // is rebuilt once rather than trusted.
  const std::string digest = settings.ReadString("Data", info.DigestKey, "");
  try {
    // Mapped, not read: the page cache's own pages, no copy at every start.
    return !digest.empty() && digest == DataDigest(MapWholeFile(dataPath).View());
  } catch (const std::exception&) {
    return false;
  }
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
    WriteConsoleLine(std::string("Error: Cannot open \"") + info.DataFile + "\".",
                     ConsoleStream::Error);
    lists.Incomplete = true;
  }
  return lists;
}

PhraseLists PhraseListsFromData(PhraseSet set, std::string_view data) {
  PhraseLists lists = PhraseLists::Empty(set);
  if (FillLists(data, lists)) FillKeyTable(set, lists.PhraseList, lists.KeyTable);
  return lists;
}

}  // namespace wenkit
