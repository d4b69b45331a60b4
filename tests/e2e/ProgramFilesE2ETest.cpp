// The program folder's own files under other processes: locks held by
// someone else never stop a run for long, and runs that rebuild the phrase
// index at once leave one whole index behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

const char kDone[] = "**** DONE! ****\n";
const std::vector<std::string> kToBig5 = {"/i:GBK", "/o:BIG5", "/f:T", "a.txt"};

// Another process holding exclusive locks on some files or folders, for at
// most 20 seconds, or until the object goes.
class LockHolder {
 public:
  explicit LockHolder(const std::vector<std::string>& paths) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(20);
      char held = 'y';
      for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) held = 'n';
      }
      [[maybe_unused]] ssize_t w = ::write(ready[1], &held, 1);
      char c;
      [[maybe_unused]] ssize_t r = ::read(release_[0], &c, 1);
      ::_exit(0);
    }
    char held = 0;
    held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() {
    [[maybe_unused]] ssize_t w = ::write(release_[1], "x", 1);
    ::waitpid(pid_, nullptr, 0);
    ::close(release_[0]);
    ::close(release_[1]);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

class ProgramFilesE2E : public ::testing::Test {
 protected:
  std::string Prog(const std::string& name) const { return box_.ProgramDir() + name; }
  // Writes a Big5 phrase data file whose modification time lies the given
  // number of minutes ahead, so that each version has an age stamp of its own.
  void WriteData(const std::string& entries, int minutesAhead) const {
    WriteFile(Prog("b5fix.dat"), "; header\r\n; header\r\n" + entries);
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60 * minutesAhead, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Prog("b5fix.dat").c_str(), times, 0), 0);
  }
  Sandbox box_;
};

TEST_F(ProgramFilesE2E, LocksOthersHoldOnTheProgramsFilesDoNotStopReading) {
  WriteFile(box_ / "a.txt", kGbkText);
  ASSERT_EQ(box_.Run(kToBig5).exitCode, 0);  // settings completed, index built
  const LockHolder locks({Prog("Wenkit.ini"), Prog("b5fix.dat"), Prog("b5_1.ndx"), Prog("b5_2.ndx"),
                          Prog("key1.ndx")});
  ASSERT_TRUE(locks.Held());
  WriteFile(box_ / "a.txt", kGbkText);
  const RunResult r = box_.Run(kToBig5);
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kBig5Text);
}

TEST_F(ProgramFilesE2E, AFolderLockHeldByAnotherProcessDelaysWritersOnlySeconds) {
  // The lock is let go after 20 seconds: a run that waited for it would
  // succeed then, and fail this test.
  WriteFile(box_ / "a.txt", kGbkText);
  {
    const LockHolder lock({box_.ProgramDir()});
    ASSERT_TRUE(lock.Held());
    const RunResult r = box_.Run({"/o:UTF8", "a.txt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: EIniFileError: Unable to write to " + Prog("Wenkit.ini") + "\n");
    EXPECT_EQ(r.exitCode, 1);
  }
  ASSERT_EQ(box_.Run({"/o:UTF8", "a.txt"}).exitCode, 0);  // completes the settings
  WriteFile(box_ / "a.txt", kGbkText);
  const LockHolder lock({box_.ProgramDir()});
  ASSERT_TRUE(lock.Held());
  // The index cannot be built without the turn: the phrase set's message,
  // and the file is converted all the same.
  const RunResult r = box_.Run(kToBig5);
  EXPECT_EQ(r.err, "Error: Cannot open \"b5fix.dat\".\n");
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kBig5Text);
}

TEST_F(ProgramFilesE2E, RebuildsAtOnceWhileTheDataChangesLeaveOneWholeIndex) {
  RunSettings traced;
  traced.program = "/usr/bin/strace";
  if (!fs::exists(traced.program) ||
      box_.Run({"-o", "/dev/null", "/bin/true"}, traced).exitCode != 0) {
    GTEST_SKIP() << "strace cannot trace processes here";
  }
  WriteFile(box_ / "a.txt", kGbkText);
  WriteData("A 1\r\n", 1);
  ASSERT_EQ(box_.Run(kToBig5).exitCode, 0);  // settings completed, index built
  WriteData("A 1\r\nD 4\r\n", 2);

  // A first run rebuilds with every rename held up for a second...
  std::vector<std::string> slowArgs = {
      "-f",      "-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:delay_enter=1000000",
      box_.Exe()};
  slowArgs.insert(slowArgs.end(), kToBig5.begin(), kToBig5.end());
  RunResult slow;
  std::thread first([&] { slow = box_.Run(slowArgs, traced); });
  // ... and once it has read the data and is writing its first index file,
  // the data changes and a second run starts.
  const auto writing = [&] {
    for (const auto& entry : fs::directory_iterator(box_.ProgramDir())) {
      if (entry.path().filename().string().starts_with(".wenkit-")) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!writing() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(writing());
  WriteData("B 2\r\nC 3\r\n", 3);
  // A file of its own: converted in place while the first run still works on
  // a.txt, the same file would count as changed under that run's hands.
  WriteFile(box_ / "b.txt", kGbkText);
  const RunResult fast = box_.Run({"/i:GBK", "/o:BIG5", "/f:T", "b.txt"});
  first.join();
  // Not the traced run's exit status: a leak checker gives up under strace.
  EXPECT_EQ(slow.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(fast.out, std::string("b.txt >> b.txt\n") + kDone);
  EXPECT_EQ(fast.exitCode, 0);

  // The index left behind is the newest data's, and says so.
  EXPECT_EQ(ReadFile(Prog("b5_1.ndx")), "C\r\nB\r\n");
  EXPECT_EQ(ReadFile(Prog("b5_2.ndx")), "3\r\n2\r\n");
  EXPECT_EQ(fs::file_size(Prog("key1.ndx")), 24u);
  EXPECT_EQ(IniFile(Prog("Wenkit.ini")).ReadInteger("Data", "Ageb5fix", 0),
            FileAgeStamp(Prog("b5fix.dat")));
}

}  // namespace
}  // namespace wenkit::test
