#pragma once
// The run after a successful parse: the input name's tests, the settings, the
// tables the typeface needs, then each file through ConvertOneFile.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/RunOptions.h"
#include "convert/ConvertTables.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// A lone "-" as FileIn reads standard input, as FileOut writes standard output.
inline constexpr const char* kStandardStreamName = "-";

enum class FileOutcome {
  Success,  // converted and saved
  Next,     // refused; a batch goes on with its next file
  Stop,     // refused; the run ends at once
};

// Backup paths of one run. A file's backup is its path without the extension
// followed by ".bak"; when that name belongs to another input of the run or
// to a backup made earlier in the run, or leads to one of those files (a
// link), ".bak" is appended to the full input name instead (again until the
// name is free), so no backup ever destroys the only copy of another file's
// bytes, nor the input's own.
class BackupNames {
 public:
  // Reserves the name and the file it leads to now (reserve an input again
  // once it is replaced).
  void Reserve(const std::string& path);
  std::string For(const std::string& fullInputPath) const;

 private:
  bool Taken(const std::string& path) const;

  std::set<std::string> taken_;
  std::set<FileId> files_;
};

// The inputs of a batch not yet converted: an output must never replace one
// before it is read.
class PendingInputs {
 public:
  explicit PendingInputs(const std::vector<std::string>& files);
  // The turn of the file at this place of the list has come.
  void Reach(size_t index);
  // True when the file is an input still waiting.
  bool Holds(const FileId& file) const { return waiting_.count(file) != 0; }

 private:
  std::vector<std::optional<FileId>> ids_;  // in list order; none for a file gone already
  std::map<FileId, int> waiting_;           // a file listed under two names counts twice
};

// What every file of a run shares.
struct FileRun {
  CommandLine& Cmd;  // CodeIn is overwritten by each detection
  MemoryStream& Stream;
  BackupNames& Backups;
  FolderSyncs& Folders;  // synced once, before the run reports it is done
  const ConvertTables& Tables;
  PendingInputs* Pending = nullptr;  // a batch's inputs; none in a single-file run
};

void RunDriver(CommandLine cmd);

// One file: attribute and type tests, output name and directory, read-only
// test, report, load, backup, detection, conversion, save.
FileOutcome ConvertOneFile(FileRun& run, const std::string& fullInputPath, bool batchRun);

// The bare file name when the path's directory is the current directory,
// otherwise the full path.
std::string DisplayName(const std::string& fullPath);

}  // namespace wenkit
