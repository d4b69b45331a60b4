#include "platform/PathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/PathParts.h"

namespace wenkit {
namespace {

// As many links as the kernel follows in one look-up.
constexpr int kMostLinks = 40;

// The parts of a path, "" and "." left out, in front of those still to walk.
void PushParts(std::string_view path, std::deque<std::string>& todo) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    i = j + 1;
  }
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

FileDescriptor OpenRoot() { return FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The folder that holds the last of parts, opened in one call where no link
// and no ".." lies on the way (the common case): the part-by-part walk then
// has only the last part left. Invalid where the system cannot, or a link
// is on the way.
FileDescriptor OpenFolderWithoutLinks(const std::deque<std::string>& parts, std::string& path) {
#ifdef SYS_openat2
  if (parts.size() < 2) return FileDescriptor();
  std::string folder;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "..") return FileDescriptor();
    folder += '/';
    folder += parts[i];
  }
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  FileDescriptor fd(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how)));
  if (fd.Get() >= 0) path = std::move(folder);
  return fd;
#else
  (void)parts;
  (void)path;
  return FileDescriptor();
#endif
}

bool MayFollowLink(int folder, const struct stat& link) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((st.st_mode & kShared) != kShared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

}  // namespace

WalkedPath WalkPath(const std::string& path) {
  WalkedPath walk;
  std::deque<std::string> todo;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return walk;
    PushParts(path, todo);
    PushParts(cwd.data(), todo);
  } else {
    PushParts(path, todo);
  }
  std::string folderPath;
  FileDescriptor folder = OpenFolderWithoutLinks(todo, folderPath);
  if (folder.Get() >= 0) {
    todo.erase(todo.begin(), todo.end() - 1);
  } else {
    folder = OpenRoot();
  }
  int links = 0;
  int retries = 0;
  while (!todo.empty()) {
    if (folder.Get() < 0) return walk;
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      folder = FileDescriptor(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      folderPath = ParentDir(folderPath.empty() ? "/" : folderPath);
      if (folderPath == "/") folderPath.clear();
      continue;
    }
    struct stat st;
    const bool exists = ::fstatat(folder.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
      if (++links > kMostLinks || !MayFollowLink(folder.Get(), st)) {
        walk.Result = WalkedPath::Refused;
        return walk;
      }
      std::vector<char> target(PATH_MAX + 1);
      const ssize_t n = ::readlinkat(folder.Get(), part.c_str(), target.data(), PATH_MAX);
      if (n < 0) return walk;
      const std::string_view link(target.data(), static_cast<size_t>(n));
      PushParts(link, todo);
      if (!link.empty() && link[0] == '/') {
        folder = OpenRoot();
        folderPath.clear();
      }
      continue;
    }
    if (todo.empty()) {
      walk.Result = WalkedPath::Found;
      walk.Folder = std::move(folder);
      walk.FolderPath = std::move(folderPath);
      walk.Name = std::move(part);
      walk.Exists = exists;
      return walk;
    }
    // The rest cannot lead through a link: there is no rest yet.
    if (!exists || !S_ISDIR(st.st_mode)) return walk;
    FileDescriptor next(
        ::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) {
      // Made a link or something else since it was looked at: look again.
      if ((errno == ELOOP || errno == ENOTDIR) && ++retries <= kMostLinks) {
        todo.push_front(std::move(part));
        continue;
      }
      return walk;
    }
    folder = std::move(next);
    folderPath += '/';
    folderPath += part;
  }
  // The path ends at a folder ("/", or ".." last).
  walk.Result = WalkedPath::Found;
  walk.Folder = std::move(folder);
  walk.FolderPath = std::move(folderPath);
  walk.Name.assign(1, '.');
  walk.Exists = true;
  return walk;
}

}  // namespace wenkit
