/*
 * Sends a line through C stdio and flushes it at once, so that a failed write surfaces here as an
 * exception.
 */
#include "platform/Console.h"

#include <cerrno>
#include <cstdio>

#include "platform/Error.h"

namespace wenkit {

void WriteConsoleLine(std::string_view text, ConsoleStream stream) {
  std::FILE* out = stream == ConsoleStream::Error ? stderr : stdout;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fputc('\n', out) == EOF || std::fflush(out) != 0) {
    throw WriteError(errno);
  }
}

}  // namespace wenkit
