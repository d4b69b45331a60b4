#pragma once
// A FileIn with "*" or "?" converts every plain file of one directory whose
// name matches the pattern.
#include <string>
#include <vector>

#include "cli/RunDriver.h"

namespace wenkit {

bool HasWildcard(const std::string& name);

// The full paths of the files matching fileIn: its directory, no recursion,
// neither hidden nor system files nor directories.
std::vector<std::string> ListBatchFiles(const std::string& fileIn);

// ConvertOneFile for each file in order until one says stop; then "No matched
// file!" for an empty list and "**** DONE! ****", unless a file stopped the run.
void RunBatch(FileRun& run, const std::vector<std::string>& files);

}  // namespace wenkit
