/*
 * Builds the Error value for each kind of failure, leaving the throw to the caller, and prints the
 * last report of an error that nothing caught.
 */
#include "platform/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wenkit {

Error FOpenError(const std::string& path, int cause) {
  return Error("EFOpenError", "Cannot open file " + path, cause);
}
// The base is copied from a ready FOpenError, so kind and message match any other failed open and
// only the type tells them apart.
LockedFileError::LockedFileError(const std::string& path)
    : Error(FOpenError(path, EWOULDBLOCK)) {}
Error FCreateError(const std::string& path, int cause) {
  return Error("EFCreateError", "Cannot create file " + path, cause);
}
Error ReadError(int cause) { return Error("EReadError", "Stream read error", cause); }
Error WriteError(int cause) { return Error("EWriteError", "Stream write error", cause); }
Error IniFileError(const std::string& path, int cause) {
  return Error("EIniFileError", "Unable to write to " + path, cause);
}
Error ListError(long index) {
  return Error("EListError", "List index out of bounds (" + std::to_string(index) + ")");
}
Error ResNotFound(const std::string& name) {
  return Error("EResNotFound", "Resource " + name + " not found");
}
Error ConvertError(const std::string& text) {
  return Error("EConvertError", "'" + text + "' is not a valid integer value");
}

// The line is put together first and written in one call. A cause of 0 leaves out the brackets, as
// strerror would have no failure to describe.
void ReportUncaughtError(const std::string& kind, const std::string& message, int cause) {
  std::string line = "Error: " + kind + ": " + message;
  if (cause != 0) line += std::string(" (") + std::strerror(cause) + ")";
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace wenkit
