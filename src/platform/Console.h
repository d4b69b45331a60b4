#pragma once
// Raw console output. The console and the program's byte strings share one
// encoding here, so text is written as it is, followed by "\n".
#include <string_view>

namespace wenkit {

enum class ConsoleStream { Output, Error };

// Writes the bytes and a line feed to standard output (or standard error); a
// failed write raises "Stream write error".
void WriteConsoleLine(std::string_view text, ConsoleStream stream = ConsoleStream::Output);

}  // namespace wenkit
