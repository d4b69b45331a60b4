#include "files/FindFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <deque>
#include <memory>

#include "platform/FileSystem.h"

namespace wenkit {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool WildcardMatch(const char* name, const char* pattern) {
  // Iterative "*" / "?" matching with one backtrack point: linear in practice.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern != '\0' && LowerAscii(*pattern) == LowerAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // What is left may be a trailing ".*", which an extensionless name also matches.
  if (pattern[0] == '.' && pattern[1] == '*') {
    pattern += 2;
    while (*pattern == '*') ++pattern;
  }
  return *pattern == '\0';
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The attribute bits of an entry; one whose attributes cannot be read (a
// dangling link, say) exists but is no regular file: a system entry.
int EntryAttributes(const std::string& path, const std::string& name) {
  int attr = FileGetAttr(path);
  if (attr != -1) return attr;
  return faSysFile | (name[0] == '.' ? faHidden : 0);
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& filter) {
  return WildcardMatch(name.c_str(), filter.c_str());
}

void TFindFile::Execute() {
  const int attrMask = Attributes.Mask();
  Files.clear();
  directoryCount_ = 0;
  fileCount_ = 0;
  totalSize_ = 0;
  if (BeforeExecute) BeforeExecute(*this);
  if (!Directory.empty()) {
    if (Recurse) {
      WalkTree(attrMask);
    } else {
      ListDirectory(Directory, attrMask);
    }
  }
  if (AfterExecute) AfterExecute(*this);
}

void TFindFile::ListDirectory(std::string dir, int attrMask) {
  if (dir.back() != '/') dir += '/';
  if (OnNewPath) OnNewPath(*this, dir, abort_);
  if (abort_) return;
  std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
  if (!handle) return;
  // Hidden, system, volume and directory entries need their bit in the mask;
  // read-only and archive never keep an entry out.
  const int excluded = (faHidden | faSysFile | faVolumeID | faDirectory) & ~attrMask;
  while (const dirent* entry = ::readdir(handle.get())) {
    if (IsDotOrDotDot(entry->d_name) || !WildcardMatch(entry->d_name, Filter.c_str())) continue;
    std::string path = dir + entry->d_name;
    const int attr = EntryAttributes(path, entry->d_name);
    if ((attr & excluded) != 0) continue;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) totalSize_ += static_cast<uint32_t>(st.st_size);
    if (attr == faDirectory) {
      ++directoryCount_;
    } else {
      ++fileCount_;
    }
    Files.push_back(std::move(path));
  }
}

void TFindFile::WalkTree(int attrMask) {
  std::deque<std::string> queue;
  queue.push_back(Directory.back() == '/' ? Directory : Directory + "/");
  while (!queue.empty()) {
    std::string dir = queue.front();
    if (dir.back() != '/') dir += '/';
    if (std::unique_ptr<DIR, DirCloser> handle{::opendir(dir.c_str())}) {
      while (const dirent* entry = ::readdir(handle.get())) {
        if (IsDotOrDotDot(entry->d_name)) continue;
        std::string path = dir + entry->d_name;
        // Links to directories are not followed: a link back up would never end the walk.
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          queue.push_back(std::move(path));
      }
    }
    ListDirectory(dir, attrMask);
    queue.pop_front();
    if (abort_) return;
  }
}

}  // namespace wenkit
