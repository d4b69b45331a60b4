#pragma once
// Small inputs for the end-to-end runs, in the encodings the program reads,
// and a helper to look at what a run left behind.
#include <filesystem>
#include <set>
#include <string>

#include "support/TextLines.h"

namespace wenkit::test {

// 中文 in each encoding.
inline const std::string kGbkText = "\xD6\xD0\xCE\xC4";
inline const std::string kBig5Text = "\xA4\xA4\xA4\xE5";
inline const std::string kUtf8Text = "\xE4\xB8\xAD\xE6\x96\x87";
inline const std::string kUtf8Bom = "\xEF\xBB\xBF";

// The names in a directory, without "." and "..".
inline std::set<std::string> DirectoryNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace wenkit::test
