#include "tables/PhraseTables.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tables/PhraseDataFile.h"

namespace wenkit {

std::vector<std::string> Big5PhraseList, Big5ReplacementList;
std::vector<std::string> GbkPhraseList, GbkReplacementList;
std::array<KeyRange, kBig5Slots> Big5KeyTable;
std::array<KeyRange, kGbkSlots> GbkKeyTable;

namespace {

constexpr PhraseSetInfo kBig5Info{"b5fix.dat", "b5_1.ndx", "b5_2.ndx", "key1.ndx", "Ageb5fix"};
constexpr PhraseSetInfo kGbkInfo{"gbfix.dat", "gb_1.ndx", "gb_2.ndx", "key2.ndx", "Agegbfix"};

uint64_t big5Version = 0;
uint64_t gbkVersion = 0;

std::string IniPath(const std::string& dataDir) { return dataDir + "Wenkit.ini"; }

bool Exists(const std::string& path) { return FileAgeStamp(path) != -1; }

// Writes only the slots in use: the tables start out empty, and a run that
// empties them again then leaves their pages untouched.
void EmptySlots(std::span<KeyRange> table) {
  for (KeyRange& range : table) {
    if ((range.First & range.Last) != -1) range = KeyRange{};
  }
}

// One record of a key file: a slot and its range, each a signed 32-bit
// little-endian integer.
struct KeyRecord {
  static constexpr size_t kSize = 12;
  int32_t Slot;
  KeyRange Range;

  static KeyRecord Read(const char* bytes) {
    return KeyRecord{ReadLE32(bytes), KeyRange{ReadLE32(bytes + 4), ReadLE32(bytes + 8)}};
  }
  void AppendTo(std::string& out) const {
    for (int32_t value : {Slot, Range.First, Range.Last}) {
      const auto v = static_cast<uint32_t>(value);
      const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                             static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
      out.append(bytes, 4);
    }
  }

 private:
  static int32_t ReadLE32(const char* p) {
    const auto b = [p](int k) { return static_cast<uint32_t>(static_cast<unsigned char>(p[k])); };
    return static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
  }
};

void LoadList(const std::string& path, std::vector<std::string>& list) {
  const std::string text = ReadWholeFile(path);
  // Every entry ends with a line break, so counting them sizes the list.
  list.clear();
  list.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  ForEachLine(text, [&list](std::string_view line) { list.emplace_back(line); });
}

// Every entry followed by CR LF, an empty entry as an empty line.
void SaveList(const std::string& path, const std::vector<std::string>& list) {
  size_t total = 0;
  for (const std::string& entry : list) total += entry.size() + 2;
  std::string text;
  text.reserve(total);
  for (const std::string& entry : list) {
    text += entry;
    text += "\r\n";
  }
  WriteFileReplacing(path, text);
}

void ClearAttributesIfExists(const std::string& path) {
  if (Exists(path)) FileClearAttributes(path);
}

// Loads the set from its index files. An index whose key records point
// outside the lists, or whose two lists differ in length, was damaged
// outside the program: it is refused (false) so that the caller rebuilds it,
// rather than letting the pass read past the lists.
bool LoadFromIndex(PhraseSet set, const std::string& dataDir) {
  const PhraseSetInfo& info = InfoOf(set);
  std::span<KeyRange> table = KeyTableOf(set);
  std::vector<std::string>& phrases = PhraseListOf(set);
  std::vector<std::string>& replacements = ReplacementListOf(set);
  EmptySlots(table);

  const std::string keys = ReadWholeFile(dataDir + info.KeyFile);
  LoadList(dataDir + info.PhraseFile, phrases);
  LoadList(dataDir + info.ReplacementFile, replacements);

  bool sound = phrases.size() == replacements.size();
  const int64_t count = static_cast<int64_t>(phrases.size());
  // The runs of a sound index share no entry; their total length bounds
  // what the lookup of the pass is built from.
  int64_t covered = 0;
  for (size_t at = 0; sound && at + KeyRecord::kSize <= keys.size(); at += KeyRecord::kSize) {
    const auto [slot, range] = KeyRecord::Read(keys.data() + at);
    const bool used = range.First != -1 && range.Last >= range.First;
    if (slot < 0 || static_cast<size_t>(slot) >= table.size() ||
        (used && (range.First < 0 || range.Last >= count))) {
      sound = false;
      break;
    }
    if (used) covered += int64_t{range.Last} - range.First + 1;
    if (covered > count) sound = false;
    table[static_cast<size_t>(slot)] = range;
  }
  if (!sound) {
    EmptySlots(table);
    phrases.clear();
    replacements.clear();
  }
  return sound;
}

// Fills the key table from the phrase list: each maximal run of entries with
// the same slot becomes that slot's range. A run is committed only when the
// next one begins, so a failure leaves the run in progress empty.
void FillKeyTable(PhraseSet set, const std::vector<std::string>& phrases,
                  std::span<KeyRange> table) {
  int runSlot = -1;
  int32_t runFirst = 0;
  const int32_t count = static_cast<int32_t>(phrases.size());
  for (int32_t i = 0; i < count; ++i) {
    const std::string& phrase = phrases[static_cast<size_t>(i)];
    if (phrase.empty()) throw std::runtime_error("empty phrase");
    const auto b0 = static_cast<unsigned char>(phrase[0]);
    uint32_t character = b0;
    if (b0 >= 0x81) {
      character = b0 << 8;
      if (phrase.size() > 1) character |= static_cast<unsigned char>(phrase[1]);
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

void Rebuild(PhraseSet set, const std::string& dataDir) {
  const PhraseSetInfo& info = InfoOf(set);
  std::span<KeyRange> table = KeyTableOf(set);
  std::vector<std::string>& phrases = PhraseListOf(set);
  std::vector<std::string>& replacements = ReplacementListOf(set);
  EmptySlots(table);
  phrases.clear();
  replacements.clear();

  // The two header lines go. The stamp is taken before the read, so an edit
  // made while the rebuild runs makes the next run rebuild again.
  const std::string dataPath = dataDir + info.DataFile;
  const int32_t age = FileAgeStamp(dataPath);
  const std::string text = ReadWholeFile(dataPath);
  std::vector<std::string_view> lines;
  SplitLines(text, lines);
  if (lines.size() < 2) throw std::runtime_error("no header");
  if (lines.size() == 2) return;
  lines.erase(lines.begin(), lines.begin() + 2);

  // string_view compares bytes as unsigned values, a prefix first.
  std::sort(lines.begin(), lines.end());

  // From the greatest line down, so that a longer phrase comes before its
  // beginnings. A failure here leaves the entries so far, and no slot.
  phrases.reserve(lines.size());
  replacements.reserve(lines.size());
  PhraseLine entry;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!ParsePhraseLine(*line, entry)) throw std::runtime_error("line without a field");
    phrases.push_back(entry.Phrase);
    replacements.push_back(entry.Replacement);
  }

  const std::string phrasePath = dataDir + info.PhraseFile;
  const std::string replacementPath = dataDir + info.ReplacementFile;
  ClearAttributesIfExists(phrasePath);
  ClearAttributesIfExists(replacementPath);
  SaveList(phrasePath, phrases);
  SaveList(replacementPath, replacements);
  FileSetReadOnly(phrasePath);
  FileSetReadOnly(replacementPath);

  FillKeyTable(set, phrases, table);

  // One record for each slot in use, in slot order.
  std::string records;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].First != -1)
      KeyRecord{static_cast<int32_t>(slot), table[slot]}.AppendTo(records);
  }
  const std::string keyPath = dataDir + info.KeyFile;
  ClearAttributesIfExists(keyPath);
  WriteFileReplacing(keyPath, records);
  FileSetReadOnly(keyPath);

  IniFile(IniPath(dataDir)).WriteInteger("Data", info.AgeKey, age);
}

}  // namespace

const PhraseSetInfo& InfoOf(PhraseSet set) { return set == PhraseSet::Big5 ? kBig5Info : kGbkInfo; }

std::vector<std::string>& PhraseListOf(PhraseSet set) {
  return set == PhraseSet::Big5 ? Big5PhraseList : GbkPhraseList;
}

std::vector<std::string>& ReplacementListOf(PhraseSet set) {
  return set == PhraseSet::Big5 ? Big5ReplacementList : GbkReplacementList;
}

std::span<KeyRange> KeyTableOf(PhraseSet set) {
  if (set == PhraseSet::Big5) return Big5KeyTable;
  return GbkKeyTable;
}

uint64_t PhraseTablesVersion(PhraseSet set) {
  return set == PhraseSet::Big5 ? big5Version : gbkVersion;
}

void NotePhraseTablesChanged(PhraseSet set) {
  ++(set == PhraseSet::Big5 ? big5Version : gbkVersion);
}

void ClearPhraseTables() {
  for (PhraseSet set : {PhraseSet::Big5, PhraseSet::Gbk}) {
    PhraseListOf(set).clear();
    ReplacementListOf(set).clear();
    EmptySlots(KeyTableOf(set));
    NotePhraseTablesChanged(set);
  }
}

bool PhraseIndexIsCurrent(PhraseSet set, const std::string& dataDir) {
  const PhraseSetInfo& info = InfoOf(set);
  if (!Exists(dataDir + info.PhraseFile) || !Exists(dataDir + info.ReplacementFile) ||
      !Exists(dataDir + info.KeyFile)) {
    return false;
  }
  const int32_t age = IniFile(IniPath(dataDir)).ReadInteger("Data", info.AgeKey, 0);
  return age == FileAgeStamp(dataDir + info.DataFile);
}

void LoadPhraseTables(PhraseSet set, const std::string& dataDir) {
  // Whatever is filled below, the pass must not use a lookup of older tables.
  struct Changed {
    PhraseSet set;
    ~Changed() { NotePhraseTablesChanged(set); }
  } changed{set};

  if (PhraseIndexIsCurrent(set, dataDir) && LoadFromIndex(set, dataDir)) return;
  try {
    Rebuild(set, dataDir);
  } catch (const std::exception&) {
    const PhraseSetInfo& info = InfoOf(set);
    WriteConsoleLine(std::string("Error: Cannot open \"") + info.DataFile + "\".");
  }
}

}  // namespace wenkit
