#pragma once
// File services the program leans on, in POSIX form. Paths are byte strings
// with "/" as the one delimiter.
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSink.h"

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

// Which file a name leads to, how long it is and when it last changed.
struct FileState {
  FileId Id;
  off_t Size = 0;
  timespec Modified{};
};
bool SameState(const FileState& a, const FileState& b);
// The state of the file path names, links followed; nullopt when it cannot be read.
std::optional<FileState> FileStateOf(const std::string& path);

// The file a write to path replaces: path itself, or where its chain of
// symbolic links ends. A link in a sticky folder that anyone may write to is
// followed only when the process or the folder's owner owns it, as the
// kernel's protected-links rule has it; nullopt when such a link is in the way.
std::optional<std::string> WriteTarget(const std::string& path);
// True when a write may replace path: its links may be followed, and they
// lead to a regular file or to nothing yet. A device, FIFO, socket or
// directory is never replaced by a regular file.
bool IsReplaceable(const std::string& path);

// Modification time in universal time packed as MS-DOS date (high 16 bits) and
// time (low 16 bits); -1 for a missing file, a directory, or a time outside
// 1980..2107.
int32_t FileAgeStamp(const std::string& path);

// The directory of the running executable, links resolved, with a trailing "/".
// Raises an error when the system cannot tell.
std::string ProgramDirectory();

// Reads a whole file of the program's own (settings, phrase data, index),
// taking no lock, so that no other process can keep it from being read.
// Raises "Cannot open file %s" when it cannot be opened or is no regular
// file, and "Stream read error" when reading fails.
std::string ReadWholeFile(const std::string& path);

// A file's bytes mapped read-only into memory; the view ends with the object.
class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;

  std::string_view View() const { return {static_cast<const char*>(data_), size_}; }
  bool Empty() const { return data_ == nullptr; }

 private:
  friend void LoadWholeFile(const std::string&, std::string&, FileMapping&);
  friend FileMapping MapWholeFile(const std::string&);
  FileMapping(void* data, size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  size_t size_ = 0;
};

// The whole of one of the program's own files, as ReadWholeFile reads it
// (errors), mapped read-only instead of copied: its pages are those of the
// page cache, none of them fresh. An empty file gives an empty mapping.
FileMapping MapWholeFile(const std::string& path);

// The whole of an input file, as ReadWholeFile reads it (errors), with two
// differences: it is read under a shared, non-blocking advisory lock, so that
// a file another process holds exclusively raises "Cannot open file %s"; and
// a large file is mapped into memory rather than read, so that
// it costs neither a copy nor fresh memory. Either data holds the bytes and
// mapping is empty, or mapping holds them and data is empty. A mapped file
// cut short by another program while it is in use ends the process with the
// read error (see HandleMappedFileFaults).
void LoadWholeFile(const std::string& path, std::string& data, FileMapping& mapping);

// Turns the fault the system raises when a mapped file shrinks under the
// program into the uncaught read-error report and exit status 1.
void HandleMappedFileFaults();

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE (and on the fault above), removes
// the temporary files that unfinished ReplacingFiles have named in the file
// system, then lets the signal end the process as it would have. A signal
// the process ignores stays ignored.
void RemoveTemporaryFilesOnSignals();

// Blocks those signals in the calling thread while it lives, and so in the
// threads it starts meanwhile: such threads never run the handler, which
// then runs on a thread that is not naming a temporary file at that moment.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked();
  ~TerminationSignalsBlocked();
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Folders whose renames are still to reach the disk, synced together: a
// batch that replaces many files of one folder syncs it once, not after each.
class FolderSyncs {
 public:
  FolderSyncs() = default;
  ~FolderSyncs();  // syncs what is left, failures aside
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  void Add(const std::string& dir);
  // Syncs every folder added; raises "Stream write error" when the disk fails.
  void SyncAll();

 private:
  std::mutex mutex_;
  std::set<std::string> folders_;
};

enum class Flush {
  WhenReplacing,  // the new file reaches the disk before it replaces an older one
  Always,         // even when it replaces nothing: a backup, soon the only copy
};

// A file that replaces path safely once it is complete, written a piece at a
// time: the bytes go to a temporary file in the target's directory, locked
// exclusively while written, which Commit renames over the target. Until then
// (a failure, an exception, a kill) the old file stays whole, and no temporary
// file is left behind. A replaced file keeps its permission bits (and its
// owner, where the process may set it); when path is a symbolic link, the file
// it points to is replaced (see WriteTarget). Before a rename replaces a file,
// the new one's data are flushed to disk, and the folder after the rename.
// Raises "Cannot create file %s" when path is not replaceable or the
// temporary file cannot be made or renamed, "Stream write error" when
// writing or flushing fails.
class ReplacingFile final : public ByteSink {
 public:
  // folders, when given, is left the folder's sync after the rename.
  explicit ReplacingFile(const std::string& path, Flush flush = Flush::WhenReplacing,
                         FolderSyncs* folders = nullptr);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Append(std::string_view bytes) override;
  // Commit replaces nothing, and raises an error, unless the target is still
  // in this state: the input of an in-place conversion that changed meanwhile
  // is left as it is.
  void RequireUnchanged(const FileState& state) { unchanged_ = state; }
  // Everything of Commit that can be done ahead of it, on any thread, with
  // no change the target can show: the bytes written, the permissions set,
  // and, when a file is to be replaced, the data flushed. No Append after it.
  void Finish();
  // Puts the finished file in place of the target (finishing it first). A
  // new file is linked in under the target's name at once; one that
  // replaces another is renamed over it.
  void Commit();
  // The file really replaced: path, or where its links lead (see WriteTarget).
  const std::string& Target() const { return target_; }
  // The commit then closes the file without letting go of it, which is left
  // to the destructor: a thread that only puts files in place hands that
  // cost to the one that destroys them. Whatever closing reports still comes
  // at the commit.
  void HoldUntilDestroyed();

 private:
  void WriteBuffer();
  void Write(std::string_view bytes);
  void ReserveBefore(off_t end);
  void NameTemporaryFile(const std::string& dir);
  void HoldReplacedFile(const struct stat& old);
  void CheckUnchanged() const;
  void FinishCommit();

  std::string path_;      // as given, for the messages
  std::string target_;    // the file really replaced
  std::string tempName_;  // empty while the temporary file has no name
  int tempSlot_ = -1;     // where a signal handler finds tempName_
  int fd_ = -1;
  int oldFd_ = -1;   // the file being replaced, when it could be opened
  int heldFd_ = -1;  // the file itself, let go of by the destructor
  bool replacing_ = false;
  bool durable_ = false;  // flush before the rename, and the folder after it
  bool finished_ = false;
  FolderSyncs* folders_ = nullptr;
  std::optional<FileState> unchanged_;
  off_t written_ = 0;
  off_t reserved_ = 0;     // disk space is held up to here
  bool reserving_ = true;  // false once the file system would not
  mode_t mode_ = 0666;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  // Small writes are gathered; a buffer below the allocator's mapping size is
  // reused from file to file instead of taken fresh from the system.
  std::vector<char> buffer_;
};

// Replaces path with data safely, as a ReplacingFile does.
void WriteFileReplacing(const std::string& path, std::string_view data,
                        Flush flush = Flush::WhenReplacing);

}  // namespace wenkit
