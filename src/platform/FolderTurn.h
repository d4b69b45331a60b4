#pragma once
#include <chrono>
#include <string>

namespace wenkit {

// Several runs may share one program folder and write its files (the
// settings, the phrase index) at the same moment. A write reads a file and
// replaces it whole, so two at once could each drop the other's change:
// writers take turns on an exclusive lock of the folder. Each waits for its
// turn while the folder changes, but at most MaxWait past its last change, so
// that no other process can hold a run up for long by holding the lock; a
// writer whose turn did not come fails as one that cannot write. Readers take
// no turn: a file is replaced whole.
class FolderTurn {
 public:
  static constexpr std::chrono::milliseconds MaxWait{3000};

  explicit FolderTurn(const std::string& folder);
  ~FolderTurn();
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

  bool TimedOut() const { return timedOut_; }

 private:
  int fd_ = -1;
  bool timedOut_ = false;
};

}  // namespace wenkit
