#pragma once
// One error type for everything the platform and the program raise. The kind
// names the error class ("EFOpenError", ...); the uncaught-error report shows
// both kind and message.
#include <stdexcept>
#include <string>

namespace wenkit {

class Error : public std::runtime_error {
 public:
  Error(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& Kind() const { return kind_; }

 private:
  std::string kind_;
};

// Constructors for the kinds the program raises.
Error FOpenError(const std::string& path);    // "Cannot open file %s"
Error FCreateError(const std::string& path);  // "Cannot create file %s"
Error ReadError();                            // "Stream read error"
Error WriteError();                           // "Stream write error"
Error IniFileError(const std::string& path);  // "Unable to write to %s"
Error ListError(long index);                  // "List index out of bounds (%d)"
Error ResNotFound(const std::string& name);   // "Resource %s not found"
Error ConvertError(const std::string& text);  // "'%s' is not a valid integer value"

// Writes the one-line report of an error nothing caught ("Error: kind: message"),
// to standard output and regardless of /q.
void ReportUncaughtError(const std::string& kind, const std::string& message);

}  // namespace wenkit
