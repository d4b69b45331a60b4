// A batch on a pool of threads is the one-thread batch, seen from outside:
// the same messages in the same order, the same files with the same bytes
// and permissions at the end, the same end where a file stops the run, and
// no temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

// Every entry below dir, by its path from dir: a file's permission bits and
// bytes, a folder or anything else (a FIFO) as such.
std::map<std::string, std::string> TreeOf(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    const auto perms = static_cast<unsigned>(entry.symlink_status().permissions());
    if (entry.is_symlink()) {
      tree[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_directory()) {
      tree[name] = "<folder>";
    } else if (entry.is_regular_file()) {
      tree[name] = std::to_string(perms) + ":" + ReadFile(entry.path());
    } else {
      tree[name] = "<other>";
    }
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
    {"an input that cannot be read ends the run with the error",
     [](const Sandbox& box) {
       WriteSmallFiles(box, "in", 60);
       // A regular file whose first read fails: the program's own memory at 0.
       fs::remove(box / "in/f130.txt");
       fs::create_symlink("/proc/self/mem", box / "in/f130.txt");
     },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "Error: EReadError: Stream read error"},
    {"an input another process holds locked is refused, the run goes on",
     [](const Sandbox& box) { WriteSmallFiles(box, "in", 60); },
     {"/o:UTF8", "in/*.txt", "out/*.utf"},
     "f130.txt --- cannot be read (locked by another process)"},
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
      if (std::string(c.shown).find("locked") != std::string::npos) lock.emplace(box / "in/f130.txt");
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

// What another program does to the files of a batch while the run is held
// at its first report line, once the run has done all it can ahead of the
// turns (read and converted the later files, on a pool of threads).
using Meddling = std::function<void(const Sandbox&)>;
const Meddling nothing = [](const Sandbox&) {};

// The run of args in box, meddled with while held, with that many threads;
// the run's messages name the work folder WORK.
struct HeldRun {
  RunResult result;
  std::map<std::string, std::string> tree;
};
HeldRun RunHeld(const Sandbox& box, const Meddling& meddle, const std::vector<std::string>& args,
                const char* threads, std::optional<rlim_t> descriptorLimit = std::nullopt) {
  RunSettings settings;
  settings.environment = {std::string("WENKIT_THREADS=") + threads};
  settings.descriptorLimit = descriptorLimit;
  settings.whileHeld = [&box, &meddle](pid_t pid) {
    WaitUntilIdle(pid);
    meddle(box);
  };
  HeldRun run{box.Run(args, settings), TreeOf(box.WorkDir())};
  run.result.out = Replaced(run.result.out, box.WorkDir(), "WORK");
  run.result.err = Replaced(run.result.err, box.WorkDir(), "WORK");
  return run;
}

// The same run in a fresh sandbox set up by setup.
HeldRun RunHeld(const std::function<void(const Sandbox&)>& setup, const Meddling& meddle,
                const std::vector<std::string>& args, const char* threads,
                std::optional<rlim_t> descriptorLimit = std::nullopt) {
  Sandbox box;
  setup(box);
  return RunHeld(box, meddle, args, threads, descriptorLimit);
}

// The two runs gave the same messages, status and files.
void ExpectSameRun(const HeldRun& pool, const HeldRun& single) {
  EXPECT_EQ(pool.result.out, single.result.out);
  EXPECT_EQ(pool.result.err, single.result.err);
  EXPECT_EQ(pool.result.exitCode, single.result.exitCode);
  EXPECT_TRUE(pool.tree == single.tree) << "the files differ";
}

// The file replaced by a new one with other bytes, as an editor saves it.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  WriteFile(path + ".new", bytes);
  fs::rename(path + ".new", path);
}

// The file's bytes changed in place, its length and modification time kept:
// only its change time tells.
void RewriteKeepingTime(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(before.st_size));
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Inputs replaced, removed, grown, rewritten keeping their time, turned into
// a folder and a FIFO; for new outputs, outputs made meanwhile too.
void MeddleWithInputs(const Sandbox& box) {
  ReplaceFile(box / "in/f102.txt", kGbkText + kGbkText + "\n");
  fs::remove(box / "in/f103.txt");
  {
    std::ofstream grown(box / "in/f104.txt", std::ios::app | std::ios::binary);
    grown << kGbkText << "grown\n";
  }
  std::string same = ReadFile(box / "in/f105.txt");
  same.replace(0, 4, "abcd");
  RewriteKeepingTime(box / "in/f105.txt", same);
  fs::remove(box / "in/f106.txt");
  fs::create_directory(box / "in/f106.txt");
  fs::remove(box / "in/f107.txt");
  ASSERT_EQ(::mkfifo((box / "in/f107.txt").c_str(), 0644), 0);
}

TEST(BatchThreadsE2E, OtherProgramsChangingLaterInputsMeetTheOneThreadRun) {
  struct HeldCase {
    const char* name;
    std::function<void(const Sandbox&)> setup;
    Meddling meddle;
    std::vector<std::string> args;
  };
  const auto smallFiles = [](const Sandbox& box) { WriteSmallFiles(box, "in", 24); };
  const auto withOutFolder = [](const Sandbox& box) {
    WriteSmallFiles(box, "in", 24);
    fs::create_directories(box / "out");
  };
  const HeldCase cases[] = {
      {"new outputs in a folder that is there",
       withOutFolder,
       [](const Sandbox& box) {
         // Before any input goes, so that no output takes the number of a
         // removed input's file.
         WriteFile(box / "out/f108.u", "made meanwhile, read-only");
         fs::permissions(box / "out/f108.u", fs::perms::owner_write, fs::perm_options::remove);
         WriteFile(box / "out/f109.u", "made meanwhile");
         MeddleWithInputs(box);
       },
       {"/i:GBK", "/o:UTF8", "in/*.txt", "out/*.u"}},
      {"new outputs in a folder the run makes",
       smallFiles,
       MeddleWithInputs,
       {"/i:GBK", "/o:UTF8", "in/*.txt", "out/*.u"}},
      {"in place", smallFiles, MeddleWithInputs, {"/i:GBK", "/o:UTF8", "in/*.txt"}},
      {"in place with backups",
       smallFiles,
       MeddleWithInputs,
       {"/b", "/i:GBK", "/o:UTF8", "in/*.txt"}},
      {"an output folder made meanwhile ends the run",
       withOutFolder,
       [](const Sandbox& box) { fs::create_directory(box / "out/f110.u"); },
       {"/i:GBK", "/o:UTF8", "in/*.txt", "out/*.u"}},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HeldRun single = RunHeld(c.setup, c.meddle, c.args, "1");
    // The one-thread run met the changes at the files' turns.
    const bool endsEarly = std::string(c.name).starts_with("an output folder");
    const std::string said = single.result.out + single.result.err;
    EXPECT_NE(said.find(endsEarly ? "Invalid output filename" : "f103.txt --- not found."),
              std::string::npos)
        << said;
    ExpectSameRun(RunHeld(c.setup, c.meddle, c.args, "8"), single);
  }
}

TEST(BatchThreadsE2E, ALowDescriptorLimitGivesTheOneThreadRun) {
  // Files made ahead hold descriptors; the turns must still find theirs.
  const auto setup = [](const Sandbox& box) { WriteSmallFiles(box, "in", 60); };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/i:GBK", "/o:UTF8", "in/*.txt", "out/*.u"},
        std::vector<std::string>{"/i:GBK", "/o:UTF8", "in/*.txt"}}) {
    for (rlim_t limit : {8, 12, 16, 24, 40, 64}) {
      SCOPED_TRACE(args.size() == 4 ? "new outputs" : "in place");
      SCOPED_TRACE("descriptors: " + std::to_string(limit));
      const HeldRun single = RunHeld(setup, nothing, args, "1", limit);
      ASSERT_EQ(single.result.exitCode, 0) << single.result.out << single.result.err;
      ExpectSameRun(RunHeld(setup, nothing, args, "8", limit), single);
    }
  }
}

// A file system of its own, a small one, mounted for the test where the
// process may (root, outside a container that forbids it).
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
    fs::create_directories(dir);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Fills the disk with one file until no more than bytes are free.
  void LeaveFree(size_t bytes) const {
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(dir_.c_str(), &disk), 0);
    const size_t free = disk.f_bavail * disk.f_frsize;
    ASSERT_GT(free, bytes);
    WriteFile(dir_ + "/ballast", std::string(free - bytes, 'b'));
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(BatchThreadsE2E, AFullDiskGivesTheOneThreadRun) {
  // In place to UTF-16: a large file first, which converts at its turn and
  // needs 5 MB more while its old bytes stay, and 30 small ones, which double.
  // One thread needs 5 MB free, then 3 MB more in all; the files made ahead
  // while the large one waits would take 6 MB of the 8.5 MB there are.
  const auto setup = [](const Sandbox& box) {
    fs::create_directories(box / "disk/in");
    std::string ascii;
    while (ascii.size() < 100000) ascii += "plain ASCII text, twice as long in UTF-16\n";
    for (int i = 0; i < 30; ++i)
      WriteFile(box / ("disk/in/f" + std::to_string(100 + i) + ".txt"), ascii);
    // Made last, so that it is the listing's first whether the folder lists
    // its files by name or newest first.
    WriteFile(box / "disk/in/a000.txt", LargeGbkText());
  };
  const std::vector<std::string> args = {"/i:GBK", "/o:ULE", "disk/in/*.txt"};
  std::optional<HeldRun> single;
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(std::string("WENKIT_THREADS=") + threads);
    Sandbox box;
    const SmallDisk disk(box / "disk", size_t{24} << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    setup(box);
    disk.LeaveFree(8500 << 10);
    HeldRun run = RunHeld(box, nothing, args, threads);
    fs::remove(box / "disk/ballast");
    run.tree.erase("disk/ballast");
    if (!single) {
      ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
      single = std::move(run);
      continue;
    }
    ExpectSameRun(run, *single);
  }
}

}  // namespace
}  // namespace wenkit::test
