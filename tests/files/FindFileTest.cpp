/*
 * Runs the file finder over a scratch folder holding one entry of each kind that matters, and
 * checks the wildcard matcher alone from a table. Each finder test sets the directory, and where
 * needed the filter and attributes, then calls Execute and reads Files. Results are cut down to
 * names relative to the folder and sorted, so no test depends on the order in which the system
 * lists entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/FindFile.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

namespace fs = std::filesystem;

// A scratch folder:
//   a.txt  b.txt (read-only)  .h.txt (hidden)  c.dat  f.txt (FIFO)
//   x.txt/ (directory)  sub/d.txt  sub/deeper/e.txt  .hid/g.txt
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("a.txt", "abc");
    Write("b.txt", "bbbbb");
    fs::permissions(root_ + "/b.txt", fs::perms::owner_write, fs::perm_options::remove);
    Write(".h.txt", "h");
    Write("c.dat", "c");
    ASSERT_EQ(::mkfifo((root_ + "/f.txt").c_str(), 0600), 0);
    // A directory whose name fits "*.txt", so that only the attributes can keep it out of a list.
    fs::create_directories(root_ + "/x.txt");
    fs::create_directories(root_ + "/sub/deeper");
    fs::create_directories(root_ + "/.hid");
    Write("sub/d.txt", "d");
    Write("sub/deeper/e.txt", "e");
    Write(".hid/g.txt", "g");
  }
  void Write(const std::string& name, const std::string& bytes) {
    test::WriteFile(root_ + "/" + name, bytes);
  }
  std::vector<std::string> Names(std::vector<std::string> files) const {
    for (auto& f : files) {
      // Proves that the finder joined the directory and the name with exactly one "/" before that
      // prefix is cut off.
      EXPECT_EQ(f.rfind(root_ + "/", 0), 0u) << f;
      f.erase(0, root_.size() + 1);
    }
    return files;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  test::TempDir temp_;
  // Initialized from temp_, so it must stay declared after it.
  const std::string root_ = temp_.Path();
};

TEST_F(FindFileTest, BatchAttributesListOnlyPlainFilesWithTheDirectoryPrefixed) {
  TFindFile finder;
  finder.Directory = root_;  // no trailing "/"
  finder.Filter = "*.txt";
  // Neither hidden nor system is asked for, which drops .h.txt and the FIFO f.txt although both
  // fit the filter.
  finder.Attributes = {ffReadOnly, ffArchive};
  finder.Execute();
  EXPECT_EQ(Sorted(Names(finder.Files)), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FindFileTest, DefaultAttributesListHiddenAndSystemButNoDirectories) {
  TFindFile finder;
  finder.Directory = root_ + "/";
  finder.Execute();
  EXPECT_EQ(Sorted(Names(finder.Files)),
            (std::vector<std::string>{".h.txt", "a.txt", "b.txt", "c.dat", "f.txt"}));
}

TEST_F(FindFileTest, DirectoriesAreListedWhenAsked) {
  TFindFile finder;
  finder.Directory = root_;
  finder.Filter = "*.txt";
  // Without ffReadOnly the read-only b.txt is still listed.
  finder.Attributes = {ffArchive, ffDirectory};
  finder.Execute();
  EXPECT_EQ(Sorted(Names(finder.Files)), (std::vector<std::string>{"a.txt", "b.txt", "x.txt"}));
}

TEST_F(FindFileTest, EmptyOrMissingDirectoryListsNothing) {
  for (const std::string& dir : {std::string(), root_ + "/missing"}) {
    TFindFile finder;
    finder.Directory = dir;
    // A leftover entry shows that Execute clears the list even when there is nothing to search.
    finder.Files = {"stale"};
    finder.Execute();
    EXPECT_TRUE(finder.Files.empty()) << dir;
  }
}

TEST(FindFileFilter, WildcardRules) {
  struct Case {
    const char* name;
    const char* filter;
    bool matches;
  };
  // A name without a dot still fits ".*": "report.*" takes "report" and "*.*" takes "readme". "?"
  // stands for exactly one character, so "r?dme" fails on "readme".
  const Case cases[] = {
      {"a.txt", "*.txt", true},      {"A.TXT", "*.txt", true},   {"a.txt", "A.T?T", true},
      {"a.txt.bak", "*.txt", false}, {"a.tx", "*.txt", false},   {"readme", "*.*", true},
      {"a.b.c", "*.*", true},        {"readme", "read*", true},  {"readme", "r?adme", true},
      {"readme", "r?dme", false},    {"abc", "a*b*c", true},     {"abc", "a*c*d", false},
      {"report", "report.*", true},  {"report", "*.txt", false}, {"", "*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFilter(c.name, c.filter), c.matches) << c.name << " / " << c.filter;
  }
}

}  // namespace
}  // namespace wenkit
