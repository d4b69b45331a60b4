#include "files/PathNames.h"

#include <climits>
#include <vector>

#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {
bool ContainsAnyChar(std::string_view text, std::string_view set) {
  return text.find_first_of(set) != std::string_view::npos;
}

bool IsValidFileName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

bool IsExistingDirectory(const std::string& path) {
  int attr = FileGetAttr(path);
  return attr != -1 && (attr & faDirectory) != 0;
}

bool CreateDirectoryChain(const std::string& path) {
  if (path.empty()) throw Error("EInOutError", "Cannot create dir: " + path);
  std::string dir = path;
  if (dir.back() == '/') dir.pop_back();
  // The root plays the part of a drive: it always exists.
  if (dir.empty() || IsExistingDirectory(dir)) return true;
  // The system takes no longer path; saying so at once leaves nothing behind.
  if (dir.size() >= PATH_MAX) return false;
  // Where each missing level ends, deepest first. A relative name's top level
  // lies in the current directory, which exists.
  std::vector<size_t> missing{dir.size()};
  for (size_t slash = dir.rfind('/'); slash != std::string::npos && slash > 0;
       slash = dir.rfind('/', slash - 1)) {
    if (IsExistingDirectory(dir.substr(0, slash))) break;
    missing.push_back(slash);
  }
  // Top down; the first level that cannot be made undoes the ones this call
  // made before. A level another program made meanwhile (another run writing
  // into the same new folder, say) is there as wanted, and stays.
  std::vector<std::string> made;
  for (auto end = missing.rbegin(); end != missing.rend(); ++end) {
    std::string level = dir.substr(0, *end);
    if (CreateDir(level)) {
      made.push_back(std::move(level));
    } else if (!IsExistingDirectory(level)) {
      for (auto undo = made.rbegin(); undo != made.rend(); ++undo) RemoveDir(*undo);
      return false;
    }
  }
  return true;
}

std::string OutputNameFromPattern(const std::string& source, const std::string& pattern) {
  // Positional wildcard fill: "?" takes the source's byte at the same
  // position, "*" the rest of the source from there, and ends the walk.
  auto fill = [](const std::string& mask, const std::string& from) {
    if (!ContainsAnyChar(mask, "*?")) return mask;
    std::string out;
    out.reserve(mask.size() + from.size());
    for (size_t i = 0; i < mask.size(); ++i) {
      if (mask[i] == '*') {
        if (i < from.size()) out.append(from, i, std::string::npos);
        break;
      }
      if (mask[i] == '?') {
        if (i < from.size()) out += from[i];
      } else {
        out += mask[i];
      }
    }
    return out;
  };

  const std::string sourceName = ExtractFileName(source);
  const std::string patternName = ExtractFileName(pattern);
  const std::string pext = patternName == "*" ? ".*" : ExtractFileExt(patternName);
  return ExtractFileDir(pattern) + fill(StripExtension(patternName), StripExtension(sourceName)) +
         fill(pext, ExtractFileExt(sourceName));
}

}  // namespace wenkit
