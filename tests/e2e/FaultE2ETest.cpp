// Runs whose writes fail (a file-size limit stands in for a full disk) or
// that are killed while saving: every old file stays whole, byte for byte,
// and no temporary file is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/FileSnapshot.h"
#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

const char kDone[] = "**** DONE! ****\n";
const char kB5Failure[] = "Error: Cannot open \"b5fix.dat\".\n";
constexpr std::time_t kYear2020 = 1577836800;
constexpr std::time_t kYear2021 = 1609459200;
constexpr rlim_t kSmallFileLimit = 8000;

// A Big5 phrase data file of count entries, each with a first character of
// its own: 12 bytes of key file per entry against 6 and 4 in the lists.
std::string DistinctFirstCharacters(int count) {
  std::string text = "; header\r\n; header\r\n";
  for (int i = 0; i < count; ++i) {
    const int trail = i % 157;
    text += static_cast<char>(0xA4 + i / 157);
    text += static_cast<char>(trail < 63 ? 0x40 + trail : 0xA1 + trail - 63);
    text += "\xA4\xA4,\xA4\xE5\r\n";
  }
  return text;
}

// Settings with every front-end key present, so that only the age key is
// written, padded past the file-size limit of the failing runs.
std::string PaddedSettings() {
  std::string text = "[Data]\r\n";
  for (int i = 0; text.size() < 2 * kSmallFileLimit; ++i) {
    text += "; note " + std::to_string(i) + " keeps the settings file large\r\n";
  }
  return text + "FixHtmlCharset=1\r\nAddBOMtoUTF8=1\r\nIgnore=*.exe\r\nHtmlType=*.htm*\r\n";
}

std::string DefaultBig5Data() { return ReadFile(fs::path(WENKIT_EXE).parent_path() / "b5fix.dat"); }

struct IndexFailure {
  const char* what;
  std::string oldData;             // the data file the current index was built from
  std::string newData;             // the changed data file whose rebuild fails
  std::vector<std::string> whole;  // the files that must be left as they were
};

TEST(FaultE2E, FailedRebuildWriteKeepsTheOldFilesAndTheRunGoesOn) {
  const std::vector<IndexFailure> cases = {
      {"phrase list file",
       DistinctFirstCharacters(20),
       DefaultBig5Data(),
       {"b5_1.ndx", "b5_2.ndx", "key1.ndx", "Wenkit.ini"}},
      {"key file", DefaultBig5Data(), DistinctFirstCharacters(1000), {"key1.ndx", "Wenkit.ini"}},
      {"age key in the settings", DefaultBig5Data(), DistinctFirstCharacters(20), {"Wenkit.ini"}},
  };
  const std::vector<std::string> tableRun = {"/i:GBK", "/o:BIG5", "/f:T", "a.txt"};
  for (const IndexFailure& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const std::string data = box.ProgramDir() + "b5fix.dat";
    WriteFile(box.ProgramDir() + "Wenkit.ini", PaddedSettings());
    WriteFile(data, c.oldData);
    SetModTime(data, kYear2020);
    WriteFile(box / "a.txt", kGbkText);
    ASSERT_EQ(box.Run(tableRun).out, std::string("a.txt >> a.txt\n") + kDone);

    WriteFile(data, c.newData);
    SetModTime(data, kYear2021);
    WriteFile(box / "a.txt", kGbkText);
    const FileSnapshot before = SnapshotOf(box.ProgramDir());
    RunSettings limited;
    limited.fileSizeLimit = kSmallFileLimit;
    RunResult failed = box.Run(tableRun, limited);
    // The output lacks the corrections: the run goes on, and fails.
    EXPECT_EQ(failed.err, kB5Failure);
    EXPECT_EQ(failed.out, std::string("a.txt >> a.txt\n") + kDone);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(ReadFile(box / "a.txt"), kBig5Text);
    const FileSnapshot after = SnapshotOf(box.ProgramDir());
    std::set<std::string> namesBefore, namesAfter;
    for (const auto& [name, bytes] : before) namesBefore.insert(name);
    for (const auto& [name, bytes] : after) namesAfter.insert(name);
    EXPECT_EQ(namesAfter, namesBefore) << "no temporary file is left";
    for (const std::string& name : c.whole) {
      EXPECT_TRUE(after.at(name) == before.at(name)) << name << " was changed";
    }
    EXPECT_EQ(DirectoryNames(box.WorkDir()), (std::set<std::string>{"a.txt"}));

    // The age key kept its value, so the next run rebuilds, now with room.
    RunResult again = box.Run(tableRun);
    EXPECT_EQ(again.out, std::string("a.txt >> a.txt\n") + kDone);
    EXPECT_NE(ReadFile(box.ProgramDir() + "Wenkit.ini"), before.at("Wenkit.ini"));
  }
}

TEST(FaultE2E, FailedSettingsCompletionEndsTheRunAndKeepsTheFile) {
  Sandbox box;
  const std::string ini = box.ProgramDir() + "Wenkit.ini";
  // Large, and without the HtmlType key, so that the completion must write it.
  std::string settings = PaddedSettings();
  settings.erase(settings.find("HtmlType="));
  WriteFile(ini, settings);
  WriteFile(box / "a.txt", kGbkText);
  RunSettings limited;
  limited.fileSizeLimit = kSmallFileLimit;
  RunResult r = box.Run({"/o:UTF8", "/f:D", "a.txt"}, limited);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: EIniFileError: Unable to write to " + ini + " (File too large)\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(ReadFile(ini), settings);
  EXPECT_EQ(DirectoryNames(box.ProgramDir()),
            (std::set<std::string>{"wenkit", "Wenkit.ini", "b5fix.dat", "gbfix.dat"}));
  EXPECT_EQ(ReadFile(box / "a.txt"), kGbkText);
  EXPECT_EQ(DirectoryNames(box.WorkDir()), (std::set<std::string>{"a.txt"}));
}

// The process started from exe, or 0 when none runs (yet).
pid_t ProcessOf(const std::string& exe) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", ec) == exe) return std::stoi(name);
  }
  return 0;
}

// True while pid holds a file in dir open for writing: a save in progress.
bool IsWritingInto(pid_t pid, const std::string& dir) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    if (ec || target.rfind(dir + "/", 0) != 0) continue;
    std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
    for (std::string key, value; info >> key >> value;) {
      if (key == "flags:" && (std::stoul(value, nullptr, 8) & 03) != 0) return true;
    }
  }
  return false;
}

struct KillCase {
  const char* what;
  std::vector<std::string> args;
  std::set<std::string> names;  // what the working directory holds before and after
};

TEST(FaultE2E, KilledWhileSavingLeavesTheOldFilesWhole) {
  // ASCII read as GBK and written as UTF-16: 200 MB of output.
  std::string old;
  old.reserve(100 << 20);
  while (old.size() < (100u << 20)) old += "line of old text " + std::to_string(old.size()) + "\n";
  const std::string oldBackup = "earlier backup";
  const std::vector<KillCase> cases = {
      {"the output", {"/i:GBK", "/o:ULE", "/f:D", "a.txt"}, {"a.txt"}},
      {"the backup", {"/b", "/i:GBK", "/o:ULE", "/f:D", "a.txt"}, {"a.txt", "a.bak"}},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteFile(box / "a.txt", old);
    if (c.names.count("a.bak") != 0) WriteFile(box / "a.bak", oldBackup);
    RunResult result;
    std::thread run([&] { result = box.Run(c.args); });
    pid_t pid = 0;
    bool killed = false;
    // The loop ends when the save is seen or the process has ended; the
    // deadline only keeps a broken run from stalling the suite.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!killed && std::chrono::steady_clock::now() < deadline) {
      if (pid == 0) {
        pid = ProcessOf(box.Exe());
      } else if (IsWritingInto(pid, box.WorkDir())) {
        killed = ::kill(pid, SIGKILL) == 0;
      } else if (::kill(pid, 0) != 0) {
        break;
      }
    }
    if (!killed && pid != 0) ::kill(pid, SIGKILL);
    run.join();
    ASSERT_TRUE(killed) << "the save was never seen in progress";
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(DirectoryNames(box.WorkDir()), c.names);
    EXPECT_TRUE(ReadFile(box / "a.txt") == old) << "the input was changed";
    if (c.names.count("a.bak") != 0) {
      EXPECT_EQ(ReadFile(box / "a.bak"), oldBackup);
    }
  }
}

}  // namespace
}  // namespace wenkit::test
