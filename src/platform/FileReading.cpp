#include "platform/FileReading.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/Error.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/MemoryAdvice.h"
#include "platform/PathWalk.h"
#include "platform/TemporaryFilesInternal.h"

namespace wenkit {
namespace {

int OpenForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FOpenError(path, errno);
  return fd;
}

// An input opened from the folder that holds it, every link on the way
// checked (PathWalk.h): a link slipped in after the input was looked at
// is not followed either.
int OpenInput(const std::string& path) {
  const WalkedPath walk = WalkPath(path);
  if (walk.Result == WalkedPath::Partial) return OpenForReading(path);
  const int fd = walk.Result == WalkedPath::Found
                     ? ::openat(walk.Folder.Get(), walk.Name.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)
                     : -1;
  if (fd < 0) throw FOpenError(path, walk.Result == WalkedPath::Found ? errno : 0);
  return fd;
}

// The size of an opened file, and its state when asked for. Only regular
// files qualify: a device or FIFO has no end to read to.
size_t RegularFileSize(const std::string& path, const FileDescriptor& fd,
                       FileState* state = nullptr) {
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) throw ReadError(errno);
  if (!S_ISREG(st.st_mode)) throw FOpenError(path);
  if (state != nullptr) *state = StateOf(st);
  return static_cast<size_t>(st.st_size);
}

std::string ReadOpenedFile(const FileDescriptor& fd, size_t size) {
  std::string data;
  // One byte more than the file holds: a read that stops short of it at the
  // size the file had is at its end, and needs no second read to tell.
  data.reserve(size + 1);
  AdviseHugePages(data.data(), data.capacity());
  char chunk[65536];
  bool first = true;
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
      if (n < 0) throw ReadError(errno);
      data.resize(old + static_cast<size_t>(n));
      if (n == 0 || (std::exchange(first, false) && data.size() == size)) break;
      continue;
    }
    ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ReadError(errno);
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  return data;
}

void ReportMappedFileFault(int) {
  RemoveTemporaries();
  static const char kReport[] = "Error: EReadError: Stream read error\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kReport, sizeof kReport - 1);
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
  if (p == MAP_FAILED) throw ReadError(errno);
  return FileMapping(p, size);
}

void LoadWholeFile(const std::string& path, std::string& data, FileMapping& mapping,
                   FileState* read) {
  const FileDescriptor fd(OpenInput(path));
  // A shared, non-blocking lock: an input another program holds exclusively
  // is not read.
  if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw LockedFileError(path);
    throw FOpenError(path, errno);
  }
  const size_t size = RegularFileSize(path, fd, read);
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

}  // namespace wenkit
