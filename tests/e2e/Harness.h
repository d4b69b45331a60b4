#pragma once
// End-to-end runs of the built executable, as a user would run it: a copy of
// the program (with the data files found beside the built one) in its own
// directory, a separate working directory, and no shell in between.
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"

namespace wenkit::test {

struct RunResult {
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
  int exitCode = -1;  // -1 when a signal ended the process
  int signal = 0;     // the signal that ended it, 0 otherwise
};

struct RunSettings {
  std::optional<rlim_t> fileSizeLimit;    // RLIMIT_FSIZE in the child, in bytes
  std::optional<rlim_t> descriptorLimit;  // RLIMIT_NOFILE in the child
  std::string workDir;                    // empty: the sandbox's working directory
  std::string stdoutFile;                 // non-empty: standard output goes to this file
  std::string stdinFile;                  // standard input reads this file; empty: /dev/null
  std::string program;                    // non-empty: run this path instead of Exe()
  std::vector<std::string> environment;   // NAME=value entries added to the child's environment
  // When set, the run's standard output starts as a full pipe, so that the
  // run is held at its first write there (a batch's first report line,
  // before its first file is read) until this returns; it is given the run's
  // process id. What the run wrote is read afterwards, as in any run.
  std::function<void(pid_t)> whileHeld;
};

// Waits until every thread of the process has been asleep for a tenth of a
// second (at most about twenty seconds), or the process has ended: whatever
// it could do while a write of it is held has been done.
void WaitUntilIdle(pid_t pid);

class Sandbox {
 public:
  // Copies the executable and the phrase data files (*.dat) beside it into
  // ProgramDir(); withData false copies the executable alone.
  explicit Sandbox(bool withData = true);

  // The copied program's directory, with its trailing "/".
  std::string ProgramDir() const { return root_ / "prog/"; }
  std::string Exe() const { return root_ / "prog/wenkit"; }
  // The working directory of the runs, without a trailing "/".
  std::string WorkDir() const { return root_ / "work"; }
  // A path inside the working directory.
  std::string operator/(std::string_view name) const { return WorkDir() + "/" + std::string(name); }

  RunResult Run(const std::vector<std::string>& args, const RunSettings& settings = {}) const;

 private:
  TempDir root_;
};

}  // namespace wenkit::test
