#pragma once
// The front end's keys of Wenkit.ini (section "Data"): read once per run into
// RunOptions and the two mask texts, then completed with the default of every
// missing key so the file shows every setting after the first full run.
#include <string>

#include "encoding/constant.h"
#include "platform/IniFile.h"

namespace wenkit {

inline constexpr const char* kSettingsFileName = "Wenkit.ini";
inline constexpr const char* kSettingsSection = "Data";
inline constexpr const char* kIgnoreDefault =
    "*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,*.hlp,*.chm,*.pdf,"
    "*.au,*.mid,*.wav,*.mp3,*.class,*.swf";
inline constexpr const char* kHtmlTypeDefault =
    "*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js";

// The reads take the file as the run read it, once.
// Sets RunOptions.FixHtmlCharset, and RunOptions.AddBOMtoUTF8 when codeOut is
// UTF8 (otherwise it keeps its value); returns the Ignore text.
std::string ReadFrontEndSettings(const IniSnapshot& read, CodeKind codeOut);
// The HtmlType text.
std::string ReadHtmlTypeSetting(const IniSnapshot& read);
// Writes to the file the default of each key missing from what was read, in
// the order FixHtmlCharset, AddBOMtoUTF8, Ignore, HtmlType; an existing key
// keeps its value, even an empty one. Writes nothing when all four exist.
void CompleteSettings(const IniSnapshot& read, IniFile& file);

}  // namespace wenkit
