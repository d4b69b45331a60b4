#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <regex>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tables/PhraseDataFile.h"
#include "tables/PhraseFixture.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

using Lists = std::vector<std::string>;

std::string KeyRecord(int32_t slot, int32_t first, int32_t last) {
  std::string out;
  for (int32_t v : {slot, first, last}) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(u >> shift));
  }
  return out;
}

// Slots in use, in ascending order, as (slot, First, Last).
std::vector<std::tuple<int, int, int>> UsedSlots(const PhraseLists& lists) {
  std::vector<std::tuple<int, int, int>> used;
  const SlotTable& table = lists.KeyTable;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].First != -1) used.emplace_back(slot, table[slot].First, table[slot].Last);
  }
  return used;
}

bool IsReadOnly(const std::string& path) { return (FileGetAttr(path) & faReadOnly) != 0; }

int32_t AgeKey(const std::string& dataDir, PhraseSet set) {
  return IniFile(dataDir + "Wenkit.ini").ReadInteger("Data", InfoOf(set).AgeKey, 0);
}

// A: 0x41, B: 0x42; P = A4 40, Q = A4 A4 (Big5).
const char kBig5Entries[] =
    "A y\r\n"
    "AB x\r\n"
    "\xA4\x40\xA4\xA4 r1\r\n"
    "B z\r\n"
    "\xA4\x40 r2\n"
    "\xA4\x40\xA4\xA4 r3\r\n";

using PhraseIndexTest = PhraseDirTest;

TEST(PhraseTables, KeySlotOfEachSet) {
  struct Case {
    PhraseSet set;
    uint32_t character;
    int slot;
  };
  const Case cases[] = {
      {PhraseSet::Big5, 0xA140, 0},
      {PhraseSet::Big5, 0xF9FE, 22718},
      {PhraseSet::Big5, 0x00, 22719},
      {PhraseSet::Big5, 'A', 'A' + 22719},
      {PhraseSet::Big5, 0x80, kBig5Slots - 1},
      {PhraseSet::Big5, 0xA13F, -1},
      {PhraseSet::Big5, 0xF9FF, -1},
      {PhraseSet::Big5, 0x8140, -1},
      {PhraseSet::Gbk, 0x8140, 0},
      {PhraseSet::Gbk, 0xFEFE, 32190},
      {PhraseSet::Gbk, '1', '1' + 32191},
      {PhraseSet::Gbk, 0x80, kGbkSlots - 1},
      {PhraseSet::Gbk, 0x813F, -1},
      {PhraseSet::Gbk, 0xFEFF, -1},
      {PhraseSet::Gbk, 0x8100, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeySlot(c.set, c.character), c.slot) << std::hex << c.character;
  }
}

TEST(PhraseTables, SlotTableKeepsTheLastRangeSetAndLeavesOthersEmpty) {
  SlotTable table(kBig5Slots);
  EXPECT_EQ(table.size(), static_cast<size_t>(kBig5Slots));
  EXPECT_TRUE(table.Set(7, KeyRange{3, 5}));
  EXPECT_TRUE(table.Set(kBig5Slots - 1, KeyRange{0, 1}));
  EXPECT_FALSE(table.Set(7, KeyRange{8, 9}));  // the slot was in use
  for (const auto& [slot, first, last] : std::vector<std::tuple<size_t, int32_t, int32_t>>{
           {7, 8, 9}, {kBig5Slots - 1, 0, 1}, {0, -1, -1}, {6, -1, -1}, {8, -1, -1}}) {
    EXPECT_EQ(table[slot].First, first) << slot;
    EXPECT_EQ(table[slot].Last, last) << slot;
  }
}

TEST(PhraseTables, ListFileTextSplitsAtEveryBreakAsTheDataFileDoes) {
  // CR LF, LF and CR in every mix, at every place of the 64-byte chunks
  // the split reads and across their edges, with and without a break at the
  // end; every other round with no CR alone, as the program writes list files.
  const auto expectSplitAsData = [](const std::string& text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(EntriesOf(EntryList::FromText(text)), lines) << testing::PrintToString(text);
  };
  std::mt19937 rng(1252);
  const std::vector<std::string> anyBreaks = {"a", "\xA4", "\r", "\n"};
  const std::vector<std::string> crLf = {"a", "\xA4", "\r\n", "\n", "bcd"};
  for (int round = 0; round < 4000; ++round) {
    const std::vector<std::string>& pieces = round % 2 ? anyBreaks : crLf;
    std::string text;
    for (int n = static_cast<int>(rng() % 160); n > 0; --n) text += pieces[rng() % pieces.size()];
    if (round % 4 == 0 && !text.empty() && rng() % 2) text.back() = '\r';
    expectSplitAsData(text);
  }
  // A CR at each place around the first chunk edges: before an LF, alone,
  // and alone before a chunk that begins with no LF.
  for (size_t at = 60; at < 132; ++at) {
    for (const char* after : {"\n", "a", "a\r\n"}) {
      std::string text = std::string(at, 'a') + "\r" + after + std::string(70, 'b') + "\r\n";
      text[at / 2] = '\n';
      expectSplitAsData(text);
    }
  }
  const EntryList built{"ab", "", "\xA4\x40"};
  EXPECT_EQ(built.Text(), "ab\r\n\r\n\xA4\x40\r\n");
  EXPECT_EQ(EntriesOf(EntryList::FromText(std::string(built.Text()))),
            (Lists{"ab", "", "\xA4\x40"}));
}

TEST_F(PhraseIndexTest, BuildSortsLinesDescendingAndMarksSlotRuns) {
  WriteDataFile(PhraseSet::Big5, kBig5Entries);
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");

  // Longer phrases before their beginnings; of equal phrases the greater line first.
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList),
            (Lists{"\xA4\x40\xA4\xA4", "\xA4\x40\xA4\xA4", "\xA4\x40", "B", "AB", "A"}));
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).ReplacementList),
            (Lists{"r3", "r1", "r2", "z", "x", "y"}));
  const int p = 0xA440 - 0xA140;
  EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)),
            (std::vector<std::tuple<int, int, int>>{
                {p, 0, 2}, {'A' + 22719, 4, 5}, {'B' + 22719, 3, 3}}));

  EXPECT_EQ(ReadFile("b5_1.ndx"),
            "\xA4\x40\xA4\xA4\r\n\xA4\x40\xA4\xA4\r\n\xA4\x40\r\nB\r\nAB\r\nA\r\n");
  EXPECT_EQ(ReadFile("b5_2.ndx"), "r3\r\nr1\r\nr2\r\nz\r\nx\r\ny\r\n");
  EXPECT_EQ(ReadFile("key1.ndx"),
            KeyRecord(p, 0, 2) + KeyRecord('A' + 22719, 4, 5) + KeyRecord('B' + 22719, 3, 3));
  for (const char* name : {"b5_1.ndx", "b5_2.ndx", "key1.ndx"}) {
    EXPECT_TRUE(IsReadOnly(PathOf(name))) << name;
  }
  EXPECT_EQ(AgeKey(DataDir(), PhraseSet::Big5), FileAgeStamp(PathOf("b5fix.dat")));
  EXPECT_NE(AgeKey(DataDir(), PhraseSet::Big5), 0);
  // Beside the Age key, in the same write, the digest of the data's bytes.
  EXPECT_TRUE(std::regex_match(
      ReadFile("Wenkit.ini"),
      std::regex("\\[Data\\]\nAgeb5fix=" + std::to_string(AgeKey(DataDir(), PhraseSet::Big5)) +
                 "\nHashb5fix=[0-9a-f]{16}\n")))
      << ReadFile("Wenkit.ini");
  EXPECT_TRUE(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()));
  // The other set is untouched.
  EXPECT_TRUE(Loaded(PhraseSet::Gbk).PhraseList.empty());
  EXPECT_TRUE(UsedSlots(Loaded(PhraseSet::Gbk)).empty());
  EXPECT_FALSE(PhraseIndexIsCurrent(PhraseSet::Gbk, DataDir()));
}

// The set built from the bytes of a data file is the one the rebuild makes,
// and no file is read or written for it.
TEST_F(PhraseIndexTest, DataBytesGiveWhatTheRebuildGives) {
  const std::string data = "; header one\r\n; header two\r\n" + std::string(kBig5Entries);
  const PhraseLists fromData = PhraseListsFromData(PhraseSet::Big5, data);
  EXPECT_FALSE(Exists("b5_1.ndx"));
  EXPECT_FALSE(Exists("Wenkit.ini"));
  WriteDataFile(PhraseSet::Big5, kBig5Entries);
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  EXPECT_EQ(EntriesOf(fromData.PhraseList), EntriesOf(Loaded(PhraseSet::Big5).PhraseList));
  EXPECT_EQ(EntriesOf(fromData.ReplacementList),
            EntriesOf(Loaded(PhraseSet::Big5).ReplacementList));
  EXPECT_EQ(UsedSlots(fromData), UsedSlots(Loaded(PhraseSet::Big5)));
  EXPECT_EQ(UsedSlots(fromData).size(), 3u);
  EXPECT_TRUE(PhraseListsFromData(PhraseSet::Gbk, "h\r\nh\r\n").PhraseList.empty());
  EXPECT_THROW(PhraseListsFromData(PhraseSet::Big5, "one header line"), std::runtime_error);
  EXPECT_THROW(PhraseListsFromData(PhraseSet::Big5, "h\r\nh\r\n  \r\n"), std::runtime_error);
}

TEST_F(PhraseIndexTest, GbkSetUsesItsOwnFilesSlotsAndKey) {
  WriteDataFile(PhraseSet::Gbk, "12 \xCD\xB7\r\n\xCD\xB7\xB7\xA2 \xCD\xB7\xB7\xA2\xA3\xA1\r\n");
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Gbk), "");
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Gbk).PhraseList), (Lists{"\xCD\xB7\xB7\xA2", "12"}));
  EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Gbk)),
            (std::vector<std::tuple<int, int, int>>{{0xCDB7 - 0x8140, 0, 0}, {'1' + 32191, 1, 1}}));
  EXPECT_EQ(ReadFile("gb_2.ndx"), "\xCD\xB7\xB7\xA2\xA3\xA1\r\n\xCD\xB7\r\n");
  EXPECT_TRUE(Exists("key2.ndx"));
  EXPECT_EQ(AgeKey(DataDir(), PhraseSet::Gbk), FileAgeStamp(PathOf("gbfix.dat")));
  EXPECT_FALSE(Exists("b5_1.ndx"));
}

TEST_F(PhraseIndexTest, PhraseWithoutSlotStaysInTheListsButMarksNoSlot) {
  // 81 40 is GBK outside Big5, and a lone 81 counts as the code 8100: no
  // slot. A lone A4 counts as A400, a slot that the pass never looks up.
  WriteDataFile(PhraseSet::Big5, "\x81\x40x a\r\n\xA4 b\r\nC c\r\n\x81 d\r\n");
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList),
            (Lists{"\xA4", "\x81\x40x", "\x81", "C"}));
  EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)),
            (std::vector<std::tuple<int, int, int>>{{0xA400 - 0xA140, 0, 0}, {'C' + 22719, 3, 3}}));
}

TEST_F(PhraseIndexTest, SlotSplitByAQuotedLineKeepsItsLastRun) {
  // The sort sees the raw line, so the quoted lines fall below the bare one.
  WriteDataFile(PhraseSet::Big5, "AB 1\r\n\"B\" 2\r\n\"AD\" 3\r\n");
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList), (Lists{"AB", "B", "AD"}));
  EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)),
            (std::vector<std::tuple<int, int, int>>{{'A' + 22719, 2, 2}, {'B' + 22719, 1, 1}}));
}

TEST_F(PhraseIndexTest, FailedRebuildsPrintOneLineAndLeaveWhatTheyFilled) {
  struct Case {
    const char* name;
    bool writeData;
    std::string data;  // the whole file
    bool message;
    Lists phrases;  // what the lists hold afterwards
    bool listFiles;
    std::vector<std::tuple<int, int, int>> slots;
  };
  const Case cases[] = {
      {"missing data file", false, "", true, {}, false, {}},
      {"one header line only", true, "; header\r\n", true, {}, false, {}},
      {"header only", true, "; one\r\n; two\r\n", false, {}, false, {}},
      // Nothing is taken from a file with a NUL byte, not even what stands before it.
      {"NUL byte",
       true,
       std::string("; one\r\n; two\r\nA a\r\nB\0b\r\nC c\r\n", 26),
       true,
       {},
       false,
       {}},
      // The blank line sorts first, so the descending walk meets it last.
      {"blank line", true, "; one\r\n; two\r\nB b\r\n \r\nA a\r\n", true, {"B", "A"}, false, {}},
      // The empty phrase stops the slot fill after B's run; A's run was in progress.
      {"empty first field",
       true,
       "; one\r\n; two\r\nA a\r\n,x\r\nB b\r\n",
       true,
       {"B", "A", ""},
       true,
       {{'B' + 22719, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.writeData) WriteFile("b5fix.dat", c.data);
    const std::string expected = c.message ? "Error: Cannot open \"b5fix.dat\".\n" : "";
    // A failure is not remembered: the next run tries, and fails, again.
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), expected);
      EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList), c.phrases);
      EXPECT_EQ(Loaded(PhraseSet::Big5).ReplacementList.size(), c.phrases.size());
      EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)), c.slots);
      EXPECT_EQ(Exists("b5_1.ndx"), c.listFiles);
      EXPECT_EQ(Exists("b5_2.ndx"), c.listFiles);
      EXPECT_FALSE(Exists("key1.ndx"));
      EXPECT_EQ(AgeKey(DataDir(), PhraseSet::Big5), 0);
      EXPECT_FALSE(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()));
    }
  }
}

TEST_F(PhraseIndexTest, IndexIsReusedWhileCurrentAndRebuiltOtherwise) {
  // The index's replacement file is tampered with after each build: a load
  // that shows the tampered text came from the index, one that shows the
  // data file's text was rebuilt.
  struct Case {
    const char* name;
    std::function<void(PhraseDirTest&)> change;
    bool rebuilt;
  };
  const Case cases[] = {
      {"nothing changed", [](PhraseDirTest&) {}, false},
      {"data file touched", [](PhraseDirTest& t) { t.ShiftModificationTime("b5fix.dat", 10); },
       true},
      {"data file dated back",
       [](PhraseDirTest& t) { t.ShiftModificationTime("b5fix.dat", -3600); }, true},
      {"phrase list file missing",
       [](PhraseDirTest& t) { std::remove(t.PathOf("b5_1.ndx").c_str()); }, true},
      {"key file missing", [](PhraseDirTest& t) { std::remove(t.PathOf("key1.ndx").c_str()); },
       true},
      {"Age key missing",
       [](PhraseDirTest& t) { t.WriteFile("Wenkit.ini", "[Data]\r\nOther=1\r\n"); }, true},
      {"Age key of the other set only",
       [](PhraseDirTest& t) {
         const int32_t age = FileAgeStamp(t.PathOf("b5fix.dat"));
         t.WriteFile("Wenkit.ini", "[Data]\r\nAgegbfix=" + std::to_string(age) + "\r\n");
       },
       true},
      // The bytes change but not the age stamp: a header line (the lists
      // stay as they were) edited within the stamp's two seconds, or a copy
      // that brings the old time along.
      {"data file edited within the same two-second stamp",
       [](PhraseDirTest& t) {
         timespec time = t.ModificationTime("b5fix.dat");
         t.WriteFile("b5fix.dat", "; header One\r\n; header two\r\nA 1\r\nB 2\r\n");
         time.tv_sec ^= 1;
         time.tv_nsec = (time.tv_nsec + 1) % 1000000000;
         t.SetModificationTime("b5fix.dat", time);
       },
       true},
      {"data file copied in with the old time",
       [](PhraseDirTest& t) {
         const timespec time = t.ModificationTime("b5fix.dat");
         t.WriteFile("b5fix.dat", "; header 1\r\n; header 2\r\nA 1\r\nB 2\r\n");
         t.SetModificationTime("b5fix.dat", time);
       },
       true},
      {"digest key missing (an index an earlier version built)",
       [](PhraseDirTest& t) {
         const int32_t age = FileAgeStamp(t.PathOf("b5fix.dat"));
         t.WriteFile("Wenkit.ini", "[Data]\r\nAgeb5fix=" + std::to_string(age) + "\r\n");
       },
       true},
      {"digest key of another data file",
       [](PhraseDirTest& t) {
         const std::string ini = t.ReadFile("Wenkit.ini");
         const size_t at = ini.find("Hashb5fix=");
         ASSERT_NE(at, std::string::npos) << ini;
         std::string changed = ini;
         changed[at + 10] = changed[at + 10] == '0' ? '1' : '0';
         t.WriteFile("Wenkit.ini", changed);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteDataFile(PhraseSet::Big5, "A 1\r\nB 2\r\n");
    ShiftModificationTime("b5fix.dat", -7200);
    EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
    WriteFile("b5_2.ndx", "tampered\r\ntampered\r\n");
    FileSetReadOnly(PathOf("b5_2.ndx"));

    c.change(*this);
    EXPECT_EQ(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()), !c.rebuilt);
    EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
    EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList), (Lists{"B", "A"}));
    EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).ReplacementList),
              c.rebuilt ? (Lists{"2", "1"}) : (Lists{"tampered", "tampered"}));
    EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)),
              (std::vector<std::tuple<int, int, int>>{{'A' + 22719, 1, 1}, {'B' + 22719, 0, 0}}));
    // A rebuild replaces the read-only files and leaves them read-only.
    for (const char* name : {"b5_1.ndx", "b5_2.ndx", "key1.ndx"}) {
      EXPECT_TRUE(IsReadOnly(PathOf(name))) << name;
    }
    EXPECT_EQ(ReadFile("b5_2.ndx"), c.rebuilt ? "2\r\n1\r\n" : "tampered\r\ntampered\r\n");
    EXPECT_TRUE(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()));
  }
}

TEST_F(PhraseIndexTest, ChangedDataFileContentReachesTheIndex) {
  WriteDataFile(PhraseSet::Big5, "A 1\r\n");
  ShiftModificationTime("b5fix.dat", -60);
  Load(PhraseSet::Big5);
  WriteDataFile(PhraseSet::Big5, "A 1\r\nC 3\r\n");
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  EXPECT_EQ(ReadFile("b5_1.ndx"), "C\r\nA\r\n");
  EXPECT_EQ(ReadFile("key1.ndx"), KeyRecord('A' + 22719, 1, 1) + KeyRecord('C' + 22719, 0, 0));
}

TEST_F(PhraseIndexTest, LoadingFromTheIndexGivesWhatTheBuildGave) {
  // Blanks, quotes, one-byte and double-byte first characters, duplicates,
  // an empty replacement and a slot split in two runs.
  WriteDataFile(PhraseSet::Big5,
                "\xA4\x40\xA4\xA4 \xA4\x40\r\n"
                "  \xA4\x40\xA4\xE5,\"\"\r\n"
                "\"\xA4\x40\xB0\xEA\" \"a \"\"b\"\"\"\r\n"
                "\xA4\x40 x y\r\n"
                "abc def\r\n"
                "ab de\r\n"
                "ab df\r\n"
                "\xC0\x59\xB5\x6F \xC0\x59\xBE\x76\r\n");
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  const Lists phrases = EntriesOf(Loaded(PhraseSet::Big5).PhraseList);
  const Lists replacements = EntriesOf(Loaded(PhraseSet::Big5).ReplacementList);
  const auto slots = UsedSlots(Loaded(PhraseSet::Big5));
  ASSERT_EQ(phrases.size(), 8u);

  ASSERT_TRUE(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()));
  EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5), "");
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList), phrases);
  EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).ReplacementList), replacements);
  EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)), slots);
}

TEST_F(PhraseIndexTest, DamagedIndexIsRebuiltRatherThanUsed) {
  // An index file that cannot be read, that is no regular file, or that is
  // not what a build from its lists gives, is rebuilt, never used nor an error
  // that ends the run.
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> spoil;
  };
  const auto holding = [](std::string bytes) {
    return [bytes](const std::string& path) { test::WriteFile(path, bytes); };
  };
  const Case cases[] = {
      {"range past the lists", "key1.ndx", holding(KeyRecord('A' + 22719, 0, 5))},
      {"negative First", "key1.ndx", holding(KeyRecord('A' + 22719, -2, 0))},
      {"slot out of the table", "key1.ndx", holding(KeyRecord(kBig5Slots, 0, 0))},
      {"overlapping runs", "key1.ndx",
       holding(KeyRecord('A' + 22719, 0, 1) + KeyRecord('B' + 22719, 0, 1))},
      {"no record at all", "key1.ndx", holding("")},
      {"seven bytes", "key1.ndx", holding(KeyRecord('A' + 22719, 1, 1).substr(0, 7))},
      {"a record cut short at the end", "key1.ndx",
       holding(KeyRecord('A' + 22719, 1, 1) + KeyRecord('B' + 22719, 0, 0).substr(0, 11))},
      {"a record left out", "key1.ndx", holding(KeyRecord('B' + 22719, 0, 0))},
      {"an empty range beside the right ones", "key1.ndx",
       holding(KeyRecord('A' + 22719, 1, 1) + KeyRecord('B' + 22719, 0, 0) +
               KeyRecord('C' + 22719, 1, 0))},
      {"the records out of slot order", "key1.ndx",
       holding(KeyRecord('B' + 22719, 0, 0) + KeyRecord('A' + 22719, 1, 1))},
      {"a record twice", "key1.ndx",
       holding(KeyRecord('A' + 22719, 1, 1) + KeyRecord('A' + 22719, 1, 1))},
      {"an unused slot's empty range in place of a record", "key1.ndx",
       holding(KeyRecord('A' + 22719, 1, 1) + KeyRecord('C' + 22719, -1, -1))},
      {"a NUL byte in the replacement list", "b5_2.ndx", holding(std::string("2\r\n\0\r\n", 5))},
      {"a FIFO as key file", "key1.ndx",
       [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
      {"a link to /dev/zero as phrase list", "b5_1.ndx",
       [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); }},
      {"a directory as replacement list", "b5_2.ndx",
       [](const std::string& path) { ::mkdir(path.c_str(), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteDataFile(PhraseSet::Big5, "A 1\r\nB 2\r\n");
    Load(PhraseSet::Big5);
    ::unlink(PathOf(c.file).c_str());
    c.spoil(PathOf(c.file));
    // A directory counts as missing, and cannot be replaced by a file: the
    // rebuild fails and says so.
    const bool directory = std::filesystem::is_directory(PathOf(c.file));
    EXPECT_EQ(PhraseIndexIsCurrent(PhraseSet::Big5, DataDir()), !directory);
    EXPECT_EQ(LoadCapturingOutput(PhraseSet::Big5),
              directory ? "Error: Cannot open \"b5fix.dat\".\n" : "");
    if (directory) continue;
    EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).PhraseList), (Lists{"B", "A"}));
    EXPECT_EQ(EntriesOf(Loaded(PhraseSet::Big5).ReplacementList), (Lists{"2", "1"}));
    EXPECT_EQ(UsedSlots(Loaded(PhraseSet::Big5)),
              (std::vector<std::tuple<int, int, int>>{{'A' + 22719, 1, 1}, {'B' + 22719, 0, 0}}));
    EXPECT_EQ(ReadFile("key1.ndx"), KeyRecord('A' + 22719, 1, 1) + KeyRecord('B' + 22719, 0, 0));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(PathOf(c.file))));
  }
}

}  // namespace
}  // namespace wenkit
