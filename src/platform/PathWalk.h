#pragma once
// A path walked one part at a time, each folder opened from the one before,
// so that every symbolic link on it, not only one at its end, is checked by
// the kernel's protected-links rule before it is followed: in a sticky folder
// that anyone may write to, a link is followed only when the process or the
// folder's owner owns it. Renaming over what a link leads to, or creating a
// file through one, bypasses the kernel's own check, so it is made here,
// whatever the system's setting. The walk ends with the folder that holds
// the last part open, for the calls that follow to work relative to it
// (openat, renameat): no link can be slipped in on the way after the check.
#include <string>

#include "platform/FileDescriptor.h"

namespace wenkit {

struct WalkedPath {
  enum Outcome {
    Found,    // Folder holds Name (which need not exist yet)
    Partial,  // a folder on the way is missing or cannot be searched
    Refused,  // a link the rule forbids is on the way, or the links loop
  };
  Outcome Result = Partial;
  FileDescriptor Folder;   // opened O_PATH; Found only
  std::string FolderPath;  // Folder's path, links resolved ("" for the root)
  std::string Name;        // the last part: no link, or nothing yet; "." for a folder itself
  bool Exists = false;     // Name exists in Folder

  // FolderPath and Name joined: where the path leads.
  std::string Path() const { return FolderPath + "/" + Name; }
};

// Walks path (made absolute against the current directory), following the
// links the rule allows, the one at its end too.
WalkedPath WalkPath(const std::string& path);

}  // namespace wenkit
