#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/FileDescriptor.h"
#include "platform/FileReading.h"
#include "platform/PathWalk.h"
#include "platform/TemporaryFiles.h"
#include "platform/TemporaryFilesInternal.h"

namespace wenkit {
namespace {

// Writes data from done on; false with errno set when a write fails, done
// then counting what went out.
bool WriteAll(int fd, std::string_view data, size_t& done) {
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& dir) {
  const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder at all; only a failing disk counts.
  if (fd.Get() >= 0 && ::fsync(fd.Get()) != 0 && errno == EIO) throw WriteError(EIO);
}

// Gives the open file fd the name name in folder; false with errno set when it cannot.
// Linking the descriptor itself spares the look-up of its name under /proc,
// which costs about a third of the link; a process without the privilege
// for it (the call then says ENOENT) goes by /proc from then on.
bool LinkOpenFile(int fd, int folder, const std::string& name) {
#ifdef AT_EMPTY_PATH
  static std::atomic<bool> linksDescriptors{true};
  if (linksDescriptors.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
#endif
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
#ifdef AT_EMPTY_PATH
  linksDescriptors.store(false, std::memory_order_relaxed);
#endif
  return true;
}

// The process's file-creation mask, read once: reading it means setting it,
// which threads writing files at the same time must not see.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

constexpr size_t kWriteBufferSize = 64 * 1024;

// A large output's disk space is reserved ahead of its writes, a step at a
// time: a write into reserved blocks costs the kernel about a third less
// than one that has to reserve them itself (ext4's delayed allocation).
// Commit gives back what the file did not use.
constexpr off_t kReserveStep = off_t{16} << 20;

// Work on the files that outputs replace, done on a thread of its own so
// that the run goes on meanwhile: dropping a large file's cached pages before
// it is replaced, and letting it go after the rename (dropping what is left
// of its pages, freeing and discarding its blocks), which can take longer
// than writing a small file. Each task ends by closing its descriptor.
class ReplacedFiles {
 public:
  static ReplacedFiles& Instance() {
    static ReplacedFiles files;
    return files;
  }
  // Drops the cached pages of the file open as fd, then closes fd.
  void ForgetAndClose(int fd) { Add({fd, true}); }
  void Close(int fd) { Add({fd, false}); }

  // Returns once every file handed over so far has been let go of, so that
  // the space they hold is free again.
  void Drain() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return pending_ == 0; });
  }

  ~ReplacedFiles() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

 private:
  struct Task {
    int fd;
    bool forget;
  };

  ReplacedFiles() {
    // Started while a run may name temporary files on its own thread: a
    // signal that ends the run must be taken there, not here.
    const TerminationSignalsBlocked blocked;
    thread_ = std::thread([this] { Run(); });
  }

  static void Do(const Task& task) {
    if (task.forget) ::posix_fadvise(task.fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(task.fd);
  }

  void Add(Task task) {
    {
      std::unique_lock lock(mutex_);
      // Should the thread fall behind, the descriptors would run out; the
      // task is then done here.
      if (tasks_.size() < mostPending_) {
        tasks_.push_back(task);
        ++pending_;
        lock.unlock();
        ready_.notify_one();
        return;
      }
    }
    Do(task);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return done_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::vector<Task> tasks;
      tasks.swap(tasks_);
      lock.unlock();
      for (const Task& task : tasks) Do(task);
      lock.lock();
      pending_ -= tasks.size();
      if (pending_ == 0) drained_.notify_all();
    }
  }

  // At most 16 wait, and under a low limit on descriptors at most a
  // sixteenth of it, so that the run's own files always find theirs.
  const uint64_t mostPending_ = std::min<uint64_t>(16, OpenFileLimit() / 16);
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  std::vector<Task> tasks_;
  size_t pending_ = 0;  // handed over and not yet closed
  bool done_ = false;
  std::thread thread_;
};

// Where no thread can be had, a replaced file keeps its pages and is closed
// at once: the new file is in place either way.
void ForgetReplacedFilePages(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the task closes it, whatever becomes of fd
  if (copy < 0) return;
  try {
    ReplacedFiles::Instance().ForgetAndClose(copy);
  } catch (const std::system_error&) {
    ::close(copy);
  }
}

// A full disk may only be waiting for the replaced files the thread has not
// let go of yet: their blocks come back once they are closed.
void WaitForReplacedFiles() {
  try {
    ReplacedFiles::Instance().Drain();
  } catch (const std::system_error&) {
    // No thread could be had: every replaced file was closed at once.
  }
}

void ReleaseReplacedFile(int fd) {
  try {
    ReplacedFiles::Instance().Close(fd);
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace

FolderSyncs::~FolderSyncs() {
  try {
    SyncAll();
  } catch (const Error&) {
    // The run is ending on an error already.
  }
}

void FolderSyncs::Add(const std::string& dir) {
  std::lock_guard lock(mutex_);
  folders_.insert(dir);
}

void FolderSyncs::SyncAll() {
  std::lock_guard lock(mutex_);
  while (!folders_.empty()) {
    const std::string dir = folders_.extract(folders_.begin()).value();
    SyncFolder(dir);
  }
}

ReplacingFile::ReplacingFile(const std::string& path, Flush flush, FolderSyncs* folders,
                             mode_t newMode)
    : path_(path), folders_(folders), newMode_(newMode & 0777) {
  WalkedPath walk = WalkPath(path);
  if (walk.Result != WalkedPath::Found) throw FCreateError(path_);
  target_ = walk.Path();
  folder_ = std::move(walk.Folder);
  folderPath_ = walk.FolderPath.empty() ? "/" : walk.FolderPath;
  name_ = std::move(walk.Name);
  struct stat old;
  replacing_ = ::fstatat(folder_.Get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing_) {
    if (!S_ISREG(old.st_mode)) throw FCreateError(path_);
    mode_ = old.st_mode & 07777;
    owner_ = old.st_uid;
    group_ = old.st_gid;
    HoldReplacedFile(old);
  }
  durable_ = flush == Flush::Always || (flush == Flush::WhenReplacing && replacing_);
  // An unnamed temporary file vanishes by itself if the process dies before
  // it is linked in; fall back to a named one where the file system lacks it.
#ifdef O_TMPFILE
  // A new file is made with its bits at once (the system takes the umask
  // off), which spares a call to set them; nobody can open it before it has
  // a name. One that replaces another gets the old one's bits as they are.
  fd_ = ::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                 replacing_ ? 0600 : newMode_);
  modeSet_ = fd_ >= 0 && !replacing_;
#endif
  if (fd_ < 0) NameTemporaryFile();
  ::flock(fd_, LOCK_EX | LOCK_NB);
  buffer_.reserve(kWriteBufferSize);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (heldFd_ >= 0) ::close(heldFd_);
  if (oldFd_ >= 0) ReleaseReplacedFile(oldFd_);
  if (!tempName_.empty()) ::unlinkat(folder_.Get(), tempName_.c_str(), 0);
  ForgetTemporary(tempSlot_);
}

// The file to be replaced is held open, so that letting it go after the
// rename can be left to another thread. A large one also gives up its cached
// pages meanwhile: the new file's pages then take memory just freed, where
// fresh memory can be slow to come by (in a virtual machine, say). Its bytes
// on disk stay as they are until the rename.
void ReplacingFile::HoldReplacedFile(const struct stat& old) {
  // Only a large regular file is opened for reading; anything else is just
  // pinned, which no kind of file can notice.
  if (S_ISREG(old.st_mode) && static_cast<size_t>(old.st_size) >= kLargeFileSize) {
    oldFd_ = ::openat(folder_.Get(), name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (oldFd_ >= 0) {
      ForgetReplacedFilePages(oldFd_);
      return;
    }
  }
#ifdef O_PATH
  oldFd_ = ::openat(folder_.Get(), name_.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
#endif
}

void ReplacingFile::Append(std::string_view bytes) {
  // Large pieces go straight to the file: copying them first would cost more
  // than the call it saves.
  if (bytes.size() >= kWriteBufferSize / 4) {
    WriteBuffer();
    Write(bytes);
    return;
  }
  if (buffer_.size() + bytes.size() > kWriteBufferSize) WriteBuffer();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ReplacingFile::WriteBuffer() {
  Write(std::string_view(buffer_.data(), buffer_.size()));
  buffer_.clear();
}

void ReplacingFile::Write(std::string_view bytes) {
  const off_t end = written_ + static_cast<off_t>(bytes.size());
  if (reserving_ && end > reserved_ && end >= static_cast<off_t>(kLargeFileSize)) {
    ReserveBefore(end);
  }
  size_t done = 0;
  if (!WriteAll(fd_, bytes, done)) {
    if (errno != ENOSPC && errno != EDQUOT) throw WriteError(errno);
    WaitForReplacedFiles();
    if (!WriteAll(fd_, bytes, done)) throw WriteError(errno);
  }
  written_ = end;
}

void ReplacingFile::ReserveBefore(off_t end) {
  // Where the file system cannot reserve (or the disk is nearly full), the
  // writes go on unreserved and report a full disk themselves.
  reserving_ = false;
#ifdef FALLOC_FL_KEEP_SIZE
  const off_t from = std::max(written_, reserved_);
  const off_t to = end + kReserveStep;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
    reserved_ = to;
    reserving_ = true;
  }
#else
  (void)end;
#endif
}

void ReplacingFile::Finish() {
  if (finished_) return;
  WriteBuffer();
  // Cutting the file at its own length frees the blocks reserved past it.
  if (reserved_ > written_ && ::ftruncate(fd_, written_) != 0) throw WriteError(errno);
  // Given back by the thread that took it, where it serves the next file.
  std::vector<char>().swap(buffer_);
  if (!replacing_) {
    if (!modeSet_) ::fchmod(fd_, newMode_ & ~ProcessUmask());
  } else {
    // The replacement belongs to whoever owned the old file where we may say
    // so; otherwise it stays ours, as any newly written file would be.
    [[maybe_unused]] int chowned = ::fchown(fd_, owner_, group_);
    ::fchmod(fd_, mode_);
  }
  // After a crash the rename may be on disk while the data are not: the old
  // file would be gone and the new one empty.
  if (durable_ && ::fsync(fd_) != 0) throw WriteError(errno);
  finished_ = true;
}

void ReplacingFile::HoldUntilDestroyed() {
  // A second descriptor of the same open file: closing the first reports
  // what a close can, and the last one frees the file.
  if (heldFd_ < 0 && fd_ >= 0) heldFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

void ReplacingFile::Commit() {
  Finish();
  // Only a rename can replace a file; a new one needs no name of its own.
  if (tempName_.empty() && replacing_) NameTemporaryFile();
  if (tempName_.empty()) {
    CheckUnchanged();
    if (LinkOpenFile(fd_, folder_.Get(), name_)) {
      const int fd = std::exchange(fd_, -1);
      if (::close(fd) != 0) {
        const int cause = errno;
        ::unlinkat(folder_.Get(), name_.c_str(), 0);
        throw WriteError(cause);
      }
      FinishCommit();
      return;
    }
    // Something took the name meanwhile: it is replaced, as it would have been.
    if (errno != EEXIST) throw FCreateError(path_, errno);
    NameTemporaryFile();
  }
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) throw WriteError(errno);
  CheckUnchanged();
  if (::renameat(folder_.Get(), tempName_.c_str(), folder_.Get(), name_.c_str()) != 0) {
    throw FCreateError(path_, errno);
  }
  tempName_.clear();
  ForgetTemporary(std::exchange(tempSlot_, -1));
  FinishCommit();
}

void ReplacingFile::FinishCommit() {
  if (oldFd_ >= 0) ReleaseReplacedFile(std::exchange(oldFd_, -1));
  if (durable_ && folders_ != nullptr) {
    folders_->Add(folderPath_);
  } else if (durable_) {
    SyncFolder(folderPath_);
  }
}

void ReplacingFile::CheckUnchanged() const {
  if (!unchanged_) return;
  struct stat st;
  if (::fstatat(folder_.Get(), name_.c_str(), &st, 0) != 0 || !SameState(StateOf(st), *unchanged_)) {
    throw Error("EInOutError", "File changed while it was converted, left as it was: " + path_);
  }
}

// The temporary file gets a short name of its own in dir: the unnamed file
// once it is finished (it is renamed over the target in one step), or a new
// file where unnamed ones cannot be made. Short, so that it fits wherever the
// target's name does.
void ReplacingFile::NameTemporaryFile() {
  static std::atomic<unsigned> counter{0};
  // The process's id, asked once rather than for every file a batch replaces;
  // a name another process (a fork) took already is passed over below.
  static const std::string pid = std::to_string(::getpid());
  const std::string prefix = ".wenkit-" + pid + "-";
  const bool unnamed = fd_ >= 0;
  int cause = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(counter++);
    // Noted before it exists, so that a signal ending the run as the name
    // is made still finds it.
    const int slot = RememberTemporary(folderPath_ + "/" + candidate);
    bool made;
    if (unnamed) {
      made = LinkOpenFile(fd_, folder_.Get(), candidate);
    } else {
      fd_ = ::openat(folder_.Get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made = fd_ >= 0;
    }
    if (!made) {
      cause = errno;
      ForgetTemporary(slot);
      if (cause == EEXIST) continue;
      break;
    }
    TemporaryMade(slot);
    tempName_ = std::move(candidate);
    tempSlot_ = slot;
    return;
  }
  throw FCreateError(path_, cause);
}

void WriteFileReplacing(const std::string& path, std::string_view data, Flush flush,
                        mode_t newMode) {
  ReplacingFile file(path, flush, nullptr, newMode);
  file.Append(data);
  file.Commit();
}

}  // namespace wenkit
