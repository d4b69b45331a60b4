/*
 * Splits paths by text alone, searching back for the last delimiter; the file system is never
 * asked.
 */
#include "platform/PathParts.h"

namespace wenkit {

std::string ExtractFileDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  // Whichever mark comes last decides, so a dot in a folder name does not count: "a.b/c" has no
  // extension, while ".rc" is all extension.
  const size_t mark = path.find_last_of("./");
  return (mark != std::string::npos && path[mark] == '.') ? path.substr(mark) : std::string();
}

std::string StripExtension(const std::string& path) {
  const size_t mark = path.find_last_of("./");
  return (mark != std::string::npos && path[mark] == '.') ? path.substr(0, mark) : path;
}

std::string ParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/name" the cut below would give an empty string instead of the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace wenkit
