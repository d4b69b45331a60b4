#pragma once
#include <string>

#include "cli/RunOptions.h"

namespace wenkit {

enum class FileOutcome { Success, Next, Stop };

// The whole run after a successful parse.
void RunDriver(CommandLine cmd);
// One file: tests, output naming, backup, detection, conversion, saving.
FileOutcome ConvertOneFile(const std::string& fullInputPath, bool batchRun);

}  // namespace wenkit
