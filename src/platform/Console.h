#pragma once
// Raw console output. The console and the program's byte strings share one
// encoding here, so text is written as it is, followed by "\n".
#include <string_view>

namespace wenkit {

// Writes the bytes and a line feed to standard output; a failed write raises
// "Stream write error".
void WriteConsoleLine(std::string_view text);

}  // namespace wenkit
