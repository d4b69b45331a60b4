/*
 * Splits path texts with five functions and compares every result for each row, without touching
 * the file system.
 */
#include "platform/PathParts.h"

#include <gtest/gtest.h>

namespace wenkit {
namespace {

struct PiecesCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
  const char* stripped;
  const char* parent;
};

TEST(PathParts, PiecesOfAPath) {
  // The extension starts at the last dot of the name, so "dir.x/readme" has none and ".bak" is all
  // extension, which strips to "". ParentDir gives "." where no slash occurs and keeps "/" for the
  // root.
  const PiecesCase cases[] = {
      {"/in/report.txt", "/in/", "report.txt", ".txt", "/in/report", "/in"},
      {"report.txt", "", "report.txt", ".txt", "report", "."},
      {"dir.x/readme", "dir.x/", "readme", "", "dir.x/readme", "dir.x"},
      {".bak", "", ".bak", ".bak", "", "."},
      {"/a/b.c.d", "/a/", "b.c.d", ".d", "/a/b.c", "/a"},
      {"a.", "", "a.", ".", "a", "."},
      {"/dir/", "/dir/", "", "", "/dir/", "/dir"},
      {"/", "/", "", "", "/", "/"},
      {"/top", "/", "top", "", "/top", "/"},
      {"C:\\x.y\\z", "", "C:\\x.y\\z", ".y\\z", "C:\\x", "."},  // only "/" delimits
      {"", "", "", "", "", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(StripExtension(c.path), c.stripped);
    EXPECT_EQ(ParentDir(c.path), c.parent);
  }
}

}  // namespace
}  // namespace wenkit
