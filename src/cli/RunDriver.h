#pragma once
// The run a parsed command line asks for: the input name's tests, the
// settings, the tables the face needs, then each file's turn.
#include <string>

#include "cli/CommandLine.h"

namespace wenkit {

// programDir is the executable's folder with its trailing "/"; threads the
// count a large file or a batch may use; userDir the folder of the user's
// own phrase files with its trailing "/" (empty: none). Returns the exit
// status.
int RunCommandLine(CommandLine cmd, std::string programDir, unsigned threads,
                   std::string userDir = {});

}  // namespace wenkit
