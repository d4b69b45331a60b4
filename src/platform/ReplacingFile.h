#pragma once
// Writing a file that replaces another safely, once it is complete.
#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSink.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

namespace wenkit {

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

// Whether the new file's data reach the disk before its rename (and the
// folder after it): only where the file will hold the only copy of its bytes.
enum class Flush {
  Never,          // bytes that can be made again: an output of an input that stays
  WhenReplacing,  // the new file reaches the disk before it replaces an older one
  Always,         // even when it replaces nothing: a backup, soon the only copy
};

// A file that replaces path safely once it is complete, written a piece at a
// time: the bytes go to a temporary file in the target's directory, locked
// exclusively while written, which Commit renames over the target. Until then
// (a failure, an exception, a kill) the old file stays whole, and no temporary
// file is left behind. A replaced file keeps its permission bits (and its
// owner, where the process may set it); when path, or a folder on its way,
// is a symbolic link, the file it leads to is replaced (see WriteTarget),
// every link on the way checked by the protected-links rule (PathWalk.h).
// As flush says, the new file's data are flushed to disk before the rename,
// and the folder after it.
// Raises "Cannot create file %s" when path is not replaceable or the
// temporary file cannot be made or renamed, "Stream write error" when
// writing or flushing fails.
class ReplacingFile final : public ByteSink {
 public:
  // folders, when given, is left the folder's sync after the rename. A new
  // file gets newMode's permission bits less the umask, as cp gives a copy
  // its original's; a replaced file keeps its own.
  explicit ReplacingFile(const std::string& path, Flush flush = Flush::WhenReplacing,
                         FolderSyncs* folders = nullptr, mode_t newMode = 0666);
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
  // and, where flush asks for it, the data flushed. No Append after it.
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
  void NameTemporaryFile();
  void HoldReplacedFile(const struct stat& old);
  void CheckUnchanged() const;
  void FinishCommit();

  std::string path_;        // as given, for the messages
  std::string target_;      // the file really replaced
  FileDescriptor folder_;   // the folder that holds it, as the walk found it
  std::string folderPath_;  // that folder's path
  std::string name_;        // the target's name in folder_
  std::string tempName_;    // in folder_; empty while the temporary file has no name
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
  mode_t mode_ = 0666;     // a replaced file's permission bits
  mode_t newMode_ = 0666;  // a new file's, before the umask
  bool modeSet_ = false;   // made with its permission bits, the umask taken off
  uid_t owner_ = 0;
  gid_t group_ = 0;
  // Small writes are gathered; a buffer below the allocator's mapping size is
  // reused from file to file instead of taken fresh from the system.
  std::vector<char> buffer_;
};

// Replaces path with data safely, as a ReplacingFile does; a new file gets
// newMode less the umask.
void WriteFileReplacing(const std::string& path, std::string_view data,
                        Flush flush = Flush::WhenReplacing, mode_t newMode = 0666);

}  // namespace wenkit
