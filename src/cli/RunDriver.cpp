#include "cli/RunDriver.h"

#include <unistd.h>

#include "cli/BatchRun.h"
#include "cli/FileTurn.h"
#include "cli/RunSettings.h"
#include "cli/Settings.h"
#include "convert/ConvertRules.h"
#include "files/MaskList.h"
#include "files/PathNames.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/ReplacingFile.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

// A name in double quotes loses them; a lone opening quote is dropped too.
std::string StripQuotes(const std::string& name) {
  if (name.empty() || name.front() != '"') return name;
  if (name.size() >= 2 && name.back() == '"') return name.substr(1, name.size() - 2);
  return name.substr(1);
}

// The code tables always, and the phrase set of the face, whose index is
// current or not by the settings as the run read them.
ConvertTables LoadTablesFor(Face face, const std::string& programDir, const IniSnapshot& ini) {
  auto setOf = [&](PhraseSet set) {
    return FaceNeeds(face, set) ? LoadPhraseTables(set, programDir, ini) : PhraseLists{};
  };
  return ConvertTables(LoadCodeTables(), setOf(PhraseSet::Big5), setOf(PhraseSet::Gbk));
}

}  // namespace

void RunCommandLine(CommandLine cmd, std::string programDir, unsigned threads) {
  cmd.FileIn = StripQuotes(cmd.FileIn);
  cmd.FileOut = StripQuotes(cmd.FileOut);
  Messages say(cmd.Quiet);
  const bool fromStdin = cmd.FileIn == kStandardStreamName;
  // One input cannot make outputs by a pattern.
  if (fromStdin && HasWildcard(cmd.FileOut)) {
    say.Write(UsageText());
    return;
  }
  say.SendToStandardError(!HasWildcard(cmd.FileOut) &&
                          StandardStreamFor(cmd.FileOut) == STDOUT_FILENO);
  if (!IsValidFileName(cmd.FileIn)) {
    say.Write("Invalid input filename.");
    return;
  }
  const bool batchRun = HasWildcard(cmd.FileIn);
  BatchFiles files;
  if (batchRun) {
    files = ListBatchFiles(cmd.FileIn);
  } else if (!fromStdin && !FileExists(cmd.FileIn)) {
    say.Write(cmd.FileIn + " --- not found.");
    return;
  }

  // Read once: every setting below, the phrase index's age keys included,
  // comes from this one read; writes go to the file as it is then.
  const IniSnapshot ini(programDir + kSettingsFileName);
  const RunSettings settings =
      RunSettings::Make(std::move(cmd), std::move(programDir), threads, say, ini);
  const CommandLine& asked = settings.Cmd;
  if (!batchRun && !fromStdin &&
      (IsIgnoredName(settings.Ignore, ExtractFileName(asked.FileIn)) ||
       IsCompoundDocument(asked.FileIn))) {
    say.Write(asked.FileIn + " --- not convertable!");
    return;
  }
  IniFile settingsFile(settings.ProgramDir + kSettingsFileName);
  CompleteSettings(ini, settingsFile);

  MemoryStream stream;
  const ConvertTables tables = LoadTablesFor(asked.Convert.Face, settings.ProgramDir, ini);

  BackupNames backups;
  FolderSyncs folders;
  FileRun run{settings, stream, backups, folders, tables};
  if (batchRun) {
    if (asked.Backup) {
      for (const std::string& file : files.Paths) backups.Reserve(file);
    }
    RunBatch(run, files);
    return;
  }
  const std::string fullInputPath = fromStdin ? asked.FileIn : ExpandFileName(asked.FileIn);
  backups.Reserve(fullInputPath);
  if (ConvertOneFile(run, fullInputPath, false) == FileOutcome::Success) {
    folders.SyncAll();
    say.Write("**** DONE! ****");
  }
}

}  // namespace wenkit
