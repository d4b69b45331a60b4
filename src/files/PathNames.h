#pragma once
// Path and name helpers. "/" is the one delimiter.
#include <string>
#include <string_view>

namespace wenkit {

// Pieces of a path: the directory part includes its last "/"; the file-name
// part is what follows it; the extension runs from the last "." of the
// file-name part, the dot included.
std::string ExtractFileDir(const std::string& path);   // directory part
std::string ExtractFileName(const std::string& path);  // file-name part
std::string ExtractFileExt(const std::string& path);   // extension

bool ContainsAnyChar(std::string_view text, std::string_view set);
bool IsValidFileName(const std::string& name);
// Raises "Cannot create dir: %s" for an empty path.
bool CreateDirectoryChain(const std::string& path);
bool IsExistingDirectory(const std::string& path);
std::string OutputNameFromPattern(const std::string& source, const std::string& pattern);
std::string StripExtension(const std::string& path);

}  // namespace wenkit
