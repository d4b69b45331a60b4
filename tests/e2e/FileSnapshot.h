#pragma once
// What a directory holds, name by name and byte for byte, to show that a run
// that failed or was killed left every old file whole and nothing new behind.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace wenkit::test {

using FileSnapshot = std::map<std::string, std::string>;

inline FileSnapshot SnapshotOf(const std::string& dir) {
  FileSnapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadFile(entry.path().string()) : std::string("<not a file>");
  }
  return files;
}

// Sets a file's modification time, so that age stamps (two-second steps)
// differ by more than the time a test takes.
inline void SetModTime(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

}  // namespace wenkit::test
