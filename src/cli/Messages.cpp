/*
 * Drops or passes on message lines by the quiet flag and picks their stream.
 */
#include "cli/Messages.h"

namespace wenkit {

void Messages::Progress(std::string_view text) const {
  if (quiet_) return;
  // The stream is the one set by the latest DataOnStandardOutput call, standard output before any.
  WriteConsoleLine(text, progress_);
}

void Messages::Warning(std::string_view text) const {
  if (!quiet_) WriteConsoleLine(text, ConsoleStream::Error);
}

void Messages::Refusal(std::string_view text) const {
  WriteConsoleLine(text, ConsoleStream::Error);
}

}  // namespace wenkit
