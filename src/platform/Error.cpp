#include "platform/Error.h"

#include <cstdio>

namespace wenkit {

Error FOpenError(const std::string& path) { return Error("EFOpenError", "Cannot open file " + path); }
Error FCreateError(const std::string& path) {
  return Error("EFCreateError", "Cannot create file " + path);
}
Error ReadError() { return Error("EReadError", "Stream read error"); }
Error WriteError() { return Error("EWriteError", "Stream write error"); }
Error IniFileError(const std::string& path) {
  return Error("EIniFileError", "Unable to write to " + path);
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

void ReportUncaughtError(const std::string& kind, const std::string& message) {
  std::string line = "Error: " + kind + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace wenkit
