#include "cli/RunDriver.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/BatchRun.h"
#include "cli/FileTurn.h"
#include "cli/RunSettings.h"
#include "cli/Settings.h"
#include "convert/ConvertRules.h"
#include "detect/Detect.h"
#include "files/MaskList.h"
#include "files/PathNames.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/ReplacingFile.h"
#include "platform/StandardStreams.h"
#include "platform/Error.h"
#include "platform/FileReading.h"
#include "tables/FaceSources.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

// A name in double quotes loses them; a lone opening quote is dropped too.
std::string StripQuotes(const std::string& name) {
  if (name.empty() || name.front() != '"') return name;
  if (name.size() >= 2 && name.back() == '"') return name.substr(1, name.size() - 2);
  return name.substr(1);
}

// The bytes of the set's data file in the folder; empty when there is none
// or it cannot be read (the loading of the set reports that).
std::string DataFileIn(PhraseSet set, const std::string& programDir) {
  const std::string path = programDir + InfoOf(set).DataFile;
  try {
    return FileExists(path) ? ReadWholeFile(path) : std::string();
  } catch (const Error&) {
    return {};
  }
}

// The code tables always; the phrase set of the face, whose index is current
// or not by the settings as the run read them, or built in memory with the
// user's own phrases among its lines; and the face's Unicode typeface where
// the output takes it. incomplete tells whether a set could not be loaded
// whole.
ConvertTables LoadTablesFor(const ConvertOptions& asked, const std::string& programDir,
                            const IniSnapshot& ini, bool& incomplete) {
  const Face face = asked.Face;
  const std::vector<FacePhrase> user = ReadUserPhraseFile(asked.UserPhraseFile);
  const CodeTables codes = LoadCodeTables();
  auto setOf = [&](PhraseSet set) {
    if (!FaceNeeds(face, set)) return PhraseLists{};
    if (!user.empty()) {
      try {
        return PhraseListsFromData(set,
                                   DataWithPhrases(set, DataFileIn(set, programDir), user, codes));
      } catch (const std::runtime_error&) {
        // A data file that is no phrase data: the index's way reports it.
      }
    }
    PhraseLists lists = LoadPhraseTables(set, programDir, ini);
    incomplete = incomplete || lists.Incomplete;
    return lists;
  };
  std::shared_ptr<const UnicodeFace> unicode;
  if (UsesUnicodeFace(asked)) {
    const PhraseSet set = face == Traditional ? PhraseSet::Big5 : PhraseSet::Gbk;
    unicode = LoadUnicodeFace(face, DataFileIn(set, programDir), user);
  }
  return ConvertTables(codes, setOf(PhraseSet::Big5), setOf(PhraseSet::Gbk),
                       face == Traditional ? unicode : nullptr,
                       face == Simplified ? unicode : nullptr);
}

const char* HowText(DetectedBy how) {
  switch (how) {
    case DetectedBy::Mark:
      return "mark";
    case DetectedBy::Utf8:
      return "UTF-8";
    case DetectedBy::Utf16WithoutMark:
      return "UTF-16 without mark";
    case DetectedBy::Statistics:
      return "statistics";
    case DetectedBy::Nothing:
      break;
  }
  return "nothing to tell, read as GBK";
}

// /d: one line for each file, "NAME: CODE (how)", on standard output;
// nothing is converted or written, not even Wenkit.ini.
int DetectOnly(const CommandLine& cmd, const Messages& say) {
  std::vector<std::pair<std::string, std::string>> files;  // name shown, path
  if (HasWildcard(cmd.FileIn)) {
    const RunSettings asListed;  // names shown against the current directory
    for (const std::string& path : ListBatchFiles(cmd.FileIn).Paths) {
      files.emplace_back(DisplayName(asListed, path), path);
    }
    if (files.empty()) {
      say.Refusal("No matched file!");
      return kStatusFailed;
    }
  } else if (cmd.FileIn != kStandardStreamName && !FileExists(cmd.FileIn)) {
    say.Refusal(cmd.FileIn + " --- not found.");
    return kStatusFailed;
  } else {
    files.emplace_back(cmd.FileIn, cmd.FileIn);
  }
  MemoryStream stream;
  for (const auto& [name, path] : files) {
    if (path == kStandardStreamName) {
      stream.Assign(ReadToEnd(STDIN_FILENO));
    } else {
      stream.LoadFromFile(path);
    }
    const Detection found = DetectEncodingHow(stream.View());
    WriteConsoleLine(name + ": " + std::string(CodeName(CodeReadAs(found.Code))) + " (" +
                     HowText(found.How) + ")");
  }
  return kStatusDone;
}

}  // namespace

int RunCommandLine(CommandLine cmd, std::string programDir, unsigned threads,
                   std::string userDir) {
  cmd.FileIn = StripQuotes(cmd.FileIn);
  cmd.FileOut = StripQuotes(cmd.FileOut);
  Messages say(cmd.Quiet);
  if (!IsValidFileName(cmd.FileIn)) {
    say.Refusal("Invalid input filename.");
    return kStatusFailed;
  }
  if (cmd.DetectOnly) return DetectOnly(cmd, say);
  const bool fromStdin = cmd.FileIn == kStandardStreamName;
  // One input cannot make outputs by a pattern.
  if (fromStdin && HasWildcard(cmd.FileOut)) {
    say.Refusal(UsageText());
    return kStatusBadCommand;
  }
  say.DataOnStandardOutput(!HasWildcard(cmd.FileOut) &&
                           StandardStreamFor(cmd.FileOut) == STDOUT_FILENO);
  const bool batchRun = HasWildcard(cmd.FileIn);
  BatchFiles files;
  if (batchRun) {
    files = ListBatchFiles(cmd.FileIn);
  } else if (!fromStdin && !FileExists(cmd.FileIn)) {
    say.Refusal(cmd.FileIn +
                (DirectoryExists(cmd.FileIn) ? " --- ignored (is Directory)" : " --- not found."));
    return kStatusFailed;
  }

  // Read once: every setting below, the phrase index's age keys included,
  // comes from this one read; writes go to the file as it is then.
  const IniSnapshot ini(programDir + kSettingsFileName);
  const RunSettings settings =
      RunSettings::Make(std::move(cmd), std::move(programDir), threads, say, ini, std::move(userDir));
  const CommandLine& asked = settings.Cmd;
  if (!batchRun && !fromStdin &&
      (IsIgnoredName(settings.Ignore, ExtractFileName(asked.FileIn)) ||
       HasBinarySignature(asked.FileIn))) {
    say.Refusal(asked.FileIn + " --- not convertable!");
    return kStatusFailed;
  }
  IniFile settingsFile(settings.ProgramDir + kSettingsFileName);
  CompleteSettings(ini, settingsFile);

  MemoryStream stream;
  RunTally tally;
  const ConvertTables tables = LoadTablesFor(settings.ConvertOptionsFor(asked.Convert.CodeIn, false),
                                             settings.ProgramDir, ini, tally.Failed);

  BackupNames backups;
  FolderSyncs folders;
  FileRun run{settings, stream, backups, folders, tables, tally};
  if (batchRun) {
    if (asked.Backup) {
      for (const std::string& file : files.Paths) backups.Reserve(file);
    }
    const size_t refused = RunBatch(run, files);
    return refused == 0 && !tally.Failed ? kStatusDone : kStatusFailed;
  }
  const std::string fullInputPath = fromStdin ? asked.FileIn : ExpandFileName(asked.FileIn);
  backups.Reserve(fullInputPath);
  if (ConvertOneFile(run, fullInputPath, false) != FileOutcome::Success) return kStatusFailed;
  folders.SyncAll();
  say.Progress("**** DONE! ****");
  return tally.Failed ? kStatusFailed : kStatusDone;
}

}  // namespace wenkit
