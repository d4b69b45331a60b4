#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {
namespace {

constexpr size_t kPieceSize = 1 << 16;

// A descriptor inherited in non-blocking mode answers "try again" instead of
// waiting; wait for it here.
bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool MustRetry(int fd, short events) {
  if (errno == EINTR) return true;
  return (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, events);
}

void WriteAllTo(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (MustRetry(fd, POLLOUT)) continue;
      throw WriteError(errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, the ones below being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

std::string ReadToEnd(int fd) {
  std::string data;
  struct stat st;
  // A redirected file tells its size; a pipe or terminal grows the buffer as it goes.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  data.resize(sized ? static_cast<size_t>(st.st_size) + 1 : kPieceSize);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(2 * data.size());
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (MustRetry(fd, POLLIN)) continue;
      throw ReadError(errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  data.resize(used);
  return data;
}

namespace {

std::optional<FileId> OpenFileId(int fd) {
  struct stat open;
  if (::fstat(fd, &open) != 0) return std::nullopt;
  return FileId{open.st_dev, open.st_ino};
}

}  // namespace

bool IsSameOpenFile(const std::string& path, int fd) {
  const auto named = FileStateOf(path);
  return named && named->Id == OpenFileId(fd);
}

StandardStreamFiles StandardStreamFiles::Now() {
  return {OpenFileId(STDOUT_FILENO), OpenFileId(STDERR_FILENO)};
}

DescriptorSink::DescriptorSink(int fd) : fd_(fd) { buffer_.reserve(kPieceSize); }

void DescriptorSink::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kPieceSize) Flush();
  // A large piece goes out as it is rather than through the buffer.
  if (bytes.size() >= kPieceSize) {
    WriteAllTo(fd_, bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void DescriptorSink::Flush() {
  WriteAllTo(fd_, std::string_view(buffer_.data(), buffer_.size()));
  buffer_.clear();
}

}  // namespace wenkit
