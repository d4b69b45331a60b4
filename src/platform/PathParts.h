#pragma once
// The pieces of a path. "/" is the one delimiter; in GBK, Big5 and UTF-8
// alike no byte of a multi-byte character has the value of "/" or ".", so a
// plain byte search can never take a trail byte for one.
#include <string>

namespace wenkit {

// The directory part includes its last "/"; the file-name part is what
// follows it; the extension runs from the last "." of the file-name part,
// the dot included.
std::string ExtractFileDir(const std::string& path);   // directory part
std::string ExtractFileName(const std::string& path);  // file-name part
std::string ExtractFileExt(const std::string& path);   // extension
// The path without its extension.
std::string StripExtension(const std::string& path);
// The folder a name lies in, as the system opens it: the directory part
// without its trailing "/" (the root stays "/"), "." for a bare name.
std::string ParentDir(const std::string& path);

}  // namespace wenkit
