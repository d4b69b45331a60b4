#pragma once
// One file's turn in a run, for a single file and for each file of a batch
// alike: looking at the file, its output name and backup name, converting it,
// and what came of it.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/RunSettings.h"
#include "convert/ConvertTables.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStream.h"
#include "platform/ReplacingFile.h"

namespace wenkit {

// A lone "-" as FileIn reads standard input, as FileOut writes standard output.
inline constexpr const char* kStandardStreamName = "-";

enum class FileOutcome {
  Success,  // converted and saved
  Skipped,  // passed over by a batch's own filters (hidden, system, ignored type)
  Next,     // refused; a batch goes on with its next file
  Stop,     // refused; the run ends at once
};

// What a run has to answer for at its end, beyond each turn's outcome: a
// failure that let the run go on (a backup that could not be made, a phrase
// set that could not be loaded).
struct RunTally {
  bool Failed = false;
};

// The files a batch has written, each with the input it came from: a second
// output to one of them would destroy the first.
class BatchOutputs {
 public:
  void Note(const std::string& target, const std::string& inputName);
  // The input whose output the file is, when the batch wrote it.
  const std::string* WrittenFrom(const FileId& file) const;

 private:
  std::map<FileId, std::string> written_;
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
  // The inputs in list order, as they were listed.
  explicit PendingInputs(const std::vector<std::optional<FileState>>& inputs);
  // The turn of the file at this place of the list has come.
  void Reach(size_t index);
  // True when the file is an input still waiting.
  bool Holds(const FileId& file) const { return waiting_.count(file) != 0; }

 private:
  std::vector<std::optional<FileId>> ids_;  // in list order; none for a file gone already
  std::map<FileId, int> waiting_;           // a file listed under two names counts twice
};

// What a file's turn finds out about it before it changes anything: the
// tests of its input and of its output name, in the turn's order, up to the
// first refusal. Only the run's own writes to this output (RunWrites) or a
// change to the input can make an earlier look differ from one taken at the
// file's turn.
struct FileLook {
  std::string InputPath;
  std::string InputName;                   // as the messages show it
  std::optional<FileState> Input;          // the input when looked at; none for standard input
  std::optional<std::string> InputTarget;  // where the input name leads (WriteTarget), ahead only
  std::string Refusal;                     // the message of a refusal, if any
  FileOutcome RefusalOutcome = FileOutcome::Next;
  std::string OutputPath;           // full path, or "-"
  std::string OutputName;           // as the messages show it
  std::string OutputTarget;         // where a write goes (WriteTarget); files, ahead only
  int OutStream = -1;               // the standard stream written instead of a file, or -1
  std::optional<FileState> Output;  // the file the output name leads to, if any
  bool OutputDirExists = false;
  bool ReadOnlyOutput = false;
  std::optional<bool> Html;  // a batch's HTML flag, when it could be told
  bool InPlace = false;      // the output name leads to the input itself
};

// Where the output of an input goes by the run's FileOut: a full path, or "-".
std::string OutputPathFor(const RunSettings& settings, const std::string& fullInputPath);

FileLook LookAtFile(const RunSettings& settings, const std::string& fullInputPath, bool batchRun);

// The files and folders a run has written so far.
class RunWrites {
 public:
  void File(const std::string& target) { files_.insert(target); }
  void Folder(const std::string& dir) { folders_.push_back(dir); }
  // True when a write of the run may have changed what is found at path:
  // a file written there, or a folder made there or below it.
  bool Touch(const std::string& path) const;

 private:
  std::unordered_set<std::string> files_;
  std::vector<std::string> folders_;
};

// What files made ahead of their turns hold that a turn's own steps may need
// as well: disk space and descriptors.
class RoomAhead {
 public:
  virtual ~RoomAhead() = default;
  // Gives it all back at once: the files made ahead are dropped, and none is
  // made from then on. False when nothing was held.
  virtual bool GiveBack() = 0;
};

// What every file of a run shares.
struct FileRun {
  const RunSettings& Settings;
  MemoryStream& Stream;
  BackupNames& Backups;
  FolderSyncs& Folders;  // synced once, before the run reports it is done
  const ConvertTables& Tables;
  RunTally& Tally;
  PendingInputs* Pending = nullptr;  // a batch's inputs; none in a single-file run
  BatchOutputs* Outputs = nullptr;   // a batch's outputs; none in a single-file run
  RunWrites* Writes = nullptr;       // kept where files were looked at ahead of their turn
  RoomAhead* Room = nullptr;         // what files made ahead hold; none without them
};

// A file of a batch made ready ahead of its turn, on another thread: its look
// and, where the turn can use them, its converted bytes in a finished file
// that only waits to be put in place.
struct FileAhead {
  std::optional<FileLook> Look;  // none when looking failed: the turn looks again
  std::unique_ptr<ReplacingFile> Output;
};

// The standard stream an output goes to instead of a file: "-", or a name of
// the process's own standard output or standard error, which is written to
// as it stands and never replaced (the shell may be appending to it). -1 for
// a file.
int StandardStreamFor(const std::string& output);

// True when a name holds "*" or "?": a FileIn that names a batch, a FileOut
// that names each output by a pattern.
bool HasWildcard(const std::string& name);

// One file: attribute and type tests, output name and directory, read-only
// test, report, load, backup, detection, conversion, save.
FileOutcome ConvertOneFile(FileRun& run, const std::string& fullInputPath, bool batchRun);

// Looks at a file of a batch and converts it ahead of its turn, changing
// nothing a user can see: no message, no output, no folder, no backup. A
// failure leaves the step to the turn, which meets it in its place.
FileAhead PrepareFile(const RunSettings& settings, const ConvertTables& tables,
                      FolderSyncs& folders, const std::string& fullInputPath, MemoryStream& stream);

// A batch file's turn with what was made ready ahead: exactly the turn of
// ConvertOneFile, which it is where the look no longer holds, by the run's
// own writes or because another program changed the input or the output
// meanwhile. ahead.Output, put in place or not, stays with the caller, to be
// destroyed off the turns.
FileOutcome ConvertFileMadeAhead(FileRun& run, const std::string& fullInputPath, FileAhead& ahead);

// The bare file name when the path's directory is the run's current
// directory, otherwise the full path.
std::string DisplayName(const RunSettings& settings, const std::string& fullPath);

}  // namespace wenkit
