#include "cli/RunDriver.h"

namespace wenkit {

// Placeholder until the run lands: the parse is complete, the run is not.
void RunDriver(CommandLine) {}
FileOutcome ConvertOneFile(const std::string&, bool) { return FileOutcome::Stop; }

}  // namespace wenkit
