#include "cli/FileTurn.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ConvertRules.h"
#include "convert/LinePieces.h"
#include "convert/Pipeline.h"
#include "detect/Detect.h"
#include "encoding/EncodingTraits.h"
#include "files/MaskList.h"
#include "files/PathNames.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/ReplacingFile.h"
#include "platform/StandardStreams.h"

namespace wenkit {
namespace {

// found: the file was just found as a plain file, which the type test
// need not look up again.
bool HtmlFlag(const RunSettings& settings, const std::string& fullInputPath, bool found = false) {
  // The type test runs whatever the setting says, so a bad HtmlType mask
  // always shows.
  const bool htmlType = found ? settings.HtmlType.Matches(fullInputPath)
                              : IsHtmlType(settings.HtmlType, fullInputPath);
  return htmlType && settings.FixHtmlCharset;
}

// Windows file names ignore case and trailing dots, so there a pattern such as
// *.TXT or *.* gives a matched file its own name back; here the same text
// would name a second file. A pattern output that Windows would read as the
// input itself is the input, so such a conversion stays in place.
bool SameFileOnWindows(const std::string& a, const std::string& b) {
  auto trimmed = [](const std::string& s) {
    size_t end = s.size();
    while (end > 0 && s[end - 1] == '.') --end;
    return std::string_view(s).substr(0, end);
  };
  return LowerCaseName(trimmed(a)) == LowerCaseName(trimmed(b));
}

}  // namespace

namespace {

// StandardStreamFor, with the file the name leads to and the streams' files
// already looked at.
int StandardStreamOf(const std::string& output, const std::optional<FileState>& named,
                     const StandardStreamFiles& streams) {
  if (output == kStandardStreamName) return STDOUT_FILENO;
  if (!named) return -1;
  if (named->Id == streams.Output) return STDOUT_FILENO;
  if (named->Id == streams.Error) return STDERR_FILENO;
  return -1;
}

}  // namespace

int StandardStreamFor(const std::string& output) {
  if (output == kStandardStreamName) return STDOUT_FILENO;
  return StandardStreamOf(output, FileStateOf(output), StandardStreamFiles::Now());
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string OutputPathFor(const RunSettings& settings, const std::string& fullInputPath) {
  const std::string& fileOut = settings.Cmd.FileOut;
  if (fileOut == kStandardStreamName) return fileOut;
  const std::string full =
      settings.CurrentDir.empty() ? ExpandFileName(fileOut) : settings.FullFileOut;
  if (!HasWildcard(fileOut)) return full;
  std::string output = OutputNameFromPattern(fullInputPath, full);
  return SameFileOnWindows(output, fullInputPath) ? fullInputPath : output;
}

void BatchOutputs::Note(const std::string& target, const std::string& inputName) {
  if (const auto state = FileStateOf(target)) written_.emplace(state->Id, inputName);
}

const std::string* BatchOutputs::WrittenFrom(const FileId& file) const {
  const auto found = written_.find(file);
  return found == written_.end() ? nullptr : &found->second;
}

void BackupNames::Reserve(const std::string& path) {
  taken_.insert(path);
  if (const auto state = FileStateOf(path)) files_.insert(state->Id);
}

bool BackupNames::Taken(const std::string& path) const {
  if (taken_.count(path) != 0) return true;
  const auto state = FileStateOf(path);
  return state && files_.count(state->Id) != 0;
}

std::string BackupNames::For(const std::string& fullInputPath) const {
  std::string name = StripExtension(fullInputPath) + ".bak";
  if (!Taken(name)) return name;
  name = fullInputPath + ".bak";
  while (Taken(name)) name += ".bak";
  return name;
}

PendingInputs::PendingInputs(const std::vector<std::optional<FileState>>& inputs) {
  ids_.reserve(inputs.size());
  for (const std::optional<FileState>& state : inputs) {
    ids_.push_back(state ? std::optional(state->Id) : std::nullopt);
    if (state) ++waiting_[state->Id];
  }
}

void PendingInputs::Reach(size_t index) {
  if (!ids_[index]) return;
  const auto found = waiting_.find(*ids_[index]);
  if (--found->second == 0) waiting_.erase(found);
}

std::string DisplayName(const RunSettings& settings, const std::string& fullPath) {
  const std::string& current = settings.CurrentDir.empty() ? GetCurrentDir() : settings.CurrentDir;
  return ParentDir(fullPath) == current ? ExtractFileName(fullPath) : fullPath;
}

FileLook LookAtFile(const RunSettings& settings, const std::string& fullInputPath, bool batchRun) {
  FileLook look;
  auto refuse = [&look](std::string message, FileOutcome outcome) {
    look.Refusal = std::move(message);
    look.RefusalOutcome = outcome;
    return look;
  };
  // Standard input has no attributes, type or name to refuse it by.
  const bool fromStdin = fullInputPath == kStandardStreamName;
  // A batch's own filters pass files over; a file named alone is refused.
  const FileOutcome passedOver = batchRun ? FileOutcome::Skipped : FileOutcome::Next;
  look.InputPath = fullInputPath;
  look.InputName = fromStdin ? fullInputPath : DisplayName(settings, fullInputPath);
  // Nothing is looked at behind a link another user planted in a shared
  // folder: what it leads to may be anyone's.
  const std::string ignored = batchRun ? " --- Ignored" : " --- ignored";
  if (!fromStdin && !FollowsLinkRule(fullInputPath)) {
    return refuse(look.InputName + ignored + " (is another user's link in a shared folder)",
                  FileOutcome::Next);
  }
  const int attr = fromStdin ? faArchive : FileGetAttr(fullInputPath, &look.Input);
  // Gone since the batch was listed, or since the name was tested.
  if (attr == -1 && !fromStdin && !NameExists(fullInputPath)) {
    return refuse(look.InputName + " --- not found.", FileOutcome::Next);
  }
  if (attr != -1 && (attr & faDirectory) != 0) {
    return refuse(look.InputName + " --- ignored (is Directory)", passedOver);
  }
  if (attr == -1 || (attr & faHidden) != 0) {
    return refuse(look.InputName + ignored + " (is Hidden file)", passedOver);
  }
  if ((attr & faSysFile) != 0) {
    return refuse(look.InputName + ignored + " (is System file)", passedOver);
  }
  if (!fromStdin && (IsIgnoredName(settings.Ignore, ExtractFileName(fullInputPath)) ||
                     HasBinarySignature(fullInputPath))) {
    return refuse(look.InputName + " --- Ignored file-type", passedOver);
  }

  look.OutputPath = OutputPathFor(settings, fullInputPath);
  // The file the output name leads to now, if any: one of the standard
  // streams, the input itself, another input of the batch, or a file to
  // replace. Taken before the input is read, so that any change to the input
  // after it shows.
  int outAttr = look.OutputPath == kStandardStreamName ? faArchive
                                                       : FileGetAttr(look.OutputPath, &look.Output);
  look.OutStream = StandardStreamOf(look.OutputPath, look.Output, settings.Streams);
  const bool toFile = look.OutStream < 0;
  if (!toFile) {
    look.Output.reset();
    outAttr = faArchive;
  }
  // Written to the stream: no name, directory or file to check.
  if (toFile) {
    // Neither a directory, device, FIFO or socket nor a file behind a link
    // planted in a shared folder is replaced.
    if (!IsValidFileName(ExtractFileName(look.OutputPath)) || !IsReplaceable(look.OutputPath)) {
      return refuse("Invalid output filename", FileOutcome::Stop);
    }
    look.OutputDirExists = IsExistingDirectory(ParentDir(look.OutputPath));
  }
  look.OutputName = look.OutputPath == kStandardStreamName ? look.OutputPath
                                                           : DisplayName(settings, look.OutputPath);
  look.ReadOnlyOutput = outAttr != -1 && (outAttr & faReadOnly) != 0;
  if (batchRun) {
    try {
      look.Html = HtmlFlag(settings, fullInputPath, true);
    } catch (...) {
      // Told again at the turn, which then fails in its place.
    }
  }
  // In place also when the output name is another name of the input (a link).
  if (!fromStdin && look.Output) {
    const auto& input = fullInputPath == look.OutputPath ? look.Output : look.Input;
    look.InPlace = input && input->Id == look.Output->Id;
  }
  return look;
}

bool RunWrites::Touch(const std::string& path) const {
  if (files_.count(path) != 0) return true;
  return std::any_of(folders_.begin(), folders_.end(), [&path](const std::string& dir) {
    return (dir + "/").starts_with(path + "/");
  });
}

namespace {

// An input converted in place is the only copy of its bytes once replaced;
// any other output can be made again from its input, which stays.
Flush OutputFlush(const FileLook& look) { return look.InPlace ? Flush::Always : Flush::Never; }

// True when the error is for want of room: a descriptor or disk space.
bool WantsRoom(const Error& error) {
  const int cause = error.Cause();
  return cause == EMFILE || cause == ENFILE || cause == ENOSPC || cause == EDQUOT;
}

// A step of a turn that needs room which files made ahead may hold: when it
// fails for want of it, they give it back and the step is tried once more,
// so that it fails only where it would with nothing made ahead. A failed
// step leaves nothing behind.
template <typename Step>
void WithRoom(const FileRun& run, Step step) {
  try {
    step();
    return;
  } catch (const Error& error) {
    if (run.Room == nullptr || !WantsRoom(error) || !run.Room->GiveBack()) throw;
  }
  step();
}

// The code a file is read in: the one given, or what detection finds in it
// (GBK where it can tell nothing).
CodeKind InputCode(CodeKind given, const MemoryStream& stream) {
  return given != CodeNone ? given : CodeReadAs(DetectEncoding(stream.View()));
}

// True when the system takes path as a name: each part within the folder's
// longest name, the whole within the longest path.
bool FitsFileSystem(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  const long most = ::pathconf(ParentDir(path).c_str(), _PC_NAME_MAX);
  return ExtractFileName(path).size() <= static_cast<size_t>(most > 0 ? most : NAME_MAX);
}

// A new output or backup is no more readable than its input, as a copy cp
// makes: the input's permission bits (standard input: 0666), less the umask.
mode_t NewFileMode(const FileLook& look) { return look.Input ? look.Input->Mode & 0777 : 0666; }

// A file's turn after its look: the tests that depend on the files before
// it, the report, then the file converted and saved, or the one made ready
// ahead put in place.
FileOutcome TakeTurn(FileRun& run, const FileLook& look, FileAhead* ahead, bool batchRun) {
  const Messages& say = run.Settings.Say;
  if (!look.Refusal.empty()) {
    if (look.RefusalOutcome == FileOutcome::Skipped) {
      say.Progress(look.Refusal);
    } else {
      say.Refusal(look.Refusal);
    }
    return look.RefusalOutcome;
  }
  const bool toFile = look.OutStream < 0;
  // Nor another input of the batch, not yet read.
  if (toFile && run.Pending != nullptr && look.Output && run.Pending->Holds(look.Output->Id)) {
    say.Refusal("Invalid output filename");
    return FileOutcome::Next;
  }
  // Nor a file this batch wrote from another input.
  if (toFile && run.Outputs != nullptr && look.Output) {
    if (const std::string* first = run.Outputs->WrittenFrom(look.Output->Id)) {
      say.Refusal(look.InputName + " --- refused: " + look.OutputName +
                  " was already written from " + *first);
      return FileOutcome::Next;
    }
  }
  const std::string outputDir = ParentDir(look.OutputPath);
  if (toFile && !look.OutputDirExists && !IsExistingDirectory(outputDir)) {
    if (!CreateDirectoryChain(outputDir)) {
      say.Refusal("Fail to create output directory");
      return FileOutcome::Stop;
    }
    if (run.Writes != nullptr) run.Writes->Folder(outputDir);
  }
  if (look.ReadOnlyOutput) {
    say.Refusal(look.OutputName + " cannot be replaced (ReadOnly)");
    return FileOutcome::Next;
  }

  // A batch decides the HTML flag before its report line, a single file after it.
  bool html = batchRun && (look.Html ? *look.Html : HtmlFlag(run.Settings, look.InputPath));
  say.Progress(look.InputName + " >> " + look.OutputName);
  if (!batchRun) html = HtmlFlag(run.Settings, look.InputPath);

  auto wrote = [&run, &look](const std::string& target) {
    if (run.Writes != nullptr) run.Writes->File(target);
    if (run.Outputs != nullptr) run.Outputs->Note(target, look.InputName);
  };
  if (ahead != nullptr && ahead->Output) {
    ahead->Output->Commit();
    wrote(ahead->Output->Target());
    return FileOutcome::Success;
  }

  const RunSettings& settings = run.Settings;
  const bool fromStdin = look.InputPath == kStandardStreamName;
  MemoryStream& stream = run.Stream;
  if (fromStdin) {
    stream.Assign(ReadToEnd(STDIN_FILENO));
  } else {
    try {
      WithRoom(run, [&] { stream.LoadFromFile(look.InputPath); });
    } catch (const LockedFileError&) {
      // Another program's lock stops this file, not the run.
      say.Refusal(look.InputName + " --- cannot be read (locked by another process)");
      return FileOutcome::Next;
    }
  }
  if (settings.Cmd.Backup && look.InPlace) {
    const std::string backup = run.Backups.For(look.InputPath);
    if (!FitsFileSystem(backup)) {
      // Converting without the backup asked for would lose the only copy.
      say.Refusal("Fail to back up " + look.InputName + " (backup name too long)");
      return FileOutcome::Next;
    }
    const int backupAttr = FileGetAttr(backup);
    const bool directory = backupAttr != -1 && (backupAttr & faDirectory) != 0;
    const bool readOnly = backupAttr != -1 && (backupAttr & faReadOnly) != 0;
    // Nor is a FIFO, a device or a file behind a planted link replaced.
    if (!directory && (readOnly || !IsReplaceable(backup))) {
      say.Refusal("Fail to replace " + ExtractFileName(backup) + " (ReadOnly)");
      run.Tally.Failed = true;
    } else {
      // Still the unconverted bytes, and on disk before the input is replaced.
      if (run.Writes != nullptr) run.Writes->File(WriteTarget(backup).value_or(backup));
      WithRoom(run, [&] { stream.SaveToFile(backup, Flush::Always, NewFileMode(look)); });
      run.Backups.Reserve(backup);
    }
  }
  const CodeKind codeIn = InputCode(settings.Cmd.Convert.CodeIn, stream);
  // The output is written while the text converts: a large file is never
  // held whole a second time.
  const ConvertOptions options = settings.ConvertOptionsFor(codeIn, html);
  try {
    if (!toFile) {
      DescriptorSink output(look.OutStream);
      ConvertStream(stream, options, run.Tables, output);
      output.Flush();
    } else {
      WithRoom(run, [&] {
        ReplacingFile output(look.OutputPath, OutputFlush(look), &run.Folders, NewFileMode(look));
        // Bytes that reached the input while it was converted would be lost.
        if (look.InPlace) output.RequireUnchanged(*look.Output);
        ConvertStream(stream, options, run.Tables, output);
        output.Commit();
        wrote(output.Target());
      });
      if (look.InPlace && settings.Cmd.Backup)
        run.Backups.Reserve(look.InputPath);  // a new file now
    }
  } catch (const UnreadableInput& bad) {
    // Strict: nothing was written, and the old output stays.
    stream.Clear();
    say.Refusal(look.InputName + " --- byte " + std::to_string(bad.Offset) + " cannot be read as " +
                std::string(TraitsOf(codeIn).Name));
    return FileOutcome::Next;
  }
  return FileOutcome::Success;
}

// True when no write of the run can have changed what the look found: none
// reached the input's name or file, nor the output's. (Before their turn the
// run writes to no input it found; one found missing may have been written.)
bool LookStillHolds(const FileRun& run, const FileLook& look) {
  if (!look.Input || !look.InputTarget) return false;
  if (run.Writes == nullptr) return true;
  for (const std::string* path :
       {&look.InputPath, &*look.InputTarget, &look.OutputPath, &look.OutputTarget}) {
    if (!path->empty() && run.Writes->Touch(*path)) return false;
  }
  return true;
}

// True when what the look found is still there, whatever other programs did
// meanwhile: the input, and the output file or the folder it goes to, in the
// state the look saw, to the nanosecond of their change times.
bool LookStillCurrent(const FileLook& look) {
  auto same = [](const std::optional<FileState>& then, const std::optional<FileState>& now) {
    return then.has_value() == now.has_value() && (!then || SameState(*then, *now));
  };
  if (!same(look.Input, FileStateOf(look.InputPath))) return false;
  // Refused before its output was looked at, written to a stream, or in place
  // under its own name: nothing more to see.
  if (look.OutputPath.empty() || look.OutStream >= 0 || look.OutputPath == look.InputPath) {
    return true;
  }
  const std::optional<FileState> output = FileStateOf(look.OutputPath);
  if (!same(look.Output, output)) return false;
  return output || IsExistingDirectory(ParentDir(look.OutputPath)) == look.OutputDirExists;
}

}  // namespace

FileOutcome ConvertOneFile(FileRun& run, const std::string& fullInputPath, bool batchRun) {
  std::optional<FileLook> look;
  WithRoom(run, [&] { look = LookAtFile(run.Settings, fullInputPath, batchRun); });
  return TakeTurn(run, *look, nullptr, batchRun);
}

FileAhead PrepareFile(const RunSettings& settings, const ConvertTables& tables,
                      FolderSyncs& folders, const std::string& fullInputPath,
                      MemoryStream& stream) {
  FileAhead ahead;
  try {
    ahead.Look = LookAtFile(settings, fullInputPath, true);
    ahead.Look->InputTarget = WriteTarget(fullInputPath);
    if (ahead.Look->OutStream < 0)
      ahead.Look->OutputTarget =
          WriteTarget(ahead.Look->OutputPath).value_or(ahead.Look->OutputPath);
  } catch (...) {
    ahead.Look.reset();
    return ahead;
  }
  const FileLook& look = *ahead.Look;
  // Converted at its turn instead: a file the turn may refuse or write
  // elsewhere, one with a backup to make first, and a large one, which
  // converts on every thread by itself.
  if (!look.Refusal.empty() || look.OutStream >= 0 || !look.OutputDirExists ||
      look.ReadOnlyOutput || !look.Html || (settings.Cmd.Backup && look.InPlace) || !look.Input ||
      static_cast<size_t>(look.Input->Size) >= kThreadedMinBytes) {
    return ahead;
  }
  try {
    FileState read;
    stream.LoadFromFile(fullInputPath, &read);
    // Changed between the look and the read: the turn looks again.
    if (!SameState(read, *look.Input)) {
      stream.Clear();
      ahead.Look.reset();
      return ahead;
    }
    const CodeKind codeIn = InputCode(settings.Cmd.Convert.CodeIn, stream);
    auto output = std::make_unique<ReplacingFile>(look.OutputPath, OutputFlush(look), &folders,
                                                  NewFileMode(look));
    if (look.InPlace) output->RequireUnchanged(*look.Output);
    ConvertStream(stream, settings.ConvertOptionsFor(codeIn, *look.Html), tables, *output);
    output->Finish();
    output->HoldUntilDestroyed();
    ahead.Output = std::move(output);
  } catch (...) {
    stream.Clear();
  }
  return ahead;
}

FileOutcome ConvertFileMadeAhead(FileRun& run, const std::string& fullInputPath, FileAhead& ahead) {
  if (!ahead.Look || !LookStillHolds(run, *ahead.Look) || !LookStillCurrent(*ahead.Look)) {
    return ConvertOneFile(run, fullInputPath, true);
  }
  return TakeTurn(run, *ahead.Look, &ahead, true);
}

}  // namespace wenkit
