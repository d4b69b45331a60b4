#include "cli/RunSettings.h"

#include "cli/Settings.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {

RunSettings RunSettings::Make(CommandLine cmd, std::string programDir, unsigned threads,
                              Messages messages, const IniSnapshot& ini) {
  RunSettings run;
  run.Cmd = std::move(cmd);
  run.ProgramDir = std::move(programDir);
  run.Threads = threads;
  run.Say = messages;
  run.FixHtmlCharset = ini.ReadBool(kSettingsSection, "FixHtmlCharset", true);
  run.AddBOMtoUTF8 =
      run.Cmd.Convert.CodeOut == UTF8 && ini.ReadBool(kSettingsSection, "AddBOMtoUTF8", true);
  run.Ignore = MaskList(ini.ReadString(kSettingsSection, "Ignore", kIgnoreDefault));
  run.HtmlType = MaskList(ini.ReadString(kSettingsSection, "HtmlType", kHtmlTypeDefault));
  run.Streams = StandardStreamFiles::Now();
  try {
    run.CurrentDir = GetCurrentDir();
    run.FullFileOut = ExpandFileName(run.Cmd.FileOut);
  } catch (const Error&) {
    run.CurrentDir.clear();
    run.FullFileOut.clear();
  }
  return run;
}

ConvertOptions RunSettings::ConvertOptionsFor(CodeKind codeIn, bool html) const {
  ConvertOptions options = Cmd.Convert;
  options.CodeIn = codeIn;
  options.FixHtmlCharset = html;
  options.AddBOMtoUTF8 = AddBOMtoUTF8;
  options.DataDir = ProgramDir;
  options.Threads = Threads;
  return options;
}

}  // namespace wenkit
