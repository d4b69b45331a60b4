#pragma once
// Temporary files and the signals that end a run: what a ReplacingFile has
// named in the file system is removed before such a signal ends the process.
#include <csignal>

namespace wenkit {

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE (and on the fault of a mapped file
// cut short, see HandleMappedFileFaults), removes the temporary files that
// unfinished ReplacingFiles have named in the file system, then lets the
// signal end the process as it would have. A signal the process ignores
// stays ignored.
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

}  // namespace wenkit
