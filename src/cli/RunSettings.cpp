/*
 * Turns the parsed command line and one snapshot of Wenkit.ini into the value a run goes by, then
 * derives each file's conversion from it. Make fills the RunSettings once; ConvertOptionsFor is
 * const and starts from a copy of the command's options, so one file's code and HTML flag do not
 * carry over to the next.
 */
#include "cli/RunSettings.h"

#include <string_view>
#include <utility>

#include "cli/Settings.h"
#include "platform/AsciiCase.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {
namespace {

// A flag of Wenkit.ini: true/false, yes/no and on/off in any case, else an
// integer (nonzero on), else the default.
bool ReadFlag(const IniSnapshot& ini, const char* key, bool def) {
  // The empty default lets a missing key match no word and fall through to ReadBool, which is
  // given def.
  const std::string value = ini.ReadString(kSettingsSection, key, "");
  static constexpr std::pair<std::string_view, bool> kWords[] = {
      {"true", true}, {"yes", true}, {"on", true}, {"false", false}, {"no", false}, {"off", false}};
  for (const auto& [word, on] : kWords) {
    if (SameIgnoringAsciiCase(value, word)) return on;
  }
  return ini.ReadBool(kSettingsSection, key, def);
}

}  // namespace

RunSettings RunSettings::Make(CommandLine cmd, std::string programDir, unsigned threads,
                              Messages messages, const IniSnapshot& ini, std::string userDir) {
  RunSettings run;
  run.Cmd = std::move(cmd);
  run.ProgramDir = std::move(programDir);
  run.Threads = threads;
  run.Say = messages;
  run.FixHtmlCharset = ReadFlag(ini, "FixHtmlCharset", true);
  // Tests run.Cmd because cmd has already been moved from; the key is read last, once the output
  // is known to be UTF-8 without NoMark.
  run.AddBOMtoUTF8 =
      run.Cmd.Convert.CodeOut == UTF8 && !run.Cmd.NoMark && ReadFlag(ini, "AddBOMtoUTF8", true);
  run.Ignore = MaskList(ini.ReadString(kSettingsSection, "Ignore", kIgnoreDefault));
  run.HtmlType = MaskList(ini.ReadString(kSettingsSection, "HtmlType", kHtmlTypeDefault));
  run.Streams = StandardStreamFiles::Now();
  // A failure in either call empties both names: a CurrentDir already read is dropped when
  // ExpandFileName throws.
  try {
    run.CurrentDir = GetCurrentDir();
    run.FullFileOut = ExpandFileName(run.Cmd.FileOut);
  } catch (const Error&) {
    run.CurrentDir.clear();
    run.FullFileOut.clear();
  }
  run.TypefaceInUnicode = ini.ReadBool(kSettingsSection, "TypefaceInUnicode", true);
  run.UserDir = std::move(userDir);
  return run;
}

ConvertOptions RunSettings::ConvertOptionsFor(CodeKind codeIn, bool html) const {
  ConvertOptions options = Cmd.Convert;
  options.CodeIn = codeIn;
  options.FixHtmlCharset = html;
  options.AddBOMtoUTF8 = AddBOMtoUTF8;
  options.DataDir = ProgramDir;
  options.Threads = Threads;
  options.TypefaceInUnicode = TypefaceInUnicode;
  // With UserDir "/x/wenkit/" the traditional face gets "/x/wenkit/traditional.txt"; the default
  // face keeps what Cmd.Convert held.
  if (!UserDir.empty() && (options.Face == Traditional || options.Face == Simplified)) {
    options.UserPhraseFile = UserDir + (options.Face == Traditional ? "traditional.txt" : "simplified.txt");
  }
  return options;
}

}  // namespace wenkit
