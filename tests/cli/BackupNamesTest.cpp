/*
 * Checks how backup names are chosen so that no two files of a run collide. The extension gives
 * way to .bak first; if that name is taken, .bak is added to the full name. Names handed to
 * Reserve count as taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/FileTurn.h"

namespace wenkit {
namespace {

TEST(BackupNames, FirstComeKeepsTheShortNameLaterOnesTakeTheirFullName) {
  struct Step {
    const char* input;
    const char* backup;
  };
  // Inputs of one run, in the order their backups are made.
  const std::vector<Step> steps = {
      {"/d/a.txt", "/d/a.bak"},
      {"/d/a.htm", "/d/a.htm.bak"},
      {"/d/a.htm.txt", "/d/a.htm.txt.bak"},  // a.htm.bak is taken
      {"/d/b", "/d/b.bak"},
      {"/d/dir.x/readme", "/d/dir.x/readme.bak"},
  };
  BackupNames names;
  for (const Step& s : steps) {
    const std::string backup = names.For(s.input);
    EXPECT_EQ(backup, s.backup) << s.input;
    names.Reserve(backup);
  }
}

TEST(BackupNames, NeverTheNameOfAnInputOfTheRun) {
  BackupNames names;
  names.Reserve("/d/x.bak");
  names.Reserve("/d/x.txt");
  names.Reserve("/d/x.txt.bak");
  EXPECT_EQ(names.For("/d/x.bak"), "/d/x.bak.bak");
  // Both /d/x.bak and /d/x.txt.bak are reserved, so .bak is added once more.
  EXPECT_EQ(names.For("/d/x.txt"), "/d/x.txt.bak.bak");
  EXPECT_EQ(names.For("/d/y.txt"), "/d/y.bak");
}

}  // namespace
}  // namespace wenkit
