#pragma once
// Reading the command line, and the front end's console writer.
#include <string>
#include <string_view>
#include <vector>

#include "cli/RunOptions.h"

namespace wenkit {

// The arguments without the program's own name. Fills cmd and sets the option
// flags of RunOptions; true when the run may proceed.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd);

// One message line through the console writer; nothing under /q.
void WriteMessage(std::string_view text);
// While standard output carries the converted bytes, the messages go to
// standard error instead.
void SendMessagesToStandardError(bool on);

// The 21-line usage text, lines separated by "\n", no line break after the last.
std::string UsageText();

}  // namespace wenkit
