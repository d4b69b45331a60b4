/*
 * Builds folders and symbolic links in a temporary folder and checks where WalkPath ends for paths
 * through them. The first test compares the outcome and, for Found, the resolved path, whether its
 * end exists, and the open folder descriptor. The second gives links to different owners in a
 * shared sticky folder and checks only whether the walk is refused.
 */
#include "platform/PathWalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace wenkit {
namespace {

using test::TempDir;
using test::WriteFile;

// Where each path leads, every link on it followed: in the middle, at the
// end, relative, absolute, through "..", dangling; and where it stops.
TEST(PathWalk, FollowsEveryLinkOnThePath) {
  TempDir dir;
  // The temporary folder may itself lie behind a link. Expected paths are compared as text, so
  // they must start from the resolved name.
  const std::string top = std::filesystem::canonical(dir.Path()).string();
  ASSERT_EQ(::mkdir((top + "/real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((top + "/real/deep").c_str(), 0755), 0);
  WriteFile(top + "/real/file.txt", "x");
  ASSERT_EQ(::symlink("real", (top + "/rel").c_str()), 0);
  ASSERT_EQ(::symlink((top + "/real").c_str(), (top + "/abs").c_str()), 0);
  ASSERT_EQ(::symlink("../file.txt", (top + "/real/deep/up").c_str()), 0);
  // A relative target counts from the folder holding the link. So chain/up goes by rel/deep to
  // real/deep, and there "../file.txt" leads to real/file.txt.
  ASSERT_EQ(::symlink("rel/deep", (top + "/chain").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", (top + "/real/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop2", (top + "/loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", (top + "/loop2").c_str()), 0);
  // Found needs only the folder to exist: a missing last part is still Found, with exists false. A
  // missing folder or a file used as one gives Partial, and a loop gives Refused.
  struct {
    std::string path;
    WalkedPath::Outcome result;
    std::string leadsTo;  // Found only
    bool exists;
  } cases[] = {
      {top + "/real/file.txt", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "/real/new.txt", WalkedPath::Found, top + "/real/new.txt", false},
      {top + "/rel/file.txt", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "/abs/file.txt", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "/chain/up", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "/abs/deep/../file.txt", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "//real/./file.txt", WalkedPath::Found, top + "/real/file.txt", true},
      {top + "/real/dangling", WalkedPath::Found, top + "/real/nowhere.txt", false},
      {top + "/missing/new.txt", WalkedPath::Partial, "", false},
      {top + "/real/file.txt/x", WalkedPath::Partial, "", false},
      {top + "/loop1", WalkedPath::Refused, "", false},
      {top + "/loop1/x", WalkedPath::Refused, "", false},
      {"/", WalkedPath::Found, "/.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const WalkedPath walk = WalkPath(c.path);
    EXPECT_EQ(walk.Result, c.result);
    if (c.result != WalkedPath::Found) continue;
    EXPECT_EQ(walk.Path(), c.leadsTo);
    EXPECT_EQ(walk.Exists, c.exists);
    // The folder descriptor is the folder the path names.
    struct stat byFolder, byName;
    ASSERT_EQ(::fstat(walk.Folder.Get(), &byFolder), 0);
    // An empty FolderPath stands for the root, which is also why "/" comes back as "/.".
    ASSERT_EQ(::stat((walk.FolderPath.empty() ? "/" : walk.FolderPath).c_str(), &byName), 0);
    EXPECT_EQ(byFolder.st_ino, byName.st_ino);
  }
}

// The kernel's protected-links rule on every part: in a sticky folder anyone
// may write to, another user's link is not followed, as a folder of the path
// or as its end.
TEST(PathWalk, AnotherUsersLinkInAStickyFolderStopsTheWalkAnywhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to nobody";
  constexpr uid_t kNobody = 65534;
  TempDir dir;
  const std::string top = std::filesystem::canonical(dir.Path()).string();
  const std::string shared = top + "/shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  // The mode given to mkdir is cut by the umask, so the sticky and world-writable bits are set
  // separately.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir((top + "/ro").c_str(), 0755), 0);
  WriteFile(top + "/ro/t.txt", "x");
  // Written as 0u so that both pairs have the same type, which the braced list needs.
  for (const auto& [name, owner] : {std::pair{"theirs", kNobody}, std::pair{"mine", 0u}}) {
    const std::string link = shared + "/" + name;
    ASSERT_EQ(::symlink((top + "/ro").c_str(), link.c_str()), 0);
    // lchown changes the link itself, where chown would follow it and change the target.
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    const std::string fileLink = shared + "/" + name + ".txt";
    ASSERT_EQ(::symlink((top + "/ro/t.txt").c_str(), fileLink.c_str()), 0);
    ASSERT_EQ(::lchown(fileLink.c_str(), owner, owner), 0);
  }
  // Reached again through a link of root's outside the shared folder.
  ASSERT_EQ(::symlink("shared/theirs", (top + "/via").c_str()), 0);
  // The row with "new" has a missing folder behind the refused link: the result must be Refused
  // and not Partial, as the walk stops at the link. The "mine" links belong to root, who runs the
  // test, and are followed in the same folder.
  struct {
    std::string path;
    WalkedPath::Outcome result;
  } cases[] = {
      {shared + "/theirs/t.txt", WalkedPath::Refused},
      {shared + "/theirs/new/x.txt", WalkedPath::Refused},
      {shared + "/theirs.txt", WalkedPath::Refused},
      {top + "/via/t.txt", WalkedPath::Refused},
      {shared + "/mine/t.txt", WalkedPath::Found},
      {shared + "/mine.txt", WalkedPath::Found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WalkPath(c.path).Result, c.result);
  }
}

}  // namespace
}  // namespace wenkit
