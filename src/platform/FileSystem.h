#pragma once
// What the program asks of the file system about names and files, in POSIX
// form. Paths are byte strings with "/" as the one delimiter. Reading files
// is in FileReading.h, replacing them in ReplacingFile.h.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace wenkit {

// Attribute bits, as the directory listing and the run driver test them.
enum FileAttribute : int {
  faReadOnly = 0x01,   // the owner write bit is clear
  faHidden = 0x02,     // the name begins with "." (other than "." and "..")
  faSysFile = 0x04,    // exists, but neither a regular file nor a directory
  faVolumeID = 0x08,   // never
  faDirectory = 0x10,  // a directory
  faArchive = 0x20,    // every regular file
};

struct FileState;
// The attribute bits of path, or -1 when they cannot be read (stat fails);
// state, when given, receives the file's state from the same look.
int FileGetAttr(const std::string& path, std::optional<FileState>* state = nullptr);
// Sets the read-only attribute: removes every write bit. False on failure.
bool FileSetReadOnly(const std::string& path);
// Clears every attribute: restores the owner write bit. False on failure.
bool FileClearAttributes(const std::string& path);

// True for an existing entry that is not a directory.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates one directory level; false when it cannot be made.
bool CreateDir(const std::string& path);
// Removes one empty directory; false when it cannot be removed.
bool RemoveDir(const std::string& path);
// Removes a name that is no directory (a link itself, not what it leads to); false on failure.
bool RemoveFile(const std::string& path);
// True when the folder holds the name, whatever it is (a link that leads
// nowhere too).
bool NameExists(const std::string& path);

// The process's current directory, without a trailing "/" (except for "/").
// Raises an error when it cannot be read (it was removed, for instance).
std::string GetCurrentDir();
// The name made absolute against the current directory, "." and ".." resolved
// and repeated "/" folded. ".." is resolved as the system resolves it: after a
// link to a folder it leads to the parent of the link's target; other links
// are kept as they are. A trailing "/" of the name is kept.
std::string ExpandFileName(const std::string& name);

// A file's identity: two names of one file (a link and its target, two hard
// links) share it.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// Which file a name leads to, how long it is and when it last changed: its
// bytes (Modified), or anything about it (Changed, which no program can set).
struct FileState {
  FileId Id;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};
  mode_t Mode = 0;  // type and permission bits
};
// True when both are one file in one state, to the nanosecond.
bool SameState(const FileState& a, const FileState& b);
FileState StateOf(const struct stat& st);
// The state of the file path names, links followed; nullopt when it cannot be read.
std::optional<FileState> FileStateOf(const std::string& path);

// The file a write to path replaces: where path leads, every link on it
// followed (see PathWalk.h); path itself where a folder on the way is
// missing. A link in a sticky folder that anyone may write to is followed
// only when the process or the folder's owner owns it, as the kernel's
// protected-links rule has it; nullopt when such a link is in the way.
std::optional<std::string> WriteTarget(const std::string& path);
// False when a link the protected-links rule forbids is on path.
bool FollowsLinkRule(const std::string& path);
// True when a write may replace path: its links may be followed, and they
// lead to a regular file or to nothing yet. A device, FIFO, socket or
// directory is never replaced by a regular file.
bool IsReplaceable(const std::string& path);

// Modification time in universal time packed as MS-DOS date (high 16 bits) and
// time (low 16 bits); -1 for a missing file, a directory, or a time outside
// 1980..2107.
int32_t FileAgeStamp(const std::string& path);

// The bytes the process may still write to the file system that holds path,
// or the nearest folder above it that exists; nullopt when it cannot be told.
std::optional<uint64_t> FreeSpace(const std::string& path);
// How many descriptors the process may have open at once (its soft limit).
uint64_t OpenFileLimit();

// The directory of the running executable, links resolved, with a trailing "/".
// Raises an error when the system cannot tell.
std::string ProgramDirectory();

}  // namespace wenkit
