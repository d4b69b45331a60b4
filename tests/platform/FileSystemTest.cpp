/*
 * Exercises the file layer against the real file system: attributes, path expansion, time stamps,
 * whole-file reading and replacing of files. Each test that makes files works in its own TempDir.
 * A replacing file collects bytes through Append and shows them under the target's name only at
 * Commit; the tests look at the target before and after, and list the folder to prove that no
 * temporary file stays. Tests that need a lock or a resource limit fork a child, which reports
 * through a pipe or its exit status, so the test process itself stays unrestricted.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Error.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

mode_t ModeOf(const std::string& path) {
  // stat follows links, so for a link this is the mode of its target. The mask keeps the set-id
  // and sticky bits along with the permissions.
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Dot files are included, so a hidden temporary file left behind would show up in the comparison.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST(FileSystem, AttributesMapToPosixProperties) {
  TempDir dir;
  WriteFile(dir / "plain.txt", "x");
  WriteFile(dir / ".hidden", "x");
  WriteFile(dir / "locked.txt", "x");
  ASSERT_EQ(::chmod((dir / "locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / ".git").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("plain.txt", (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);

  // "sub/." and "sub/.." end in a dot name and yet are not hidden, while ".git" is. A link reports
  // its target's attributes, and one that leads nowhere gives -1 like a missing name.
  struct {
    std::string path;
    int attr;
  } cases[] = {
      {dir / "plain.txt", faArchive},
      {dir / ".hidden", faArchive | faHidden},
      {dir / "locked.txt", faArchive | faReadOnly},
      {dir / "sub", faDirectory},
      {dir / "sub/", faDirectory},
      {dir / "sub/.", faDirectory},
      {dir / "sub/..", faDirectory},
      {dir / ".git", faDirectory | faHidden},
      {dir / "fifo", faSysFile},
      {"/dev/null", faSysFile},
      {dir / "link", faArchive},
      {dir / "dangling", -1},
      {dir / "missing", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileGetAttr(c.path), c.attr) << c.path;

  EXPECT_TRUE(FileExists(dir / "plain.txt"));
  // Anything that is there and is no directory counts as a file, a FIFO included.
  EXPECT_TRUE(FileExists(dir / "fifo"));
  EXPECT_FALSE(FileExists(dir / "sub"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_TRUE(DirectoryExists(dir / "sub"));
  EXPECT_FALSE(DirectoryExists(dir / "plain.txt"));
}

TEST(FileSystem, ReadOnlySetAndClear) {
  TempDir dir;
  std::string path = dir / "f";
  WriteFile(path, "x");
  // Starts with group write set, to show that the round trip does not restore it: 0664 becomes
  // 0444, and clearing gives write permission back to the owner only, 0644.
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  EXPECT_TRUE(FileSetReadOnly(path));
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_NE(FileGetAttr(path) & faReadOnly, 0);
  EXPECT_TRUE(FileClearAttributes(path));
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(FileGetAttr(path) & faReadOnly, 0);
  EXPECT_FALSE(FileSetReadOnly(dir / "missing"));
  EXPECT_FALSE(FileClearAttributes(dir / "missing"));
}

TEST(FileSystem, CreateDirMakesOneLevel) {
  TempDir dir;
  EXPECT_TRUE(CreateDir(dir / "one"));
  EXPECT_TRUE(DirectoryExists(dir / "one"));
  // An existing directory is a failure here, unlike in CreateDirectoryChain.
  EXPECT_FALSE(CreateDir(dir / "one"));
  // The parent "two" does not exist and is not made.
  EXPECT_FALSE(CreateDir(dir / "two/three"));
}

TEST(FileSystem, ExpandFileNameResolvesTextually) {
  const std::string cwd = GetCurrentDir();
  ASSERT_FALSE(cwd.empty());
  ASSERT_EQ(cwd[0], '/');
  // In the root directory the prefix has to be empty, or the expected names would begin with "//".
  const std::string base = cwd == "/" ? "" : cwd;
  // A result that names a directory by "." or ".." ends in "/", and a trailing "/" is kept. ".."
  // at the root stays at the root, so "/../x" is "/x". The empty name stays empty instead of
  // becoming the current directory.
  struct {
    std::string name, full;
  } cases[] = {
      {"a.txt", base + "/a.txt"},
      {"sub/../b.txt", base + "/b.txt"},
      {"./c", base + "/c"},
      {"dir/", base + "/dir/"},
      {".", base + "/"},
      {"/a/./b//c", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/..", "/a/"},
      {"/../x", "/x"},
      {"//", "/"},
      {"/", "/"},
      {"/a/b/", "/a/b/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandFileName(c.name), c.full) << c.name;
}

TEST(FileSystem, ExpandFileNameTakesDotDotAfterALinkAsTheSystemDoes) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "d/sub").c_str(), 0755), 0);
  // L leads to d/sub, so the parent of L is d and not the folder L lies in; cutting "L/.." out of
  // the text would name another file.
  ASSERT_EQ(::symlink("d/sub", (dir / "L").c_str()), 0);
  ASSERT_EQ(::symlink("/", (dir / "root").c_str()), 0);
  // The scratch folder may itself lie behind a link. Where a link was resolved, the result is the
  // real path, so the expected names start from that.
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  struct {
    std::string name, full;
  } cases[] = {
      {dir / "L/../x.txt", real + "/d/x.txt"},
      {dir / "L/../../x.txt", real + "/x.txt"},
      {dir / "L/..", real + "/d/"},
      {dir / "L/y/../x.txt", dir / "L/x.txt"},  // y is no link: ".." stays inside L
      {dir / "L/x.txt", dir / "L/x.txt"},       // links without ".." stay as named
      {dir / "root/../x", "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandFileName(c.name), c.full) << c.name;
}

TEST(FileSystem, AgeStampPacksUniversalTimeInDosForm) {
  TempDir dir;
  std::string path = dir / "f";
  WriteFile(path, "x");
  struct tm local = {};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 3 - 1;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 59;  // two-second resolution: 29
  // timegm reads the fields as universal time, so the expected stamp does not depend on the zone
  // of the machine.
  timeval times[2] = {{::timegm(&local), 0}, {::timegm(&local), 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  // Years count from 1980, so 2024 is 44. The date packs to 0x586F and the time to 0x6DBD, and the
  // stamp is 0x586F6DBD.
  const uint32_t date = (44u << 9) | (3u << 5) | 15u;
  const uint32_t time = (13u << 11) | (45u << 5) | 29u;
  EXPECT_EQ(static_cast<uint32_t>(FileAgeStamp(path)), (date << 16) | time);
  // The same in every time zone, so an index built by one user is current for all.
  const char* oldZone = std::getenv("TZ");
  // Copied before the loop, since setenv may change or free the text that getenv returned.
  const std::string saved = oldZone ? oldZone : "";
  for (const char* zone : {"Asia/Taipei", "America/New_York", "UTC"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(static_cast<uint32_t>(FileAgeStamp(path)), (date << 16) | time) << zone;
  }
  // An unset TZ and an empty one mean different things, so the variable is removed again if it was
  // not there before.
  if (oldZone) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();

  timeval epoch[2] = {{86400, 0}, {86400, 0}};  // 1970: before the DOS range
  ASSERT_EQ(::utimes(path.c_str(), epoch), 0);
  EXPECT_EQ(FileAgeStamp(path), -1);
  // A directory has no stamp, whatever its time is.
  EXPECT_EQ(FileAgeStamp(dir.Path()), -1);
  EXPECT_EQ(FileAgeStamp(dir / "missing"), -1);
}

TEST(FileSystem, ProgramDirectoryHoldsTheRunningExecutable) {
  std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.back(), '/');
  // Ties the test to the name of the test program; renaming the executable breaks it.
  EXPECT_TRUE(FileExists(dir + "wenkit_tests"));
}

TEST(FileSystem, ReadWholeFile) {
  TempDir dir;
  std::string big(200000, '\0');
  // 7 is odd, so the bytes run through all 256 values, NUL and line ends among them, before they
  // repeat.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(dir / "big", big);
  WriteFile(dir / "empty", "");
  EXPECT_EQ(ReadWholeFile(dir / "big"), big);
  EXPECT_EQ(ReadWholeFile(dir / "empty"), "");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // The FIFO has to be refused without waiting for a writer, and the directory gives the same
  // error as a file that is not there.
  for (const std::string& bad : {dir / "missing", dir.Path(), dir / "fifo"}) {
    try {
      ReadWholeFile(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.Kind(), "EFOpenError");
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + bad);
    }
  }
}

TEST(FileSystem, OnlyAnInputLockedExclusivelyByAnotherProcessIsRefused) {
  TempDir dir;
  std::string path = dir / "busy";
  WriteFile(path, "data");
  // Two pipes set the order: the child writes to ready once it has tried for the lock, and then
  // holds it until a byte arrives on release.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDONLY);
    // The lock lives as long as this descriptor, which is left open until the child ends.
    char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
    [[maybe_unused]] ssize_t w = ::write(ready[1], &c, 1);
    [[maybe_unused]] ssize_t r = ::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has answered, so the reads below surely meet the lock.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // The program's own files are read whatever locks others hold on them.
  std::string read;
  EXPECT_NO_THROW(read = ReadWholeFile(path));
  EXPECT_EQ(read, "data");
  std::string data;
  FileMapping mapping;
  // The loader for input files does respect the lock and raises an error instead of reading.
  EXPECT_THROW(LoadWholeFile(path, data, mapping), Error);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  ::waitpid(pid, nullptr, 0);
  // Runs only after waitpid, when the child's descriptor is surely closed.
  LoadWholeFile(path, data, mapping);  // the lock is gone with the process
  EXPECT_EQ(data, "data");
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(FileSystem, WriteFileReplacingCreatesAndReplaces) {
  TempDir dir;
  std::string path = dir / "out.txt";
  // Fixes the mask so that the mode of a new file can be foretold: 0666 without 022 is 0644.
  mode_t mask = ::umask(022);
  WriteFileReplacing(path, std::string("new\0file", 8));
  ::umask(mask);
  EXPECT_EQ(ReadFile(path), std::string("new\0file", 8));
  EXPECT_EQ(ModeOf(path), 0644u);

  // A mode that a new file would not get under that mask, to show that replacing keeps the old
  // file's permissions.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteFileReplacing(path, "second");
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(ModeOf(path), 0640u);
  WriteFileReplacing(path, "");
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"out.txt"});
}

TEST(FileSystem, WriteFileReplacingThroughASymbolicLinkKeepsTheLink) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  WriteFile(dir / "real/target.txt", "old");
  ASSERT_EQ(::chmod((dir / "real/target.txt").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
  // chain.txt leads to link.txt and that to real/target.txt; the write has to land on the last
  // one.
  ASSERT_EQ(::symlink("link.txt", (dir / "chain.txt").c_str()), 0);

  WriteFileReplacing(dir / "chain.txt", "through two links");
  EXPECT_EQ(ReadFile(dir / "real/target.txt"), "through two links");
  EXPECT_EQ(ModeOf(dir / "real/target.txt"), 0600u);
  for (const char* link : {"link.txt", "chain.txt"}) {
    struct stat st;
    // lstat looks at the link itself; stat would report the target and hide a link replaced by a
    // plain file.
    ASSERT_EQ(::lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  // The target's own folder is checked as well, since the final file belongs there.
  EXPECT_EQ(Entries(dir / "real"), std::set<std::string>{"target.txt"});
}

// The kernel's protected-links rule, kept even where the system's setting is
// off: in a sticky folder anyone may write to, a link is followed only when
// the process or the folder's owner owns it.
TEST(FileSystem, WriteTargetFollowsLinksAsProtectedLinksAllow) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders and links to nobody";
  constexpr uid_t kNobody = 65534;
  struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  } cases[] = {
      {"sticky shared folder, another user's link", 01777, 0, kNobody, false},
      {"sticky shared folder, own link", 01777, 0, 0, true},
      {"sticky shared folder, link of the folder's owner", 01777, kNobody, kNobody, true},
      {"shared folder without the sticky bit", 0777, 0, kNobody, true},
      {"sticky folder only its owner writes to", 01755, 0, kNobody, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir / "f";
    const std::string link = folder + "/out.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Set by chmod because the umask cuts the mode given to mkdir, and the write bits for others
    // decide the case.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    WriteFile(dir / "target.txt", "old");
    ASSERT_EQ(::symlink((dir / "target.txt").c_str(), link.c_str()), 0);
    // lchown changes the owner of the link; chown would follow it and change the target.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // An empty result means that the link must not be followed; IsReplaceable has to agree with
    // it.
    EXPECT_EQ(WriteTarget(link).has_value(), c.followed);
    EXPECT_EQ(IsReplaceable(link), c.followed);
    if (c.followed) {
      WriteFileReplacing(link, "new");
      EXPECT_EQ(ReadFile(dir / "target.txt"), "new");
    } else {
      EXPECT_THROW(WriteFileReplacing(link, "new"), Error);
      EXPECT_EQ(ReadFile(dir / "target.txt"), "old");
    }
  }
}

TEST(FileSystem, OnlyRegularFilesAreReplaceable) {
  TempDir dir;
  WriteFile(dir / "plain.txt", "x");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("fifo", (dir / "to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  // Names that lead to nothing are replaceable, since a file can be created there; whatever exists
  // has to be a regular file after links are followed.
  struct {
    std::string path;
    bool replaceable;
  } cases[] = {
      {dir / "plain.txt", true}, {dir / "missing", true},  {dir / "dangling", true},
      {dir / "fifo", false},     {dir / "to-fifo", false}, {dir / "sub", false},
      {"/dev/null", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReplaceable(c.path), c.replaceable) << c.path;
    if (!c.replaceable) {
      // The constructor already throws, before any output is produced.
      EXPECT_THROW(ReplacingFile{c.path}, Error) << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
}

// The input of an in-place conversion that changes meanwhile is kept as it
// now is, and the conversion is given up.
TEST(FileSystem, StateTellsEveryChangeToTheNanosecond) {
  TempDir dir;
  const std::string path = dir / "in.txt";
  WriteFile(path, "first");
  const FileState before = *FileStateOf(path);
  EXPECT_TRUE(SameState(before, *FileStateOf(path)));
  // As the read sees it.
  std::string data;
  FileMapping mapping;
  FileState read;
  // The state comes with the read, so the caller can later compare it with the file it actually
  // read.
  LoadWholeFile(path, data, mapping, &read);
  EXPECT_EQ(data, "first");
  EXPECT_TRUE(SameState(read, before));
  // Other bytes of the same length, the modification time put back: only
  // the change time tells.
  WriteFile(path, "other");
  // UTIME_OMIT leaves the access time alone, and the second entry restores the modification time.
  // The call itself moves the change time, which no program can set back this way.
  const timespec times[2] = {{0, UTIME_OMIT}, before.Modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const FileState after = *FileStateOf(path);
  EXPECT_EQ(after.Size, before.Size);
  EXPECT_EQ(after.Modified.tv_nsec, before.Modified.tv_nsec);
  EXPECT_FALSE(SameState(after, before));
}

TEST(FileSystem, NamesThatAreThereAndTheRoomLeft) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(NameExists(dir / "file"));
  EXPECT_TRUE(NameExists(dir / "dangling"));  // there, though its attributes cannot be read
  EXPECT_EQ(FileGetAttr(dir / "dangling"), -1);
  EXPECT_FALSE(NameExists(dir / "missing"));
  EXPECT_FALSE(NameExists(""));

  // The free space of a folder yet to be made is that of the nearest one there.
  const std::optional<uint64_t> free = FreeSpace(dir / "a/b/c.txt");
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  WriteFile(dir / "plain", "not a folder");
  // Here the nearest existing name is a plain file, which gives no answer instead of the space of
  // the folder above it.
  EXPECT_FALSE(FreeSpace(dir / "plain/below").has_value());

  // The descriptor limit as the process has it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Lowered in a child, because a hard limit cannot be raised again by an ordinary process.
    const rlimit limit{40, 40};
    ::_exit(::setrlimit(RLIMIT_NOFILE, &limit) == 0 && OpenFileLimit() == 40 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileSystem, ReplacingFileRequiringAnUnchangedTargetKeepsAChangedOne) {
  TempDir dir;
  const std::string path = dir / "in.txt";
  WriteFile(path, "read");
  {
    ReplacingFile same(path);
    // The state to hold the target to; Commit compares the file with it before replacing anything.
    same.RequireUnchanged(*FileStateOf(path));
    same.Append("converted");
    same.Commit();
  }
  EXPECT_EQ(ReadFile(path), "converted");

  try {
    ReplacingFile changed(path);
    changed.RequireUnchanged(*FileStateOf(path));
    changed.Append("converted again");
    // The temporary stream is closed at the end of this statement, so the added text is in the
    // file before Commit looks.
    std::ofstream(path, std::ios::app) << " and appended";
    changed.Commit();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EInOutError");
    EXPECT_EQ(std::string(e.what()),
              "File changed while it was converted, left as it was: " + path);
  }
  // What was appended meanwhile survives, and the new bytes are thrown away with the replacing
  // file.
  EXPECT_EQ(ReadFile(path), "converted and appended");
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"in.txt"});
}

// A file finished ahead of its commit shows nowhere under the target's name;
// a new file whose name something takes meanwhile replaces that, as a
// replacing file would have.
TEST(FileSystem, ReplacingFileFinishedAheadChangesNothingUntilCommit) {
  TempDir dir;
  const std::string fresh = dir / "new.txt";
  const std::string old = dir / "old.txt";
  WriteFile(old, "old");
  ReplacingFile first(fresh);
  first.Append("first");
  // Finish completes the bytes without giving them the target's name, so several outputs can be
  // made ready before the first Commit.
  first.Finish();
  ReplacingFile second(old);
  second.Append("second");
  second.Finish();
  ReplacingFile taken(dir / "taken.txt");
  taken.Append("ours");
  taken.Finish();
  // The name was free when this output was started; Commit has to cope with the file that now
  // holds it.
  WriteFile(dir / "taken.txt", "theirs");
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_EQ(ReadFile(old), "old");
  first.Commit();
  second.Commit();
  taken.Commit();
  EXPECT_EQ(ReadFile(fresh), "first");
  EXPECT_EQ(ReadFile(old), "second");
  EXPECT_EQ(ReadFile(dir / "taken.txt"), "ours");
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"new.txt", "old.txt", "taken.txt"}));
}

TEST(FileSystem, WriteFileReplacingReportsAMissingDirectory) {
  TempDir dir;
  try {
    // The folder "none" is not made on the way; the error names the output file, not the folder.
    WriteFileReplacing(dir / "none/out.txt", "x");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EFCreateError");
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "none/out.txt"));
  }
}

// Pieces of every size, some far larger than the file's own buffer, come out
// whole and in order; a file abandoned before Commit (an exception in the
// conversion, say) leaves the old one as it was and nothing else behind.
TEST(FileSystem, ReplacingFileWritesPiecesInOrderAndOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  const std::string old(3 << 20, 'o');  // large enough to give up its cached pages
  WriteFile(path, old);
  std::string expected;
  {
    ReplacingFile file(path);
    // Sizes on and just beside 16384 and 65536, an empty piece, and pieces far larger, to meet the
    // edges of buffering.
    for (size_t size : {0, 1, 3, 70000, 5, 65536, 16383, 16384, 65535, 200000, 2}) {
      // The letter comes from the length so far: after 0, 1 and 3 bytes the 70000-byte piece is
      // made of "e", for 4 % 26. A lost or swapped piece thus tends to show.
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      file.Append(piece);
      expected += piece;
    }
    // Compared inside EXPECT_TRUE so that a failure does not print three megabytes.
    EXPECT_TRUE(ReadFile(path) == old);  // nothing shows before the commit
    file.Commit();
  }
  EXPECT_EQ(ReadFile(path), expected);
  {
    ReplacingFile abandoned(path);
    // Leaving the block without Commit has to discard these bytes.
    abandoned.Append(std::string(100000, 'x'));
  }
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"out.txt"});
}

// A large output reserves its disk space ahead of the writes; the finished
// file holds its bytes and no more space than they take.
TEST(FileSystem, LargeReplacingFileKeepsNoSpacePastItsEnd) {
  TempDir dir;
  const std::string path = dir / "large.txt";
  std::string expected;
  {
    ReplacingFile file(path);
    // Mixes short and long pieces until the total passes 5 MiB and 12345 bytes, so the end does
    // not have to fall on a round boundary.
    for (int i = 0; expected.size() < (size_t{5} << 20) + 12345; ++i) {
      const std::string piece(i % 3 == 0 ? 100 : 300000, static_cast<char>('a' + i % 26));
      file.Append(piece);
      expected += piece;
    }
    file.Commit();
  }
  EXPECT_TRUE(ReadFile(path) == expected);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), expected.size());
  // st_blocks counts units of 512 bytes. The extra 1 MiB allows for the file system's own
  // rounding, while a larger reservation left behind would fail.
  EXPECT_LE(static_cast<size_t>(st.st_blocks) * 512, expected.size() + (size_t{1} << 20));
}

// The old files are let go of as the run goes on (they are closed on a
// thread of their own): a process allowed few descriptors replaces
// thousands of files without running out.
TEST(FileSystem, ReplacingManyFilesKeepsFewDescriptors) {
  TempDir dir;
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) WriteFile(dir / (std::to_string(i) + ".txt"), "old");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 48 descriptors against 2000 files: holding on to even one for each replaced file would soon
    // use them up.
    rlimit limit{48, 48};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
    try {
      for (int i = 0; i < kFiles; ++i)
        WriteFileReplacing(dir / (std::to_string(i) + ".txt"), "new");
    } catch (const Error&) {
      ::_exit(11);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The child cannot report a failed check to the parent's test run, so its exit status tells
  // which step went wrong.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: a write failed";
  // A sample is enough here: every 97th file, 21 in all.
  for (int i = 0; i < kFiles; i += 97)
    EXPECT_EQ(ReadFile(dir / (std::to_string(i) + ".txt")), "new");
}

TEST(FileSystem, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir / "keep.txt";
  const std::string old(3000, 'o');
  WriteFile(path, old);
  // The file-size limit applies to a child only, so that the test process
  // keeps writing freely.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Passing the size limit raises SIGXFSZ, which would end the child; ignored, the write fails
    // with an error code that can become an exception.
    std::signal(SIGXFSZ, SIG_IGN);
    // 1024 bytes is far less than the 100000 written below, so the write has to fail partway.
    rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    try {
      WriteFileReplacing(path, std::string(100000, 'n'));
    } catch (const Error& e) {
      ::_exit(e.Kind() == "EWriteError" ? 0 : 11);
    }
    ::_exit(12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: other error, 12: no error";
  // The old 3000 bytes are untouched because the failed write went to another file, which the next
  // check shows to be gone.
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace wenkit
