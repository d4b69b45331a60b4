/*
 * Moves bytes through MemoryStream by assignment, loading, saving and taking, and checks that they
 * arrive unchanged, zero bytes included. Large loads get their own tests, because the stream then
 * rests on a mapping of the file: edits must stay in memory, and a file that shrinks must end the
 * process in an orderly way. A last test looks up embedded resources by name.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/Error.h"
#include "platform/MemoryStream.h"
#include "platform/Resources.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

TEST(MemoryStream, AssignTakeAndFiles) {
  test::TempDir dir;
  MemoryStream s;
  // The explicit length 4 is needed because the text holds a zero byte, at which a plain literal
  // would end after two bytes.
  s.Assign(std::string("\xFF\xFE\0a", 4));
  s.SaveToFile(dir / "out.bin");
  EXPECT_EQ(test::ReadFile(dir / "out.bin"), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Take(), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Size(), 0u);
  // Old content before a load shows that loading replaces it and does not append.
  s.Assign("zz");
  s.LoadFromFile(dir / "out.bin");
  EXPECT_EQ(s.Bytes(), std::string("\xFF\xFE\0a", 4));
  s.Clear();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_THROW(s.LoadFromFile(dir / "missing"), Error);
}

// A large file is mapped, not read; every way of reading it sees the file's
// bytes, and changing the stream never changes the file.
TEST(MemoryStream, LargeFileLoadsAndChangesWithoutTouchingTheFile) {
  test::TempDir dir;
  std::string content(3 << 20, '\0');
  // The term i / 4096 makes neighbouring pages differ. Without it each page would be the same, as
  // 7 * 4096 is a multiple of 256, and a misplaced page would go unnoticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  test::WriteFile(dir / "big.bin", content);

  MemoryStream s;
  s.Assign("old");
  s.LoadFromFile(dir / "big.bin");
  EXPECT_EQ(s.Size(), content.size());
  // Compared inside EXPECT_TRUE so that a failure does not print 3 MiB twice.
  EXPECT_TRUE(s.View() == content);

  s.Bytes()[0] = 'X';
  s.Bytes() += '!';
  EXPECT_EQ(s.View().substr(0, 1), "X");
  EXPECT_EQ(s.Size(), content.size() + 1);
  EXPECT_TRUE(test::ReadFile(dir / "big.bin") == content);

  s.LoadFromFile(dir / "big.bin");
  EXPECT_TRUE(s.Take() == content);
  EXPECT_EQ(s.Size(), 0u);
}

// A mapped file that another program cuts short is a read error: the usual
// report and status 1, not a crash.
TEST(MemoryStream, MappedFileCutShortEndsWithTheReadError) {
  test::TempDir dir;
  const std::string path = dir / "big.bin";
  test::WriteFile(path, std::string(3 << 20, 'a'));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDERR_FILENO);
    HandleMappedFileFaults();
    MemoryStream s;
    s.LoadFromFile(path);
    if (::truncate(path.c_str(), 0) != 0) ::_exit(10);
    // Touching a page past the new end of the file raises the fault; volatile keeps the compiler
    // from dropping the read.
    volatile char last = s.View().back();
    (void)last;
    ::_exit(11);
  }
  ::close(out[1]);
  std::string report;
  char buf[256];
  // The loop ends when no write end is open, which is why the parent closes its own copy first.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "10: truncate failed, 11: no fault";
  EXPECT_EQ(report, "Error: EReadError: Stream read error\n");
}

TEST(Resources, EmbeddedTestResourceIsFoundByName) {
  EXPECT_EQ(ResourceBytes("TESTRES"), "embedded test resource\n");
  EXPECT_FALSE(HasResource("NOSUCH"));
  EXPECT_THROW(ResourceBytes("NOSUCH"), std::exception);
}

}  // namespace
}  // namespace wenkit
