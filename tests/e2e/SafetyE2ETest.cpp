// What the program promises about the files around the ones it converts:
// links planted in shared folders, backups that are links or FIFOs, outputs
// that are other inputs, inputs that change meanwhile, flushing before a file
// is replaced, temporary files on signals, long names, deep folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

const char kDone[] = "**** DONE! ****\n";
const char kStrace[] = "/usr/bin/strace";
const std::string kConverted = kUtf8Bom + kUtf8Text;
// 你好 in GBK and UTF-8: a second text, told apart from the first.
const std::string kOtherGbk = "\xC4\xE3\xBA\xC3";
constexpr uid_t kNobody = 65534;

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Names the program would have left behind: its temporary files.
std::set<std::string> Temporaries(const std::string& dir) {
  std::set<std::string> left;
  for (const std::string& name : DirectoryNames(dir)) {
    if (name.find("wenkit") != std::string::npos) left.insert(name);
  }
  return left;
}

class SafetyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings written once, so that a run under test writes only its files.
    WriteFile(box_ / "warm.txt", kGbkText);
    ASSERT_EQ(box_.Run({"/q", "/i:GBK", "/o:UTF8", "warm.txt"}).exitCode, 0);
    fs::remove(box_ / "warm.txt");
  }
  // A run traced by strace with the options given. LeakSanitizer, in a
  // sanitizer build, cannot work under a tracer and would fail the run.
  RunResult Traced(std::vector<std::string> strace, const std::vector<std::string>& args) {
    strace.insert(strace.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0", box_.Exe()});
    strace.insert(strace.end(), args.begin(), args.end());
    RunSettings settings;
    settings.program = kStrace;
    return box_.Run(strace, settings);
  }
  Sandbox box_;
};

#define REQUIRE_ROOT()                                                        \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to nobody"; \
  static_assert(true)
#define REQUIRE_STRACE()                                                 \
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "needs " << kStrace; \
  static_assert(true)

TEST_F(SafetyE2E, LinksPlantedInAStickyFolderAreNotFollowed) {
  REQUIRE_ROOT();
  const std::string shared = box_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  WriteFile(box_ / "a.txt", kGbkText);
  // Another user's links, to a file of root's and to one root has yet to make.
  const std::string secret = box_ / "secret.txt";
  WriteFile(secret, "root's own");
  for (const std::string& target : {secret, box_ / "cron-job"}) {
    SCOPED_TRACE(target);
    for (const char* name : {"job.bak", "out.txt"}) {
      const std::string link = shared + "/" + name;
      fs::remove(link);
      ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
      ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    }
    const std::string job = shared + "/job.txt";
    WriteFile(job, kGbkText);

    RunResult backup = box_.Run({"/b", "/i:GBK", "/o:UTF8", job});
    EXPECT_EQ(backup.out, job + " >> " + job + "\n" + kDone);
    EXPECT_EQ(backup.err, "Fail to replace job.bak (ReadOnly)\n");
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_EQ(ReadFile(job), kConverted);

    RunResult output = box_.Run({"/i:GBK", "/o:UTF8", "a.txt", shared + "/out.txt"});
    EXPECT_EQ(output.err, "Invalid output filename\n");
    EXPECT_EQ(output.exitCode, 1);
    EXPECT_EQ(ReadFile(secret), "root's own");
    EXPECT_FALSE(fs::exists(box_ / "cron-job"));
    EXPECT_TRUE(IsLink(shared + "/job.bak"));
    EXPECT_TRUE(IsLink(shared + "/out.txt"));
  }
}

TEST_F(SafetyE2E, ABackupThatIsAFifoOrLeadsToOneStaysSo) {
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    const std::string stem = name;
    WriteFile(box_ / (stem + ".txt"), kGbkText);
    ASSERT_EQ(::mkfifo((box_ / "pipe").c_str(), 0644), 0);
    if (stem == "fifo") {
      fs::rename(box_ / "pipe", box_ / "fifo.bak");
    } else {
      fs::create_symlink("pipe", box_ / "link.bak");
    }
    RunResult r = box_.Run({"/b", "/i:GBK", "/o:UTF8", stem + ".txt"});
    EXPECT_EQ(r.out, stem + ".txt >> " + stem + ".txt\n" + kDone);
    EXPECT_EQ(r.err, "Fail to replace " + stem + ".bak (ReadOnly)\n");
    EXPECT_EQ(ReadFile(box_ / (stem + ".txt")), kConverted);
    EXPECT_TRUE(fs::is_fifo(box_ / (stem + ".bak")));
    fs::remove(box_ / "pipe");
  }
}

TEST_F(SafetyE2E, BackupsCompareFilesNotNames) {
  // An output that is a link to the input converts in place, with a backup.
  WriteFile(box_ / "c.txt", kGbkText);
  fs::create_symlink("c.txt", box_ / "c-link.txt");
  RunResult viaLink = box_.Run({"/b", "/i:GBK", "/o:UTF8", "c.txt", "c-link.txt"});
  EXPECT_EQ(viaLink.out, std::string("c.txt >> c-link.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "c.txt"), kConverted);
  EXPECT_EQ(ReadFile(box_ / "c.bak"), kGbkText);
  EXPECT_TRUE(IsLink(box_ / "c-link.txt"));

  // A .bak that leads to the input is passed over for the longer name.
  WriteFile(box_ / "d.txt", kGbkText);
  fs::create_symlink("d.txt", box_ / "d.bak");
  RunResult intoInput = box_.Run({"/b", "/i:GBK", "/o:UTF8", "d.txt"});
  EXPECT_EQ(intoInput.out, std::string("d.txt >> d.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "d.txt"), kConverted);
  EXPECT_EQ(ReadFile(box_ / "d.txt.bak"), kGbkText);
  EXPECT_TRUE(IsLink(box_ / "d.bak"));
}

TEST_F(SafetyE2E, ABatchNeverOverwritesAnInputItHasNotReadYet) {
  // a.htm comes before a.txt: converting it first into a.txt would destroy
  // a.txt's own text.
  const std::string stem = "a";
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "a.htm", kOtherGbk);
  RunResult r = box_.Run({"/b", "/i:GBK", "/o:UTF8", stem + ".*", "*.txt"});
  EXPECT_EQ(r.err, "Invalid output filename\n1 file refused\n");
  EXPECT_EQ(r.out, stem + ".txt >> " + stem + ".txt\n" + kDone);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / (stem + ".txt")), kConverted);
  EXPECT_EQ(ReadFile(box_ / (stem + ".bak")), kGbkText);
  EXPECT_EQ(ReadFile(box_ / (stem + ".htm")), kOtherGbk);
}

TEST_F(SafetyE2E, AFileListedTwiceInABatchIsConvertedOnce) {
  fs::create_directory(box_ / "d");
  WriteFile(box_ / "d/a.txt", kGbkText);
  fs::create_symlink("a.txt", box_ / "d/l.txt");
  RunSettings inside;
  inside.workDir = box_ / "d";
  RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "*.txt"}, inside);
  EXPECT_EQ(r.exitCode, 1);
  // a.txt comes first and is refused: l.txt, the same file, is still to be read.
  EXPECT_EQ(r.err, "Invalid output filename\n1 file refused\n");
  EXPECT_EQ(r.out, std::string("l.txt >> l.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "d/a.txt"), kConverted);
  EXPECT_TRUE(IsLink(box_ / "d/l.txt"));
}

TEST_F(SafetyE2E, OnlyCopiesReachTheDiskBeforeTheRename) {
  REQUIRE_STRACE();
  const std::string work = box_.WorkDir();
  // Each flush and rename of a run: "f" a file flushed, "d" the folder,
  // "R:name" a rename onto name, "L:name" a finished file linked in as name
  // (a temporary name aside).
  // Every thread of the run is traced, one file after another on threads
  // for the given count.
  auto events = [&](const std::vector<std::string>& args, const std::string& threads = "1",
                    int status = 0) {
    const std::string log = box_.ProgramDir() + "trace.log";
    RunResult r = Traced({"-f", "-E", "WENKIT_THREADS=" + threads, "-y", "-o", log, "-e",
                          "trace=fsync,fdatasync,rename,renameat,renameat2,linkat"},
                         args);
    EXPECT_EQ(r.exitCode, status) << r.out << r.err;
    std::ifstream in(log);
    std::string line, seen;
    while (std::getline(in, line)) {
      line.erase(0, line.find_first_not_of("0123456789 "));  // the thread's id
      // A call another thread interrupts is shown where it began.
      if (line.starts_with("<... ")) continue;
      const bool unfinished = line.find("<unfinished ...>") != std::string::npos;
      if (!unfinished && line.find(" = 0") == std::string::npos) continue;
      if (line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) {
        seen += line.find("<" + work + ">") != std::string::npos ? "d " : "f ";
      } else if (line.find("rename") == 0 || line.find("linkat") == 0) {
        // The last name of the call, a path or a name in a folder descriptor.
        const size_t end = line.rfind('"');
        const size_t open = line.rfind('"', end - 1);
        std::string name = line.substr(open + 1, end - open - 1);
        name.erase(0, name.rfind('/') + 1);
        if (name.rfind(".wenkit-", 0) == 0) continue;
        seen += (line[0] == 'r' ? "R:" : "L:") + name + " ";
      }
    }
    return seen;
  };
  WriteFile(box_ / "a.txt", kGbkText);
  // An output of an input that stays can be made again: neither a new one
  // nor one that replaces an earlier output is flushed.
  EXPECT_EQ(events({"/i:GBK", "/o:UTF8", "a.txt", "new.txt"}), "L:new.txt ");
  EXPECT_EQ(events({"/i:GBK", "/o:UTF8", "a.txt", "new.txt"}), "R:new.txt ");
  WriteFile(box_ / "b.txt", kGbkText);
  events({"/i:GBK", "/o:UTF8", "?.txt", "*.new"});
  for (const std::string threads : {"1", "4"}) {
    const std::string outputs = events({"/i:GBK", "/o:UTF8", "?.txt", "*.new"}, threads);
    EXPECT_TRUE(outputs == "R:a.new R:b.new " || outputs == "R:b.new R:a.new ") << outputs;
  }
  fs::remove(box_ / "b.txt");
  // An input converted in place, and its backup, are the only copies.
  EXPECT_EQ(events({"/b", "/i:GBK", "/o:UTF8", "a.txt"}), "f L:a.bak d f R:a.txt d ");
  // A batch syncs the folder of the files it replaced once, at its end; a
  // backup's folder at once, before its original is replaced.
  WriteFile(box_ / "b.txt", kGbkText);
  const std::string batch = events({"/i:UTF8", "/o:UTF8", "?.txt"});
  EXPECT_EQ(batch, "f R:a.txt f R:b.txt d ");
  // On threads the files are flushed ahead of their turns, each before its
  // rename (a file converted ahead whose turn finds it stale is flushed in
  // vain, and converted again).
  auto checkFlushes = [](const std::string& seen, const std::set<std::string>& renamed) {
    std::istringstream tokens(seen);
    std::string token, last;
    int flushed = 0, renames = 0;
    std::set<std::string> names;
    while (tokens >> token) {
      if (token == "f") ++flushed;
      if (token.starts_with("R:")) {
        EXPECT_LT(renames++, flushed) << seen;
        names.insert(token.substr(2));
      }
      last = token;
    }
    EXPECT_EQ(names, renamed) << seen;
    EXPECT_EQ(last, "d") << seen;
  };
  checkFlushes(events({"/i:UTF8", "/o:UTF8", "?.txt"}, "4"), {"a.txt", "b.txt"});
  // A batch into one output makes it from its first file and refuses the
  // others, which would replace it.
  EXPECT_EQ(events({"/i:UTF8", "/o:UTF8", "?.txt", "all.txt"}, "4", 1), "L:all.txt ");
}

TEST_F(SafetyE2E, AnInputThatChangesWhileConvertedInPlaceIsKept) {
  REQUIRE_STRACE();
  const std::string input = box_ / "a.txt";
  WriteFile(input, kGbkText);
  // The run is held before it names its finished file; meanwhile the input grows.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ofstream(input, std::ios::app | std::ios::binary) << "appended";
  });
  RunResult r = Traced({"-o", "/dev/null", "-e", "inject=linkat:delay_enter=3000000"},
                       {"/i:GBK", "/o:UTF8", "a.txt"});
  writer.join();
  EXPECT_EQ(r.out, "a.txt >> a.txt\n");
  EXPECT_EQ(r.err, "Error: EInOutError: File changed while it was converted, left as it was: " +
                       input + "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(input), kGbkText + "appended");
  EXPECT_EQ(Temporaries(box_.WorkDir()), std::set<std::string>{});
}

// The name of the i-th input of a batch.
std::string BatchInput(int i) {
  std::string name = "f";
  name += std::to_string(10 + i);
  name += ".txt";
  return name;
}

// A batch on threads converts its files ahead of their turns; what a turn
// puts in place must still be what the input held when it was read, and a
// signal must take every waiting temporary file with it.
TEST_F(SafetyE2E, ThreadedBatchKeepsChangedInputsAndLeavesNoTemporaryFile) {
  REQUIRE_STRACE();
  constexpr int kFiles = 40;
  auto writeInputs = [&] {
    for (int i = 0; i < kFiles; ++i) WriteFile(box_ / BatchInput(i), kGbkText);
  };
  writeInputs();
  // Every thread's first write waits: the first turn's report line, and the
  // first file each thread converts ahead. Meanwhile the inputs keep growing,
  // so what was converted ahead is stale at every turn and is never put in
  // place: each turn is the one-thread turn, which converts what the input
  // holds then, or ends the run when the input changes while it converts.
  std::atomic<bool> ended{false};
  std::thread writer([&] {
    while (!ended) {
      for (int i = 0; i < kFiles; ++i) std::ofstream(box_ / BatchInput(i), std::ios::app) << "+";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  RunResult changed = Traced({"-f", "-E", "WENKIT_THREADS=4", "-o", "/dev/null", "-e",
                              "inject=write:delay_enter=2000000:when=1"},
                             {"/i:GBK", "/o:UTF8", "f*.txt"});
  ended = true;
  writer.join();
  // Which turn first meets a change depends on the timing; what it may do
  // does not: a run that ends, ends on that error, and every file is whole,
  // its old bytes or their conversion, each followed by the writer's "+"
  // only (a conversion of the first read, before any "+", would show here).
  if (changed.exitCode != 0) {
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_TRUE(changed.err.starts_with(
        "Error: EInOutError: File changed while it was converted, left as it was: "))
        << changed.err;
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string bytes = ReadFile(box_ / BatchInput(i));
    const std::string& start = bytes.starts_with(kConverted) ? kConverted : kGbkText;
    EXPECT_EQ(bytes.substr(0, start.size() + 1), start + "+") << bytes;
    EXPECT_EQ(bytes.find_first_not_of('+', start.size()), std::string::npos) << bytes;
  }
  EXPECT_EQ(Temporaries(box_.WorkDir()), std::set<std::string>{});

  // A signal at the fifth turn's rename, with files finished ahead waiting:
  // each file is whole, old or new, and no temporary file is left.
  for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    SCOPED_TRACE(signal);
    writeInputs();
    RunResult interrupted =
        Traced({"-f", "-E", "WENKIT_THREADS=4", "-o", "/dev/null", "-e",
                std::string("inject=rename,renameat,renameat2:error=EINTR:signal=") + signal + ":when=5"},
               {"/q", "/i:GBK", "/o:UTF8", "f*.txt"});
    EXPECT_NE(interrupted.exitCode, 0);
    int converted = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string bytes = ReadFile(box_ / BatchInput(i));
      EXPECT_TRUE(bytes == kGbkText || bytes == kConverted) << bytes;
      converted += bytes == kConverted;
    }
    EXPECT_EQ(converted, 4);
    EXPECT_EQ(Temporaries(box_.WorkDir()), std::set<std::string>{});
  }
}

// A close that fails as a batch's third file is put in place ends the run
// there, on threads as on one: the same messages, the file taken back, later
// files not written, no temporary file left.
TEST_F(SafetyE2E, ThreadedBatchReportsAFailingCloseAtItsTurn) {
  REQUIRE_STRACE();
  for (int i = 0; i < 6; ++i) WriteFile(box_ / BatchInput(i), kGbkText);
  const std::vector<std::string> args = {"/i:GBK", "/o:UTF8", "f*.txt", "out/*.utf"};
  auto run = [&](const std::string& threads) {
    // Only the thread of the turns is traced. Its closes are counted in a run
    // that fails none, up to the one after the third link.
    const std::string log = box_.ProgramDir() + "closes.log";
    const std::string env = "WENKIT_THREADS=" + threads;
    // The output folder is there: one the run makes would send each turn
    // back to convert its file itself.
    fs::create_directory(box_ / "out");
    EXPECT_EQ(Traced({"-E", env, "-o", log, "-e", "trace=close,linkat"}, args).exitCode, 0);
    for (const std::string& name : DirectoryNames(box_ / "out")) fs::remove(box_ / ("out/" + name));
    std::ifstream in(log);
    std::string line;
    int closes = 0, links = 0, failing = 0;
    while (failing == 0 && std::getline(in, line)) {
      if (line.starts_with("close(")) {
        ++closes;
        if (links == 3) failing = closes;
      }
      if (line.starts_with("linkat(") && line.find(" = 0") != std::string::npos) ++links;
    }
    EXPECT_GT(failing, 0) << threads;
    RunResult failed = Traced({"-E", env, "-o", "/dev/null", "-e",
                               "inject=close:error=EIO:when=" + std::to_string(failing)},
                              args);
    const std::set<std::string> left = DirectoryNames(box_ / "out");
    fs::remove_all(box_ / "out");
    // The progress lines, then the report.
    return std::make_tuple(failed.out + failed.err, failed.exitCode, left);
  };
  const auto serial = run("1");
  EXPECT_EQ(run("4"), serial);
  EXPECT_EQ(std::get<1>(serial), 1);
  EXPECT_NE(std::get<0>(serial).find("\nError: "), std::string::npos) << std::get<0>(serial);
  EXPECT_EQ(std::get<2>(serial).size(), 2u);
}

// A batch converting in place, with and without backups, on one thread and
// on several, killed at each of its flushes, links and renames: as the call
// begins (so before each flush, between a flush and its rename, after a
// rename and before the next file's flush, before the folder's sync), while
// other threads flush theirs. Every input is then its old bytes or its new
// ones, a converted input always has its backup, every backup is the old
// bytes, and a temporary file left behind is a finished one.
TEST_F(SafetyE2E, AKillAtAnyStageOfTheFlushesLeavesEachFileOldOrNew) {
  REQUIRE_STRACE();
  constexpr int kFiles = 4;
  // A rename by name or in a folder descriptor, whichever the run makes.
  const std::vector<std::string> calls = {"fsync",  "fdatasync", "linkat",
                                          "rename", "renameat",  "renameat2"};
  auto backupOf = [](int i) { return fs::path(BatchInput(i)).replace_extension(".bak").string(); };
  auto reset = [&] {
    for (const std::string& name : DirectoryNames(box_.WorkDir())) fs::remove(box_ / name);
    for (int i = 0; i < kFiles; ++i) WriteFile(box_ / BatchInput(i), kGbkText);
  };
  for (const bool backup : {false, true}) {
    for (const std::string threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(backup ? "/b, " : "") + "threads " + threads);
      std::vector<std::string> args = {"/q", "/i:GBK", "/o:UTF8", "f*.txt"};
      if (backup) args.insert(args.begin(), "/b");
      const std::string env = "WENKIT_THREADS=" + threads;
      // How often each thread makes each call in a run that ends well: the
      // kills below go at each of them.
      reset();
      const std::string log = box_.ProgramDir() + "calls.log";
      ASSERT_EQ(Traced({"-f", "-E", env, "-o", log, "-e",
                        "trace=fsync,fdatasync,linkat,rename,renameat,renameat2"},
                       args)
                    .exitCode,
                0);
      std::map<std::string, std::map<std::string, int>> made;  // call -> thread -> count
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);) {
        const std::string thread = line.substr(0, line.find(' '));
        line.erase(0, line.find_first_not_of("0123456789 "));
        for (const std::string& call : calls) {
          if (line.starts_with(call + "(")) ++made[call][thread];
        }
      }
      ASSERT_GT(made["fsync"].size(), 0u);
      ASSERT_GT(made["rename"].size() + made["renameat"].size() + made["renameat2"].size(), 0u);
      int killed = 0;
      for (const auto& [call, byThread] : made) {
        int most = 0;
        for (const auto& [thread, count] : byThread) most = std::max(most, count);
        for (int when = 1; when <= most; ++when) {
          SCOPED_TRACE(call + " " + std::to_string(when));
          reset();
          const RunResult r = Traced(
              {"-f", "-E", env, "-o", "/dev/null", "-e",
               "inject=" + call + ":error=EINTR:signal=SIGKILL:when=" + std::to_string(when)},
              args);
          killed += r.exitCode != 0;
          for (int i = 0; i < kFiles; ++i) {
            const std::string bytes = ReadFile(box_ / BatchInput(i));
            EXPECT_TRUE(bytes == kGbkText || bytes == kConverted) << BatchInput(i);
            if (!backup) continue;
            const bool backedUp = fs::exists(box_ / backupOf(i));
            EXPECT_TRUE(backedUp || bytes == kGbkText) << backupOf(i);
            EXPECT_EQ(backedUp ? ReadFile(box_ / backupOf(i)) : kGbkText, kGbkText) << backupOf(i);
          }
          for (const std::string& name : Temporaries(box_.WorkDir())) {
            EXPECT_EQ(ReadFile(box_ / name), kConverted) << name;
          }
        }
      }
      EXPECT_GT(killed, kFiles);
    }
  }
}

TEST_F(SafetyE2E, SignalsLeaveNoTemporaryFileBehind) {
  REQUIRE_STRACE();
  WriteFile(box_ / "a.txt", kGbkText);
  const std::vector<std::string> run = {"/i:GBK", "/o:UTF8", "a.txt"};
  // Which of the run's opens makes its unnamed temporary file: failing that
  // one stands in for a file system without them (FUSE, NFS), where the
  // temporary file has a name from the start.
  const std::string log = box_.ProgramDir() + "opens.log";
  ASSERT_EQ(Traced({"-o", log, "-e", "trace=openat"}, run).exitCode, 0);
  std::ifstream in(log);
  int opens = 0, unnamedOpen = 0;
  for (std::string line; unnamedOpen == 0 && std::getline(in, line);) {
    if (line.rfind("openat(", 0) != 0) continue;
    ++opens;
    if (line.find("O_TMPFILE") != std::string::npos) unnamedOpen = opens;
  }
  ASSERT_GT(unnamedOpen, 0) << "no unnamed temporary file made";
  WriteFile(box_ / "a.txt", kGbkText);
  const std::string named = "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamedOpen);

  for (const std::string& fileSystem : {std::string(), named}) {
    SCOPED_TRACE(fileSystem.empty() ? "unnamed temporary file" : "named temporary file");
    std::vector<std::string> strace = {"-o", "/dev/null"};
    if (!fileSystem.empty()) strace.insert(strace.end(), {"-e", fileSystem});
    RunResult plain = Traced(strace, run);
    EXPECT_EQ(plain.out, std::string("a.txt >> a.txt\n") + kDone);
    EXPECT_EQ(ReadFile(box_ / "a.txt"), kConverted);
    WriteFile(box_ / "a.txt", kGbkText);
    // Each signal arrives while the finished file waits under its temporary
    // name for the rename; SIGBUS is the fault of a mapped input cut short.
    for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE", "SIGBUS"}) {
      SCOPED_TRACE(signal);
      std::vector<std::string> interrupted = strace;
      interrupted.insert(interrupted.end(),
                         {"-e", std::string("inject=rename,renameat,renameat2:error=EINTR:signal=") + signal});
      EXPECT_NE(Traced(interrupted, run).exitCode, 0);
      EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
      EXPECT_EQ(Temporaries(box_.WorkDir()), std::set<std::string>{});
      if (!fileSystem.empty()) continue;
      // And as the link that gives the unnamed file its temporary name
      // returns: the name exists before the run has noted it anywhere else.
      interrupted.back() = std::string("inject=linkat:signal=") + signal + ":when=1";
      EXPECT_NE(Traced(interrupted, run).exitCode, 0);
      EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
      EXPECT_EQ(Temporaries(box_.WorkDir()), std::set<std::string>{});
    }
  }
}

TEST_F(SafetyE2E, NamesOfTheLongestLengthConvert) {
  const std::string name = std::string(251, 'n') + ".txt";  // 255 bytes, the most a name may have
  WriteFile(box_ / name, kGbkText);
  RunResult r = box_.Run({"/i:GBK", "/o:UTF8", name});
  EXPECT_EQ(r.out, name + " >> " + name + "\n" + kDone);
  EXPECT_EQ(ReadFile(box_ / name), kConverted);
}

TEST_F(SafetyE2E, AnOutputFolderTooDeepToMakeLeavesNothing) {
  WriteFile(box_ / "a.txt", kGbkText);
  std::string deep;
  for (int level = 0; level < 10000; ++level) deep += "a/";
  RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "a.txt", deep + "b.txt"});
  EXPECT_EQ(r.err, "Fail to create output directory\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), std::set<std::string>{"a.txt"});
}

TEST_F(SafetyE2E, DotDotAfterALinkToAFolderIsTheTargetsParent) {
  fs::create_directories(box_ / "d/sub");
  fs::create_symlink("d/sub", box_ / "L");
  WriteFile(box_ / "d/notes.txt", kGbkText);
  WriteFile(box_ / "notes.txt", kOtherGbk);
  const std::string meant = fs::canonical(box_ / "d/notes.txt").string();
  RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "L/../notes.txt"});
  EXPECT_EQ(r.out, meant + " >> " + meant + "\n" + kDone);
  EXPECT_EQ(ReadFile(meant), kConverted);
  EXPECT_EQ(ReadFile(box_ / "notes.txt"), kOtherGbk);
}


// Messages, wherever the run sends them.
std::string Said(const RunResult& r) { return r.out + r.err; }

// A sticky folder anyone may write to, root's, as /tmp is.
std::string MakeStickyFolder(const Sandbox& box) {
  const std::string shared = box / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  return shared;
}

void PlantLink(const std::string& target, const std::string& link, uid_t owner) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

// Another user's link to a folder of root's, as a folder on the output path:
// nothing is written through it, whether the file exists there or not, nor a
// folder made; root's own link is followed.
TEST_F(SafetyE2E, LinksOnTheFoldersOfAnOutputPathAreCheckedToo) {
  REQUIRE_ROOT();
  const std::string shared = MakeStickyFolder(box_);
  const std::string ro = box_ / "ro";
  fs::create_directory(ro);
  WriteFile(ro + "/target.txt", "root's own");
  PlantLink(ro, shared + "/evil", kNobody);
  PlantLink(ro, shared + "/mine", 0);
  WriteFile(box_ / "in.txt", kGbkText);
  struct {
    std::string output;
    bool written;
    std::string landsAt;
  } cases[] = {
      {shared + "/evil/target.txt", false, ro + "/target.txt"},
      {shared + "/evil/new.txt", false, ro + "/new.txt"},
      {shared + "/evil/sub/new.txt", false, ro + "/sub"},
      {shared + "/mine/own.txt", true, ro + "/own.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "in.txt", c.output});
    if (c.written) {
      EXPECT_EQ(ReadFile(c.landsAt), kConverted);
    } else {
      EXPECT_NE(Said(r).find("Invalid output filename\n"), std::string::npos) << Said(r);
      if (c.landsAt != ro + "/target.txt") {
        EXPECT_FALSE(fs::exists(c.landsAt));
      }
    }
  }
  EXPECT_EQ(ReadFile(ro + "/target.txt"), "root's own");
}

// Another user's link among a batch's inputs is refused with a message,
// whatever it leads to, and the batch goes on: nothing it leads to is read.
TEST_F(SafetyE2E, ABatchRefusesAnotherUsersLinkAmongItsInputsAndGoesOn) {
  REQUIRE_ROOT();
  const std::string shared = MakeStickyFolder(box_);
  const std::string secret = box_ / "secret.txt";
  WriteFile(secret, kOtherGbk);
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(shared + "/a.txt", kGbkText);
  PlantLink(secret, shared + "/b.txt", kNobody);
  PlantLink(secret, shared + "/c.txt", 0);  // root's own: followed
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    fs::remove_all(box_ / "out");
    RunSettings settings;
    settings.environment = {std::string("WENKIT_THREADS=") + threads};
    RunResult r = box_.Run({"/i:GBK", "/o:UTF8", shared + "/*.txt", "out/*.utf"}, settings);
    EXPECT_NE(Said(r).find(shared + "/b.txt --- Ignored (is another user's link in a shared folder)\n"),
              std::string::npos)
        << Said(r);
    EXPECT_EQ(ReadFile(box_ / "out/a.utf"), kConverted);
    EXPECT_EQ(ReadFile(box_ / "out/c.utf"), kUtf8Bom + "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_FALSE(fs::exists(box_ / "out/b.utf"));
  }
}

mode_t PermissionsOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A new output or backup is no more readable than its input: the input's
// permission bits less the umask, as cp gives them; standard input counts
// as 0666. A file replaced keeps its own.
TEST_F(SafetyE2E, NewFilesTakeTheirInputsPermissionsLessTheUmask) {
  struct {
    mode_t input;
    const char* umask;
    mode_t expected;
  } cases[] = {
      {0600, "022", 0600}, {0640, "022", 0640}, {0666, "022", 0644},
      {0755, "022", 0755}, {0666, "077", 0600}, {04755, "022", 0755},
  };
  RunSettings shell;
  shell.program = "/bin/sh";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input) + " umask " + c.umask);
    for (const char* name : {"a.txt", "a.bak", "b.txt", "out"}) fs::remove_all(box_ / name);
    WriteFile(box_ / "a.txt", kGbkText);
    ASSERT_EQ(::chmod((box_ / "a.txt").c_str(), c.input), 0);
    const std::string umask = std::string("umask ") + c.umask + "; exec \"$0\" \"$@\"";
    box_.Run({"-c", umask, box_.Exe(), "/i:GBK", "/o:UTF8", "a.txt", "b.txt"}, shell);
    EXPECT_EQ(PermissionsOf(box_ / "b.txt"), c.expected);
    // Made ahead on other threads in a batch, the same.
    RunSettings threaded = shell;
    threaded.environment = {"WENKIT_THREADS=4"};
    box_.Run({"-c", umask, box_.Exe(), "/i:GBK", "/o:UTF8", "?.txt", "out/*.u"}, threaded);
    EXPECT_EQ(PermissionsOf(box_ / "out/a.u"), c.expected);
    EXPECT_EQ(PermissionsOf(box_ / "out/b.u"), c.expected & 0777);  // b.txt's own
    // The backup holds the input's bytes: no more readable than they were.
    box_.Run({"-c", umask, box_.Exe(), "/b", "/i:GBK", "/o:UTF8", "a.txt"}, shell);
    EXPECT_EQ(PermissionsOf(box_ / "a.bak"), c.expected);
    EXPECT_EQ(PermissionsOf(box_ / "a.txt"), c.input);  // replaced: kept
    // Standard input: 0666 less the umask.
    fs::remove(box_ / "b.txt");
    box_.Run({"-c", umask + " < a.bak", box_.Exe(), "/i:GBK", "/o:UTF8", "-", "b.txt"}, shell);
    EXPECT_EQ(PermissionsOf(box_ / "b.txt"), 0666 & ~std::stoi(c.umask, nullptr, 8));
  }
}

// Descriptors 0, 1 and 2 closed at start: opened on /dev/null, so the run
// converts, and no file it opens takes a standard stream's number.
TEST_F(SafetyE2E, ClosedStandardDescriptorsAreMadeValid) {
  RunSettings shell;
  shell.program = "/bin/sh";
  for (const char* closing : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    for (const char* name : {"a.txt", "b.txt", "b.bak"}) fs::remove(box_ / name);
    WriteFile(box_ / "a.txt", kGbkText);
    WriteFile(box_ / "b.txt", kGbkText);
    const std::string script = std::string("exec \"$0\" \"$@\" ") + closing;
    RunResult one = box_.Run({"-c", script, box_.Exe(), "/i:GBK", "/o:UTF8", "a.txt", "c.txt"}, shell);
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(ReadFile(box_ / "c.txt"), kConverted);
    RunResult inPlace = box_.Run({"-c", script, box_.Exe(), "/b", "/i:GBK", "/o:UTF8", "b.txt"}, shell);
    EXPECT_EQ(inPlace.exitCode, 0);
    EXPECT_EQ(ReadFile(box_ / "b.txt"), kConverted);
    EXPECT_EQ(ReadFile(box_ / "b.bak"), kGbkText);
    fs::remove(box_ / "c.txt");
  }
}

// A backup name longer than the folder takes refuses that file with a
// message; the batch goes on, and the file stays as it was.
TEST_F(SafetyE2E, ABackupNameTooLongRefusesThatFileOnly) {
  const std::string longName = std::string(255, 'n');  // its backup would be 259 bytes
  WriteFile(box_ / longName, kGbkText);
  WriteFile(box_ / "short", kGbkText);
  RunResult r = box_.Run({"/b", "/i:GBK", "/o:UTF8", "*"});
  EXPECT_NE(Said(r).find("Fail to back up " + longName + " (backup name too long)\n"),
            std::string::npos)
      << Said(r);
  EXPECT_EQ(ReadFile(box_ / longName), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "short"), kConverted);
  EXPECT_EQ(ReadFile(box_ / "short.bak"), kGbkText);
  EXPECT_NE(r.out.find(kDone), std::string::npos) << r.out;
}

TEST_F(SafetyE2E, ADirectoryGivenAsInputSaysSo) {
  fs::create_directory(box_ / "folder.txt");
  RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "folder.txt", "out.txt"});
  EXPECT_EQ(Said(r), "folder.txt --- ignored (is Directory)\n");
  EXPECT_FALSE(fs::exists(box_ / "out.txt"));
}

// Another process's exclusive lock on one input refuses that input with a
// message; the rest of the batch is converted.
TEST_F(SafetyE2E, AnInputLockedByAnotherProcessIsRefusedAlone) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(box_ / name, kGbkText);
  const int held = ::open((box_ / "b.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    fs::remove_all(box_ / "out");
    RunSettings settings;
    settings.environment = {std::string("WENKIT_THREADS=") + threads};
    RunResult r = box_.Run({"/i:GBK", "/o:UTF8", "?.txt", "out/*.u"}, settings);
    EXPECT_NE(Said(r).find("b.txt --- cannot be read (locked by another process)\n"),
              std::string::npos)
        << Said(r);
    EXPECT_EQ(ReadFile(box_ / "out/a.u"), kConverted);
    EXPECT_EQ(ReadFile(box_ / "out/c.u"), kConverted);
    EXPECT_FALSE(fs::exists(box_ / "out/b.u"));
  }
  // A single file so locked is refused the same way.
  RunResult single = box_.Run({"/i:GBK", "/o:UTF8", "b.txt", "b.u"});
  EXPECT_NE(Said(single).find("b.txt --- cannot be read (locked by another process)\n"),
            std::string::npos)
      << Said(single);
  EXPECT_EQ(Said(single).find("Error:"), std::string::npos) << Said(single);
  ::close(held);
}


// Starts the program in dir with its output to /dev/null, on a system whose
// file systems make no unnamed temporary file (FUSE, NFS): an open with
// O_TMPFILE fails with EOPNOTSUPP, by a seccomp filter the child inherits.
pid_t StartWithoutUnnamedTemporaries(const Sandbox& box, const std::vector<std::string>& args,
                                     const std::string& threads) {
  std::vector<std::string> env = {"WENKIT_THREADS=" + threads};
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exe = box.Exe();
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string dir = box.WorkDir();
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags' low word
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      ::_exit(126);
    }
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// A termination signal in a threaded batch, where every temporary file has a
// name from the start: once the handler runs, no thread makes another, and
// every one made is removed, whenever the signal comes.
TEST_F(SafetyE2E, ASignalInAThreadedBatchLeavesNoNamedTemporaryFile) {
  // Many small files, made ahead on the threads while the turns go on.
  for (int i = 0; i < 150; ++i) WriteFile(box_ / (std::to_string(i) + "f.txt"), kGbkText);
  const std::vector<std::string> run = {"/q", "/i:GBK", "/o:UTF8", "*f.txt", "out/*.u"};
  const pid_t probe = StartWithoutUnnamedTemporaries(box_, run, "8");
  int status = 0;
  ASSERT_EQ(::waitpid(probe, &status, 0), probe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(fs::exists(box_ / "out/149f.u"));
  int leftBehind = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (int delayMs = 2; delayMs <= 40; delayMs += 2) {
      SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
      fs::remove_all(box_ / "out");
      const pid_t pid = StartWithoutUnnamedTemporaries(box_, run, "8");
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(pid, signal);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // The signal may come before the output folder is made.
      const std::set<std::string> left =
          fs::exists(box_ / "out") ? Temporaries(box_ / "out") : std::set<std::string>{};
      if (!left.empty()) ++leftBehind;
      EXPECT_EQ(left, std::set<std::string>{});
    }
  }
  EXPECT_EQ(leftBehind, 0);
}

}  // namespace
}  // namespace wenkit::test
