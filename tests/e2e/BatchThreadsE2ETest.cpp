// A batch on a pool of threads is the one-thread batch, seen from outside:
// the same messages in the same order, the same files with the same bytes
// and permissions at the end, the same end where a file stops the run, and
// no temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

// Every entry below dir, by its path from dir: a file's permission bits and
// bytes, a folder as such.
std::map<std::string, std::string> TreeOf(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    const auto perms = static_cast<unsigned>(entry.symlink_status().permissions());
    tree[name] =
        entry.is_directory() ? "<folder>" : std::to_string(perms) + ":" + ReadFile(entry.path());
  }
  return tree;
}

// The text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Files of a few hundred bytes in GBK, Big5 and UTF-8, for detection to tell apart.
void WriteSmallFiles(const Sandbox& box, const std::string& dir, int count) {
  fs::create_directories(box / dir);
  const std::string texts[] = {kGbkText, kBig5Text, kUtf8Text};
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (int k = 0; k <= i % 50; ++k) text += texts[i % 3] + "\n";
    WriteFile(box / (dir + "/f" + std::to_string(100 + i) + ".txt"), text);
  }
}

// Large enough to convert in line pieces on threads of its own.
std::string LargeGbkText() {
  std::string text;
  while (text.size() < (size_t{5} << 20)) text += "\xD6\xD0\xCE\xC4 \xB0\xA1\x81\n";
  return text;
}

struct Case {
  const char* name;
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;
  const char* shown;  // a message the case is there to show
};

// Holds an input exclusively while the run goes, as another program may.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << path;
  }
  ~ExclusiveLock() { ::close(fd_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_;
};

const Case kCases[] = {
    {"new outputs in a folder the run makes, detected one by one",
     [](const Sandbox& box) { WriteSmallFiles(box, "in", 120); },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "**** DONE! ****"},
    {"in place",
     [](const Sandbox& box) { WriteSmallFiles(box, "in", 120); },
     {"/i:GBK", "/o:BIG5", "/f:T", "in/*.txt"},
     "**** DONE! ****"},
    {"refusals in the middle that do not end the run",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 60);
       fs::create_directories(box / "out");
       WriteFile(box / "out/f120.utf", "read-only");
       fs::permissions(box / "out/f120.utf", fs::perms::owner_write, fs::perm_options::remove);
       WriteFile(box / "in/f130.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
       WriteFile(box / "in/f131.exe.txt", kGbkText);
     },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "cannot be replaced (ReadOnly)"},
    {"an output that is a folder ends the run",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 60);
       fs::create_directories(box / "out/f130.utf");
     },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "Invalid output filename"},
    {"an input that cannot be opened ends the run with the error",
     [](const Sandbox& box) { WriteSmallFiles(box, "in", 60); },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "Error: EFOpenError: Cannot open file"},
    {"backups, two inputs sharing one backup name",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 60);
       WriteFile(box / "in/f110.txx", kGbkText);
       WriteFile(box / "in/f111.bak", "read-only backup");
       fs::permissions(box / "in/f111.bak", fs::perms::owner_write, fs::perm_options::remove);
     },
     {"/b", "/i:GBK", "/o:UTF8", "in/*.t*"},
     "Fail to replace f111.bak (ReadOnly)"},
    {"outputs that would replace later inputs",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 40);
       // f100 comes before f100.txt, which its output would replace.
       for (int i = 0; i < 40; i += 3)
         WriteFile(box / ("in/f" + std::to_string(100 + i)), kGbkText);
     },
     {"/i:GBK", "/o:UTF8", "in/*", "in/*.txt"},
     "Invalid output filename"},
    {"every file into one output",
     [](const Sandbox& box) { WriteSmallFiles(box, "in", 40); },
     {"/o:UTF8", "in/*.txt", "all.utf"},
     "**** DONE! ****"},
    {"large files among small ones",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 30);
       WriteFile(box / "in/f105.txt", LargeGbkText());
       WriteFile(box / "in/f117.txt", LargeGbkText() + "\xD6\xD0");
     },
     {"/i:GBK", "/o:UTF8", "in/*.txt", "out/*.utf"},
     "**** DONE! ****"},
};

TEST(BatchThreadsE2E, EveryThreadCountGivesTheOneThreadRun) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RunResult single;
    std::map<std::string, std::string> singleTree;
    for (const char* threads : {"1", "4", "16"}) {
      SCOPED_TRACE(std::string("WENKIT_THREADS=") + threads);
      Sandbox box;
      c.setup(box);
      std::optional<ExclusiveLock> lock;
      if (std::string(c.shown).starts_with("Error:")) lock.emplace(box / "in/f130.txt");
      RunSettings settings;
      settings.environment = {std::string("WENKIT_THREADS=") + threads};
      RunResult r = box.Run(c.args, settings);
      r.out = Replaced(r.out, box.WorkDir(), "WORK");
      r.err = Replaced(r.err, box.WorkDir(), "WORK");
      const auto tree = TreeOf(box.WorkDir());
      if (single.exitCode == -1) {
        ASSERT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
        single = r;
        singleTree = tree;
        continue;
      }
      EXPECT_EQ(r.out, single.out);
      EXPECT_EQ(r.err, single.err);
      EXPECT_EQ(r.exitCode, single.exitCode);
      EXPECT_TRUE(tree == singleTree) << "the files differ";
    }
  }
}

}  // namespace
}  // namespace wenkit::test
