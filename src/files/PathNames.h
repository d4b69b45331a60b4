#pragma once
// Name helpers of the batch and the run: valid names, output folders and
// names from patterns. The pieces of a path are in platform/PathParts.h.
#include <string>
#include <string_view>

#include "platform/PathParts.h"

namespace wenkit {

bool ContainsAnyChar(std::string_view text, std::string_view set);
// Only what POSIX forbids is invalid: the empty name and a NUL byte.
bool IsValidFileName(const std::string& name);
// Raises "Cannot create dir: %s" for an empty path.
bool CreateDirectoryChain(const std::string& path);
bool IsExistingDirectory(const std::string& path);
std::string OutputNameFromPattern(const std::string& source, const std::string& pattern);

}  // namespace wenkit
