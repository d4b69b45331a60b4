#include "platform/FolderTurn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace wenkit {

FolderTurn::FolderTurn(const std::string& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Without the lock the write still goes ahead, as it would alone.
  if (fd_ < 0) return;
  // While the holders get on with writing, replacing files in the folder,
  // the wait goes on; a holder that writes nothing for MaxWait keeps the
  // turn no longer from this writer.
  auto changed = [this, last = timespec{}]() mutable {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    const bool moved = st.st_mtim.tv_sec != last.tv_sec || st.st_mtim.tv_nsec != last.tv_nsec;
    last = st.st_mtim;
    return moved;
  };
  changed();
  auto deadline = std::chrono::steady_clock::now() + MaxWait;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: go ahead
    const auto now = std::chrono::steady_clock::now();
    if (changed()) {
      deadline = now + MaxWait;
    } else if (now >= deadline) {
      timedOut_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FolderTurn::~FolderTurn() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wenkit
