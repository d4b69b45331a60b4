#include "cli/BatchRun.h"

#include "cli/CommandLine.h"
#include "files/FindFile.h"
#include "files/PathNames.h"
#include "platform/FileSystem.h"

namespace wenkit {

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::vector<std::string> ListBatchFiles(const std::string& fileIn) {
  TFindFile finder;
  finder.Directory = ExtractFileDir(ExpandFileName(fileIn));
  finder.Filter = ExtractFileName(fileIn);
  finder.Attributes = {ffReadOnly, ffArchive};
  finder.Execute();
  return std::move(finder.Files);
}

void RunBatch(FileRun& run, const std::vector<std::string>& files) {
  PendingInputs pending(files);
  FileRun batch{run.Cmd, run.Stream, run.Backups, run.Folders, run.Tables, &pending};
  for (size_t i = 0; i < files.size(); ++i) {
    pending.Reach(i);
    if (ConvertOneFile(batch, files[i], true) == FileOutcome::Stop) return;
  }
  run.Folders.SyncAll();
  if (files.empty()) WriteMessage("No matched file!");
  WriteMessage("**** DONE! ****");
}

}  // namespace wenkit
