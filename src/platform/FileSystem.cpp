#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/MemoryAdvice.h"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace wenkit {
namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

FileState StateOf(const struct stat& st) {
  return FileState{{st.st_dev, st.st_ino}, st.st_size, st.st_mtim};
}

// The kernel's protected-links rule: in a sticky folder that anyone may write
// to, a link is followed only when the follower or the folder's owner owns it.
// Renaming over a link's target bypasses the kernel's own check, so it is
// made here, whatever the system's setting.
bool MayFollowLink(const std::string& linkPath, const struct stat& link) {
  struct stat folder;
  if (::stat(DirName(linkPath).c_str(), &folder) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Names of temporary files the process has in the file system, kept where a
// signal handler can read them: fixed slots, claimed and released atomically.
// All zero from the start, with no code run to set them up; the states lie
// together, apart from the names, so that a scan touches one cache line and a
// name's page only when it is used.
enum TemporaryState : int { kFree, kClaimed, kNamed };
constexpr int kTemporarySlots = 64;
constinit std::atomic<int> temporaryStates[kTemporarySlots] = {};
char temporaryNames[kTemporarySlots][PATH_MAX];

// The slot holding name, or -1 when none is free (the file is then removed
// on every path but a signal).
int RememberTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!temporaryStates[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(temporaryNames[i], name.c_str(), name.size() + 1);
    temporaryStates[i].store(kNamed);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0) temporaryStates[slot].store(kFree);
}

// Async-signal-safe.
void RemoveTemporaries() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryStates[i].load() == kNamed) ::unlink(temporaryNames[i]);
  }
}

void RemoveTemporariesAndDie(int signal) {
  RemoveTemporaries();
  ::raise(signal);  // the handler was reset: the default action follows
}

// A path that is a symbolic link becomes the path of what it leads to, links
// resolved; any other stays as it is.
void ReplaceLinkByTarget(std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return;
  path = std::strcmp(real, "/") == 0 ? std::string() : std::string(real);
  std::free(real);
}

void SyncFolder(const std::string& dir) {
  const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder at all; only a failing disk counts.
  if (fd.Get() >= 0 && ::fsync(fd.Get()) != 0 && errno == EIO) throw WriteError();
}

// Gives the open file fd the name path; false with errno set when it cannot.
// Linking the descriptor itself spares the look-up of its name under /proc,
// which costs about a third of the link; a process without the privilege
// for it (the call then says ENOENT) goes by /proc from then on.
bool LinkOpenFile(int fd, const std::string& path) {
#ifdef AT_EMPTY_PATH
  static std::atomic<bool> linksDescriptors{true};
  if (linksDescriptors.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
#endif
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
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
      if (tasks_.size() < kMostPending) {
        tasks_.push_back(task);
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
    }
  }

  static constexpr size_t kMostPending = 16;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Task> tasks_;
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

void ReleaseReplacedFile(int fd) {
  try {
    ReplacedFiles::Instance().Close(fd);
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace

int FileGetAttr(const std::string& path, std::optional<FileState>* state) {
  struct stat st;
  const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
  if (state != nullptr) *state = found ? std::optional(StateOf(st)) : std::nullopt;
  if (!found) return -1;
  int attr = 0;
  std::string name =
      BaseName(path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
  if (S_ISDIR(st.st_mode)) {
    attr |= faDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= faArchive;
  } else {
    attr |= faSysFile;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  return attr;
}

bool FileSetReadOnly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::chmod(path.c_str(), st.st_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool FileClearAttributes(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool FileExists(const std::string& path) {
  int attr = FileGetAttr(path);
  return attr != -1 && (attr & faDirectory) == 0;
}

bool DirectoryExists(const std::string& path) {
  int attr = FileGetAttr(path);
  return attr != -1 && (attr & faDirectory) != 0;
}

bool CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool SameState(const FileState& a, const FileState& b) {
  return a.Id == b.Id && a.Size == b.Size && a.Modified.tv_sec == b.Modified.tv_sec &&
         a.Modified.tv_nsec == b.Modified.tv_nsec;
}

std::optional<FileState> FileStateOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StateOf(st);
}

std::optional<std::string> WriteTarget(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (!MayFollowLink(target, st)) return std::nullopt;
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink(target.c_str(), buf.data(), PATH_MAX);
    if (n < 0) break;
    std::string link(buf.data(), static_cast<size_t>(n));
    target = (!link.empty() && link[0] == '/') ? link : DirName(target) + "/" + link;
  }
  return target;
}

bool IsReplaceable(const std::string& path) {
  const auto target = WriteTarget(path);
  if (!target) return false;
  struct stat st;
  return ::lstat(target->c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

std::string GetCurrentDir() {
  std::vector<char> buf(PATH_MAX + 1);
  // Guessing a directory here would send relative names somewhere else.
  if (::getcwd(buf.data(), buf.size()) == nullptr) {
    throw Error("EInOutError", "Cannot read the current directory");
  }
  return std::string(buf.data());
}

std::string ExpandFileName(const std::string& name) {
  if (name.empty()) return name;
  std::string whole = name[0] == '/' ? name : GetCurrentDir() + "/" + name;
  bool trailing = whole.size() > 1 && whole.back() == '/';
  std::string out;  // "/a/b"; empty for the root
  size_t i = 0;
  while (i < whole.size()) {
    size_t j = whole.find('/', i);
    if (j == std::string::npos) j = whole.size();
    std::string_view part(whole.data() + i, j - i);
    if (part == "..") {
      ReplaceLinkByTarget(out);
      out.erase(std::min(out.size(), out.find_last_of('/')));
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  if (out.empty()) return "/";
  // A name that ended in "/", "/." or "/.." names a directory: keep its delimiter.
  std::string last = BaseName(whole);
  if (trailing || last == "." || last == "..") out += "/";
  return out;
}

int32_t FileAgeStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  // Universal time, not local time: the stamp is compared with the one a
  // previous run stored, and a shared program folder serves users in every
  // time zone (and through every daylight-saving change).
  struct tm local;
  time_t t = st.st_mtime;
  if (::gmtime_r(&t, &local) == nullptr) return -1;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                  (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                  (static_cast<uint32_t>(local.tm_min) << 5) |
                  static_cast<uint32_t>(local.tm_sec / 2);
  return static_cast<int32_t>((date << 16) | time);
}

std::string ProgramDirectory() {
  std::string exe;
#ifdef __APPLE__
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> raw(size + 1);
  if (_NSGetExecutablePath(raw.data(), &size) == 0) {
    std::vector<char> resolved(PATH_MAX + 1);
    if (::realpath(raw.data(), resolved.data()) != nullptr) exe = resolved.data();
  }
#else
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n > 0) exe.assign(buf.data(), static_cast<size_t>(n));
#endif
  // Guessing would read settings and phrase data from the wrong place.
  if (exe.empty() || exe[0] != '/') {
    throw Error("EInOutError", "Cannot find the program's own directory");
  }
  return exe.substr(0, exe.find_last_of('/') + 1);
}

namespace {

int OpenForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FOpenError(path);
  return fd;
}

// The size of an opened file. Only regular files qualify: a device or FIFO
// has no end to read to.
size_t RegularFileSize(const std::string& path, const FileDescriptor& fd) {
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) throw ReadError();
  if (!S_ISREG(st.st_mode)) throw FOpenError(path);
  return static_cast<size_t>(st.st_size);
}

std::string ReadOpenedFile(const FileDescriptor& fd, size_t size) {
  std::string data;
  data.reserve(size);
  AdviseHugePages(data.data(), data.capacity());
  char chunk[65536];
  for (;;) {
    // Read straight into the buffer when its size is known; chunks otherwise.
    if (data.capacity() > data.size()) {
      size_t old = data.size();
      data.resize(data.capacity());
      ssize_t n = ::read(fd.Get(), data.data() + old, data.size() - old);
      if (n < 0 && errno == EINTR) {
        data.resize(old);
        continue;
      }
      if (n < 0) throw ReadError();
      data.resize(old + static_cast<size_t>(n));
      if (n == 0) break;
      continue;
    }
    ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ReadError();
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  return data;
}

// A large file is mapped rather than read, and gives up its cached pages
// before it is replaced. Below this size, either would cost more than it saves.
constexpr size_t kLargeFileSize = 1 << 20;

void ReportMappedFileFault(int) {
  RemoveTemporaries();
  static const char kReport[] = "Error: EReadError: Stream read error\n";
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, kReport, sizeof kReport - 1);
  ::_exit(1);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  const FileDescriptor fd(OpenForReading(path));
  const size_t size = RegularFileSize(path, fd);
  return ReadOpenedFile(fd, size);
}

FileMapping::~FileMapping() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileMapping MapWholeFile(const std::string& path) {
  const FileDescriptor fd(OpenForReading(path));
  const size_t size = RegularFileSize(path, fd);
  if (size == 0) return FileMapping();
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
  if (p == MAP_FAILED) throw ReadError();
  return FileMapping(p, size);
}

void LoadWholeFile(const std::string& path, std::string& data, FileMapping& mapping) {
  const FileDescriptor fd(OpenForReading(path));
  // A shared, non-blocking lock: an input another program holds exclusively
  // is not read.
  if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) throw FOpenError(path);
  const size_t size = RegularFileSize(path, fd);
  mapping = FileMapping();
  data.clear();
  if (size >= kLargeFileSize) {
    // The pages are the file's own in the page cache, mapped as they are
    // first read: by every thread that reads them, and in blocks of several
    // pages, which costs less than setting them all up in one serial pass.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (p != MAP_FAILED) {
      mapping = FileMapping(p, size);
      return;
    }
  }
  data = ReadOpenedFile(fd, size);
}

void HandleMappedFileFaults() {
  struct sigaction action {};
  action.sa_handler = ReportMappedFileFault;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

void RemoveTemporaryFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, &old_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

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

ReplacingFile::ReplacingFile(const std::string& path, Flush flush, FolderSyncs* folders)
    : path_(path), folders_(folders) {
  const auto target = WriteTarget(path);
  if (!target) throw FCreateError(path_);
  target_ = *target;
  const std::string dir = DirName(target_);
  struct stat old;
  replacing_ = ::stat(target_.c_str(), &old) == 0;
  if (replacing_) {
    if (!S_ISREG(old.st_mode)) throw FCreateError(path_);
    mode_ = old.st_mode & 07777;
    owner_ = old.st_uid;
    group_ = old.st_gid;
    HoldReplacedFile(old);
  }
  durable_ = replacing_ || flush == Flush::Always;
  // An unnamed temporary file vanishes by itself if the process dies before
  // it is linked in; fall back to a named one where the file system lacks it.
#ifdef O_TMPFILE
  fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
  if (fd_ < 0) NameTemporaryFile(dir);
  ::flock(fd_, LOCK_EX | LOCK_NB);
  buffer_.reserve(kWriteBufferSize);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (heldFd_ >= 0) ::close(heldFd_);
  if (oldFd_ >= 0) ReleaseReplacedFile(oldFd_);
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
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
    oldFd_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (oldFd_ >= 0) {
      ForgetReplacedFilePages(oldFd_);
      return;
    }
  }
#ifdef O_PATH
  oldFd_ = ::open(target_.c_str(), O_PATH | O_CLOEXEC);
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
  if (!WriteAll(fd_, bytes)) throw WriteError();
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
  if (reserved_ > written_ && ::ftruncate(fd_, written_) != 0) throw WriteError();
  // Given back by the thread that took it, where it serves the next file.
  std::vector<char>().swap(buffer_);
  if (!replacing_) {
    ::fchmod(fd_, mode_ & ~ProcessUmask());
  } else {
    // The replacement belongs to whoever owned the old file where we may say
    // so; otherwise it stays ours, as any newly written file would be.
    [[maybe_unused]] int chowned = ::fchown(fd_, owner_, group_);
    ::fchmod(fd_, mode_);
  }
  // After a crash the rename may be on disk while the data are not: the old
  // file would be gone and the new one empty.
  if (durable_ && ::fsync(fd_) != 0) throw WriteError();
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
  if (tempName_.empty() && replacing_) NameTemporaryFile(DirName(target_));
  if (tempName_.empty()) {
    CheckUnchanged();
    if (LinkOpenFile(fd_, target_)) {
      const int fd = std::exchange(fd_, -1);
      if (::close(fd) != 0) {
        ::unlink(target_.c_str());
        throw WriteError();
      }
      FinishCommit();
      return;
    }
    // Something took the name meanwhile: it is replaced, as it would have been.
    if (errno != EEXIST) throw FCreateError(path_);
    NameTemporaryFile(DirName(target_));
  }
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) throw WriteError();
  CheckUnchanged();
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) throw FCreateError(path_);
  tempName_.clear();
  ForgetTemporary(std::exchange(tempSlot_, -1));
  FinishCommit();
}

void ReplacingFile::FinishCommit() {
  if (oldFd_ >= 0) ReleaseReplacedFile(std::exchange(oldFd_, -1));
  if (durable_ && folders_ != nullptr) {
    folders_->Add(DirName(target_));
  } else if (durable_) {
    SyncFolder(DirName(target_));
  }
}

void ReplacingFile::CheckUnchanged() const {
  if (!unchanged_) return;
  const auto now = FileStateOf(target_);
  if (!now || !SameState(*now, *unchanged_)) {
    throw Error("EInOutError", "File changed while it was converted, left as it was: " + path_);
  }
}

// The temporary file gets a short name of its own in dir: the unnamed file
// once it is finished (it is renamed over the target in one step), or a new
// file where unnamed ones cannot be made. Short, so that it fits wherever the
// target's name does.
void ReplacingFile::NameTemporaryFile(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = dir + "/.wenkit-" + std::to_string(::getpid()) + "-";
  const bool unnamed = fd_ >= 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(counter++);
    // Noted before it exists, so that a signal ending the run as the name
    // is made still finds it.
    const int slot = RememberTemporary(candidate);
    bool made;
    if (unnamed) {
      made = LinkOpenFile(fd_, candidate);
    } else {
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made = fd_ >= 0;
    }
    if (!made) {
      const int error = errno;
      ForgetTemporary(slot);
      if (error == EEXIST) continue;
      break;
    }
    tempName_ = std::move(candidate);
    tempSlot_ = slot;
    return;
  }
  throw FCreateError(path_);
}

void WriteFileReplacing(const std::string& path, std::string_view data, Flush flush) {
  ReplacingFile file(path, flush);
  file.Append(data);
  file.Commit();
}

}  // namespace wenkit
