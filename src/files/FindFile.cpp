#include "files/FindFile.h"

#include <dirent.h>

#include <memory>

#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"

namespace wenkit {
namespace {

bool WildcardMatch(const char* name, const char* pattern) {
  // Iterative "*" / "?" matching with one backtrack point: linear in practice.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern != '\0' && AsciiLower(*pattern) == AsciiLower(*name))) {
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
int EntryAttributes(const std::string& path, const std::string& name,
                    std::optional<FileState>& state) {
  int attr = FileGetAttr(path, &state);
  if (attr != -1) return attr;
  return faSysFile | (name[0] == '.' ? faHidden : 0);
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& filter) {
  return WildcardMatch(name.c_str(), filter.c_str());
}

void TFindFile::Execute() {
  Files.clear();
  States.clear();
  if (Directory.empty()) return;
  const std::string dir = Directory.back() == '/' ? Directory : Directory + "/";
  std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
  if (!handle) return;
  // Hidden, system, volume and directory entries need their bit in the mask;
  // read-only and archive never keep an entry out.
  const int excluded = (faHidden | faSysFile | faVolumeID | faDirectory) & ~Attributes.Mask();
  while (const dirent* entry = ::readdir(handle.get())) {
    if (IsDotOrDotDot(entry->d_name) || !WildcardMatch(entry->d_name, Filter.c_str())) continue;
    std::string path = dir + entry->d_name;
    std::optional<FileState> state;
    if ((EntryAttributes(path, entry->d_name, state) & excluded) != 0) continue;
    Files.push_back(std::move(path));
    States.push_back(state);
  }
}

}  // namespace wenkit
