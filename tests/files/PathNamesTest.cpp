/*
 * Tests the helpers that judge file names, build an output name from a pattern, and make a chain
 * of directories. The name checks are tables of plain strings; the directory tests work on real
 * folders that go away with their TempDir. Failure to make a chain is reported by a false result,
 * except for an empty path, which raises an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/PathNames.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(PathNames, ContainsAnyChar) {
  // The second argument is a set of characters, not a substring: "xc" is found in "abc" through
  // its "c" alone.
  EXPECT_TRUE(ContainsAnyChar("abc", "xc"));
  EXPECT_TRUE(ContainsAnyChar("a*b", "*?"));
  EXPECT_FALSE(ContainsAnyChar("abc", "xyz"));
  EXPECT_FALSE(ContainsAnyChar("abc", ""));
  EXPECT_FALSE(ContainsAnyChar("", "a"));
  // Explicit lengths carry the NUL; a plain literal would end before it.
  EXPECT_TRUE(ContainsAnyChar(std::string_view("a\0b", 3), std::string_view("\0", 1)));
}

struct NameCase {
  const char* name;
  bool valid;
};

TEST(PathNames, IsValidFileName) {
  // Only what POSIX forbids: the empty name and a NUL byte; Windows's
  // reserved characters are ordinary ones here.
  const NameCase cases[] = {
      {"/data/*.txt", true},
      {"a?.txt", true},
      {"C:\\data\\x:y", true},
      {"/path/..", true},
      {"..", true},
      {"/dir/", true},
      {"report.txt", true},
      {"\xB0\xA1.txt", true},  // a GBK character
      {"x|y", true},
      {"report [final].txt", true},
      {"a]b", true},
      {"a<b>c", true},
      {"a\"b", true},
      {"/path/.", true},
      {".", true},
      {"\x81\x5B.txt", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidFileName(c.name), c.valid) << "name: '" << c.name << "'";
  }
  // Needs the counted constructor, as a C string would stop at "a" and be valid.
  EXPECT_FALSE(IsValidFileName(std::string("a\0b", 3)));
}

struct PatternCase {
  const char* source;
  const char* pattern;
  const char* result;
};

TEST(PathNames, OutputNameFromPattern) {
  const PatternCase cases[] = {
      {"/in/report.txt", "/out/*.utf", "/out/report.utf"},
      {"/in/report.txt", "/out/*", "/out/report.txt"},
      {"/in/report.txt", "/out/*.*", "/out/report.txt"},
      {"/in/report.txt", "/out/new_*.txt", "/out/new_rt.txt"},
      {"/in/report.txt", "/out/??port.htm", "/out/report.htm"},
      {"/in/report.txt", "/out/*x.txt", "/out/report.txt"},
      {"/in/report.txt", "/out/*.?x", "/out/report.tx"},
      {"/in/a.txt", "/out/???.txt", "/out/a.txt"},
      {"/in/readme", "/out/*.*", "/out/readme."},
      {"/in/report.txt", "/out/fixed.gbk", "/out/fixed.gbk"},
      {"/in/report.txt", "/out/x?????????y.*", "/out/xeporty.txt"},
      {"/in/ab.txt", "/out/*.????", "/out/ab.txt"},
      {"/in/a.b.c", "/out/*.*", "/out/a.b.c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputNameFromPattern(c.source, c.pattern), c.result)
        << c.source << " with " << c.pattern;
  }
}

TEST(PathNames, IsExistingDirectory) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // The link's target is relative, so it resolves inside the scratch folder; the check follows it
  // to the directory.
  ASSERT_EQ(::symlink("sub", (dir / "link").c_str()), 0);
  EXPECT_TRUE(IsExistingDirectory(dir.Path()));
  EXPECT_TRUE(IsExistingDirectory(dir / "sub/"));
  EXPECT_TRUE(IsExistingDirectory(dir / "link"));
  EXPECT_TRUE(IsExistingDirectory("/"));
  EXPECT_FALSE(IsExistingDirectory(dir / "file"));
  EXPECT_FALSE(IsExistingDirectory(dir / "missing"));
  EXPECT_FALSE(IsExistingDirectory(""));
}

TEST(PathNames, CreateDirectoryChainMakesEveryLevel) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectoryChain(dir / "a/b/c"));
  EXPECT_TRUE(IsExistingDirectory(dir / "a/b/c"));
  // A chain that exists in full counts as success.
  EXPECT_TRUE(CreateDirectoryChain(dir / "a/b/c"));  // already there
  EXPECT_TRUE(CreateDirectoryChain(dir / "x/y/"));
  EXPECT_TRUE(IsExistingDirectory(dir / "x/y"));
  EXPECT_TRUE(CreateDirectoryChain(dir / "single"));
  EXPECT_TRUE(IsExistingDirectory(dir / "single"));
  EXPECT_TRUE(CreateDirectoryChain("/"));
}

TEST(PathNames, CreateDirectoryChainStopsAtTheFirstLevelThatCannotBeMade) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0755), 0);
  WriteFile(dir / "a/b", "a file where a directory should be");
  EXPECT_FALSE(CreateDirectoryChain(dir / "a/b/c/d"));
  EXPECT_FALSE(IsExistingDirectory(dir / "a/b"));
  // The file in the way must survive with its content.
  EXPECT_EQ(test::ReadFile(dir / "a/b"), "a file where a directory should be");
}

// A level that cannot be made takes back the levels made before it; a path
// longer than the system takes is refused before anything is made.
TEST(PathNames, CreateDirectoryChainLeavesNoPartialTree) {
  TempDir dir;
  // Longer than the 255 bytes that common file systems allow in one name, so "new" and "inner" can
  // be made before this level fails.
  const std::string tooLongName(300, 'n');
  EXPECT_FALSE(CreateDirectoryChain(dir / ("new/inner/" + tooLongName + "/last")));
  std::string deep = dir.Path();
  // About 20000 characters, far over the 4096 of PATH_MAX on Linux.
  for (int level = 0; level < 10000; ++level) deep += "/a";
  EXPECT_FALSE(CreateDirectoryChain(deep));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  // Grown to just over 4000 characters, close below the limit, to show that long paths still work.
  std::string deepest = dir.Path();
  while (deepest.size() < 4000) deepest += "/b";
  EXPECT_TRUE(CreateDirectoryChain(deepest));
  EXPECT_TRUE(IsExistingDirectory(deepest));
}

TEST(PathNames, CreateDirectoryChainRelativeToTheCurrentDirectory) {
  TempDir dir;
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the result is checked; a failed check cannot leave later tests in the scratch folder.
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  bool made = CreateDirectoryChain("top/inner");
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_TRUE(made);
  EXPECT_TRUE(IsExistingDirectory(dir / "top/inner"));
}

TEST(PathNames, CreateDirectoryChainRejectsAnEmptyPath) {
  try {
    // The message ends after the colon and blank because the path it would name is empty.
    CreateDirectoryChain("");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create dir: ");
  }
}

}  // namespace
}  // namespace wenkit
