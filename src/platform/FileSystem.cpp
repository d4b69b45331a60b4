/*
 * Answers questions about names and files through POSIX calls, and turns most failures into false,
 * -1 or an empty optional. The attribute tests rest on FileGetAttr, which follows links, while the
 * questions about writing rest on WalkPath, whose result tells whether the links on the way may be
 * followed. ExpandFileName takes the current directory from GetCurrentDir for relative names and
 * passes its error on. Nothing is remembered between calls, so an answer holds only for the moment
 * of the call.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/PathParts.h"
#include "platform/PathWalk.h"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace wenkit {

FileState StateOf(const struct stat& st) {
  return FileState{{st.st_dev, st.st_ino}, st.st_size, st.st_mtim, st.st_ctim, st.st_mode};
}

namespace {

// A path that is a symbolic link becomes the path of what it leads to, links
// resolved; any other stays as it is.
void ReplaceLinkByTarget(std::string& path) {
  struct stat st;
  // lstat looks at the link itself; stat would report its target and no link would ever be seen.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  char* real = ::realpath(path.c_str(), nullptr);
  // A link that leads nowhere stays as written, so a following ".." just drops its name.
  if (real == nullptr) return;
  // The root becomes the empty string, the form ExpandFileName builds on; "/" would give "//b"
  // once "/b" is appended.
  path = std::strcmp(real, "/") == 0 ? std::string() : std::string(real);
  std::free(real);
}

}  // namespace

int FileGetAttr(const std::string& path, std::optional<FileState>* state) {
  struct stat st;
  const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
  if (state != nullptr) *state = found ? std::optional(StateOf(st)) : std::nullopt;
  if (!found) return -1;
  int attr = 0;
  // One trailing "/" is cut first, so that "/a/.b/" is still seen as the hidden name ".b".
  std::string name = ExtractFileName(
      path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
  if (S_ISDIR(st.st_mode)) {
    attr |= faDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= faArchive;
  } else {
    attr |= faSysFile;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  return attr;
}

bool FileSetReadOnly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // The mask 07777 drops the file type bits, which are no part of what chmod sets; 0664 becomes
  // 0444.
  return ::chmod(path.c_str(), st.st_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool FileClearAttributes(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Only the owner gets the write bit back: a file that went from 0664 to 0444 ends as 0644.
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool FileExists(const std::string& path) {
  int attr = FileGetAttr(path);
  return attr != -1 && (attr & faDirectory) == 0;
}

bool DirectoryExists(const std::string& path) {
  int attr = FileGetAttr(path);
  return attr != -1 && (attr & faDirectory) != 0;
}

bool CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool NameExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::optional<uint64_t> FreeSpace(const std::string& path) {
  // Climbs one folder at a time, but only while the name is missing; any other error ends the
  // search. The test for up == at stops the loop where there is no higher folder.
  for (std::string at = path; !at.empty();) {
    struct statvfs disk;
    // f_bavail counts blocks of f_frsize bytes; widening it first keeps the product in 64 bits.
    if (::statvfs(at.c_str(), &disk) == 0) return uint64_t{disk.f_bavail} * disk.f_frsize;
    const bool missing = errno == ENOENT;
    std::string up = ParentDir(at);
    if (!missing || up == at) break;
    at = std::move(up);
  }
  return std::nullopt;
}

uint64_t OpenFileLimit() {
  rlimit limit{};
  // An unlimited or unreadable limit becomes the largest value, so callers can compare without a
  // special case.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

bool RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool SameState(const FileState& a, const FileState& b) {
  auto same = [](const timespec& x, const timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  // Mode is left out, yet a change of permissions still shows, since it updates Changed.
  return a.Id == b.Id && a.Size == b.Size && same(a.Modified, b.Modified) &&
         same(a.Changed, b.Changed);
}

std::optional<FileState> FileStateOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StateOf(st);
}

std::optional<std::string> WriteTarget(const std::string& path) {
  const WalkedPath walk = WalkPath(path);
  if (walk.Result == WalkedPath::Refused) return std::nullopt;
  return walk.Result == WalkedPath::Found ? walk.Path() : path;
}

bool FollowsLinkRule(const std::string& path) {
  return WalkPath(path).Result != WalkedPath::Refused;
}

bool IsReplaceable(const std::string& path) {
  const WalkedPath walk = WalkPath(path);
  // Of the two results without a found folder, Partial counts as replaceable and Refused does not.
  if (walk.Result != WalkedPath::Found) return walk.Result == WalkedPath::Partial;
  struct stat st;
  // The name is looked up in the folder the walk opened, without following a link, so the answer
  // concerns the entry the walk ended at.
  return !walk.Exists ||
         (::fstatat(walk.Folder.Get(), walk.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode));
}

std::string GetCurrentDir() {
  std::vector<char> buf(PATH_MAX + 1);
  // Guessing a directory here would send relative names somewhere else.
  if (::getcwd(buf.data(), buf.size()) == nullptr) {
    throw Error("EInOutError", "Cannot read the current directory");
  }
  return std::string(buf.data());
}

// Copies the parts one by one into out, which never ends in "/" on the way: "/a/./b/../c/" grows
// to "/a/b", shrinks to "/a", becomes "/a/c" and gets its delimiter back at the end.
std::string ExpandFileName(const std::string& name) {
  if (name.empty()) return name;
  std::string whole = name[0] == '/' ? name : GetCurrentDir() + "/" + name;
  bool trailing = whole.size() > 1 && whole.back() == '/';
  std::string out;  // "/a/b"; empty for the root
  size_t i = 0;
  while (i < whole.size()) {
    size_t j = whole.find('/', i);
    if (j == std::string::npos) j = whole.size();
    std::string_view part(whole.data() + i, j - i);
    if (part == "..") {
      // This must come before the cut: if "/a/l" links to "/x/y", then "/a/l/.." is "/x", not
      // "/a".
      ReplaceLinkByTarget(out);
      // With out empty, find_last_of gives npos, which min brings down to 0, so ".." at the root
      // stays there.
      out.erase(std::min(out.size(), out.find_last_of('/')));
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  // Returned before the delimiter is added, or the root would become "//".
  if (out.empty()) return "/";
  // A name that ended in "/", "/." or "/.." names a directory: keep its delimiter.
  std::string last = ExtractFileName(whole);
  if (trailing || last == "." || last == "..") out += "/";
  return out;
}

int32_t FileAgeStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  // Universal time, not local time: the stamp is compared with the one a
  // previous run stored, and a shared program folder serves users in every
  // time zone (and through every daylight-saving change).
  struct tm local;
  time_t t = st.st_mtime;
  if (::gmtime_r(&t, &local) == nullptr) return -1;
  int year = local.tm_year + 1900;
  // The year has seven bits, so 1980 + 127 = 2107 is the last that fits.
  if (year < 1980 || year > 2107) return -1;
  // For 2024-03-15 10:30:20 the date is 44, 3 and 15 packed to 0x586F, the time 10, 30 and 10
  // packed to 0x53CA. Seconds are halved to fit five bits, so 20 and 21 give the same stamp.
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                  (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                  (static_cast<uint32_t>(local.tm_min) << 5) |
                  static_cast<uint32_t>(local.tm_sec / 2);
  // From 2044 on the top bit is set and the stamp is negative, but it can't be -1, which would
  // need month 15.
  return static_cast<int32_t>((date << 16) | time);
}

std::string ProgramDirectory() {
  std::string exe;
#ifdef __APPLE__
  uint32_t size = 0;
  // With a size of 0 this call fails but stores the length needed, which sizes the buffer for the
  // second call.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> raw(size + 1);
  if (_NSGetExecutablePath(raw.data(), &size) == 0) {
    std::vector<char> resolved(PATH_MAX + 1);
    if (::realpath(raw.data(), resolved.data()) != nullptr) exe = resolved.data();
  }
#else
  std::vector<char> buf(PATH_MAX + 1);
  // readlink writes no terminating NUL, so the length comes from n.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n > 0) exe.assign(buf.data(), static_cast<size_t>(n));
#endif
  // Guessing would read settings and phrase data from the wrong place.
  if (exe.empty() || exe[0] != '/') {
    throw Error("EInOutError", "Cannot find the program's own directory");
  }
  return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace wenkit
