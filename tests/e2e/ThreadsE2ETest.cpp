// A large file converted on several threads, as WENKIT_THREADS asks: the
// output is the single-threaded run's, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

// About 6 MB of GBK lines, some ending in a lone lead byte, with a meta tag.
std::string LargeGbkPage() {
  std::string text = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n";
  const char* lines[] = {"\xD6\xD0\xCE\xC4\n", "\xB0\xA1\x81\n", "abc\r\n", "\xFE\n\n",
                         "\xD6\xD0\xA1\xA4\xCE\xC4 text\n"};
  for (size_t i = 0; text.size() < (size_t{6} << 20); ++i) text += lines[(i * 7) % 5];
  return text;
}

TEST(ThreadsE2E, EveryThreadCountGivesTheSingleThreadedBytes) {
  Sandbox box;
  WriteFile(box / "in.htm", LargeGbkPage());
  struct Case {
    std::vector<std::string> options;
  };
  const Case cases[] = {{{"/i:GBK", "/o:UTF8"}}, {{"/i:GBK", "/o:ULE"}}, {{"/o:UTF8"}}};
  for (const Case& c : cases) {
    std::string single;
    for (const char* threads : {"1", "3", "16", "0", "many"}) {
      SCOPED_TRACE(c.options.back() + std::string(" WENKIT_THREADS=") + threads);
      std::vector<std::string> args{"/q"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"in.htm", "out.txt"});
      RunSettings settings;
      settings.environment = {std::string("WENKIT_THREADS=") + threads};
      const RunResult r = box.Run(args, settings);
      ASSERT_EQ(r.exitCode, 0) << r.out;
      const std::string out = ReadFile(box / "out.txt");
      if (single.empty()) {
        single = out;
        ASSERT_GT(single.size(), size_t{6} << 20);
      } else {
        EXPECT_TRUE(out == single) << "the output differs";
      }
    }
  }
}

// Where a limit on processes lets only some of the threads start, the run
// converts on those it has (or on its own) instead of ending.
TEST(ThreadsE2E, ALimitOnThreadsStillGivesTheWholeOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  if (::access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "needs runuser";
  Sandbox box;
  WriteFile(box / "in.txt", LargeGbkPage());
  ASSERT_EQ(box.Run({"/q", "/i:GBK", "/o:UTF8", "in.txt", "whole.txt"}).exitCode, 0);
  // nobody reads the program folder the first run prepared and writes the outputs.
  namespace fs = std::filesystem;
  fs::permissions(fs::path(box.WorkDir()).parent_path(), fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(box.WorkDir(), fs::perms::all, fs::perm_options::add);
  for (const char* limit : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("ulimit -u ") + limit);
    const std::string command =
        "cd '" + box.WorkDir() + "' && /usr/sbin/runuser -u nobody -- bash -c 'ulimit -u " + limit +
        "; exec env ASAN_OPTIONS=detect_leaks=0 WENKIT_THREADS=8 " + box.Exe() +
        " /q /i:GBK /o:UTF8 in.txt limited.txt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadFile(box / "limited.txt") == ReadFile(box / "whole.txt"))
        << "the output differs";
  }
}

}  // namespace
}  // namespace wenkit::test
