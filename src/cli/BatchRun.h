#pragma once
// A FileIn with "*" or "?" converts every plain file of one directory whose
// name matches the pattern.
#include <optional>
#include <string>
#include <vector>

#include "cli/FileTurn.h"

namespace wenkit {

// The files of a batch in list order: their full paths, and their states as
// the listing found them.
struct BatchFiles {
  std::vector<std::string> Paths;
  std::vector<std::optional<FileState>> States;
};

// The files matching fileIn: its directory, no recursion, neither hidden nor
// system files nor directories; in the byte order of their names, so that a
// batch to one stream comes in name order.
BatchFiles ListBatchFiles(const std::string& fileIn);

// ConvertOneFile for each file in order until one says stop; then "No matched
// file!" for an empty list and "**** DONE! ****", unless a file stopped the
// run, and one line with the count of refused files, if any. The number of
// files refused, an empty list counting as one.
size_t RunBatch(FileRun& run, const BatchFiles& files);

}  // namespace wenkit
