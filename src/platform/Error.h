#pragma once
// One error type for everything the platform and the program raise. The kind
// names the error class ("EFOpenError", ...); the uncaught-error report shows
// both kind and message.
#include <stdexcept>
#include <string>

namespace wenkit {

class Error : public std::runtime_error {
 public:
  // cause: the errno of the system call that failed, 0 for none.
  Error(std::string kind, const std::string& message, int cause = 0)
      : std::runtime_error(message), kind_(std::move(kind)), cause_(cause) {}
  const std::string& Kind() const { return kind_; }
  int Cause() const { return cause_; }

 private:
  std::string kind_;
  int cause_;
};

// An input that another process holds an exclusive lock on: "Cannot open
// file %s", as any input that cannot be opened, but told apart, so that a
// batch refuses that one file and goes on.
class LockedFileError : public Error {
 public:
  explicit LockedFileError(const std::string& path);
};

// Constructors for the kinds the program raises; cause as above.
Error FOpenError(const std::string& path, int cause = 0);    // "Cannot open file %s"
Error FCreateError(const std::string& path, int cause = 0);  // "Cannot create file %s"
Error ReadError(int cause = 0);                              // "Stream read error"
Error WriteError(int cause = 0);                             // "Stream write error"
Error IniFileError(const std::string& path, int cause = 0);  // "Unable to write to %s"
Error ListError(long index);                                 // "List index out of bounds (%d)"
Error ResNotFound(const std::string& name);                  // "Resource %s not found"
Error ConvertError(const std::string& text);                 // "'%s' is not a valid integer value"

// Writes the one-line report of an error nothing caught ("Error: kind:
// message", then the system's words for its cause in brackets), to standard
// error and regardless of /q.
void ReportUncaughtError(const std::string& kind, const std::string& message, int cause = 0);

}  // namespace wenkit
