// The phrase data as a user meets it: corrections from the shipped sets, the
// index files beside the program, and what a missing data file does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"
#include "platform/FileSystem.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

// 他的头发很长。 in GBK, and its Big5 forms with and without the phrase fix.
const char kGbkText[] = "\xCB\xFB\xB5\xC4\xCD\xB7\xB7\xA2\xBA\xDC\xB3\xA4\xA1\xA3\r\n";
const char kBig5Fixed[] = "\xA5\x4C\xAA\xBA\xC0\x59\xBE\x76\xAB\xDC\xAA\xF8\xA1\x43\r\n";
const char kBig5Unfixed[] = "\xA5\x4C\xAA\xBA\xC0\x59\xB5\x6F\xAB\xDC\xAA\xF8\xA1\x43\r\n";

bool IsReadOnly(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

TEST(PhrasesE2E, TraditionalFaceCorrectsPhrasesAndCachesTheSet) {
  Sandbox box;
  WriteFile(box / "a.txt", kGbkText);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run builds the index" : "second run reuses it");
    RunResult r = box.Run({"/i:GBK", "/o:BIG5", "/f:T", "a.txt", "b.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "a.txt >> b.txt\n**** DONE! ****\n");
    EXPECT_EQ(ReadFile(box / "b.txt"), kBig5Fixed);
    for (const char* name : {"b5_1.ndx", "b5_2.ndx", "key1.ndx"}) {
      EXPECT_TRUE(IsReadOnly(box.ProgramDir() + name)) << name;
    }
    EXPECT_NE(ReadFile(box.ProgramDir() + "Wenkit.ini").find("Ageb5fix="), std::string::npos);
    EXPECT_FALSE(fs::exists(box.ProgramDir() + "key2.ndx"));
  }
}

TEST(PhrasesE2E, StaleIndexIsRebuiltAndItsAgeKeyRewrittenInPlace) {
  // The run reads the settings once, before it finds the index stale; the
  // rebuild still writes its key into the file as it is then, once.
  Sandbox box;
  WriteFile(box / "a.txt", kGbkText);
  const std::vector<std::string> args = {"/i:GBK", "/o:BIG5", "/f:T", "/q", "a.txt", "b.txt"};
  ASSERT_EQ(box.Run(args).exitCode, 0);
  const std::string ini = box.ProgramDir() + "Wenkit.ini";
  const std::string data = box.ProgramDir() + "b5fix.dat";
  const std::string before = ReadFile(ini);
  const std::string oldKey = "Ageb5fix=" + std::to_string(FileAgeStamp(data));
  ASSERT_NE(before.find(oldKey), std::string::npos) << before;

  fs::last_write_time(data, fs::last_write_time(data) - std::chrono::hours(30));
  RunResult r = box.Run(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(box / "b.txt"), kBig5Fixed);
  std::string expected = before;
  expected.replace(before.find(oldKey), oldKey.size(),
                   "Ageb5fix=" + std::to_string(FileAgeStamp(data)));
  EXPECT_EQ(ReadFile(ini), expected);
  EXPECT_NE(expected, before);
}

TEST(PhrasesE2E, DataFileChangedWithoutANewAgeStampReachesTheOutput) {
  // The index of the shipped data fixes the phrase; a data file without that
  // fix then takes its place, with the time of the file it replaces, as a
  // copy keeping its time or an edit within one two-second stamp leaves it.
  struct Case {
    const char* name;
    bool sameFile;  // written into the file (an edit) or renamed over it (a copy)
  };
  for (const Case c : {Case{"edited in place", true}, Case{"copied over", false}}) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    WriteFile(box / "a.txt", kGbkText);
    const std::vector<std::string> args = {"/i:GBK", "/o:BIG5", "/f:T", "/q", "a.txt", "b.txt"};
    ASSERT_EQ(box.Run(args).exitCode, 0);
    ASSERT_EQ(ReadFile(box / "b.txt"), kBig5Fixed);
    const std::string data = box.ProgramDir() + "b5fix.dat";
    struct stat before {};
    ASSERT_EQ(::stat(data.c_str(), &before), 0);
    const int32_t age = FileAgeStamp(data);
    const std::string other = c.sameFile ? data : box.ProgramDir() + "new.dat";
    ::chmod(data.c_str(), 0644);
    WriteFile(other, "header\r\nheader\r\nabc def\r\n");
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    if (!c.sameFile) fs::rename(other, data);
    ASSERT_EQ(FileAgeStamp(data), age);

    RunResult r = box.Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(box / "b.txt"), kBig5Unfixed);
    EXPECT_EQ(ReadFile(box.ProgramDir() + "b5_1.ndx"), "abc\r\n");
  }
}

TEST(PhrasesE2E, MissingDataFileIsReportedEvenWhenQuietAndTheRunGoesOn) {
  Sandbox box(/*withData=*/false);
  WriteFile(box / "a.txt", kGbkText);
  RunResult r = box.Run({"/i:GBK", "/o:BIG5", "/q", "a.txt", "b.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Cannot open \"b5fix.dat\".\n");
  EXPECT_EQ(ReadFile(box / "b.txt"), kBig5Unfixed);
  EXPECT_FALSE(fs::exists(box.ProgramDir() + "b5_1.ndx"));
}

TEST(PhrasesE2E, RunsRebuildingAtOnceLeaveWholeIndexFiles) {
  Sandbox box;
  WriteFile(box / "a.txt", kGbkText);
  const std::vector<std::string> args = {"/i:GBK", "/o:BIG5", "/q", "a.txt", "b.txt"};
  ASSERT_EQ(box.Run(args).exitCode, 0);
  const std::vector<std::string> names = {"b5_1.ndx", "b5_2.ndx", "key1.ndx"};
  std::vector<std::string> built;
  for (const std::string& name : names) built.push_back(ReadFile(box.ProgramDir() + name));

  const std::string data = box.ProgramDir() + "b5fix.dat";
  for (int round = 0; round < 5; ++round) {
    // A new modification time makes every run of the round rebuild.
    fs::last_write_time(data, fs::last_write_time(data) - std::chrono::seconds(10));
    std::vector<RunResult> results(4);
    std::vector<std::thread> runs;
    for (RunResult& result : results) {
      runs.emplace_back([&box, &args, &result] { result = box.Run(args); });
    }
    for (std::thread& run : runs) run.join();
    for (const RunResult& r : results) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, "");
    }
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(ReadFile(box.ProgramDir() + names[i]), built[i]) << names[i];
    }
    EXPECT_EQ(ReadFile(box / "b.txt"), kBig5Fixed);
  }
  // No temporary file is left behind.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(box.ProgramDir())) ++entries;
  EXPECT_EQ(entries, 7u);  // program, two data files, three index files, Wenkit.ini
}

}  // namespace
}  // namespace wenkit::test
