#pragma once
// The front end's keys of Wenkit.ini (section "Data"): read once per run into
// its RunSettings, then completed with the default of every missing key so
// the file shows every setting after the first full run.
#include <string>

#include "platform/IniFile.h"

namespace wenkit {

inline constexpr const char* kSettingsFileName = "Wenkit.ini";
inline constexpr const char* kSettingsSection = "Data";
inline constexpr const char* kIgnoreDefault =
    "*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,*.hlp,*.chm,*.pdf,"
    "*.au,*.mid,*.wav,*.mp3,*.class,*.swf,*.png,*.jpeg,*.webp,*.tif,*.gz,*.tgz,*.bz2,*.xz,*.zst,"
    "*.7z,*.tar,*.docx,*.pptx,*.odt,*.ods,*.odp,*.epub,*.apk,*.mp4,*.mkv,*.webm,*.ogg,*.flac,"
    "*.ttf,*.otf,*.woff,*.sqlite,*.pyc,*.wasm";
inline constexpr const char* kHtmlTypeDefault =
    "*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js";

// Writes to the file the default of each key missing from what was read, in
// the order FixHtmlCharset, AddBOMtoUTF8, Ignore, HtmlType; an existing key
// keeps its value, even an empty one. Writes nothing when all four exist.
void CompleteSettings(const IniSnapshot& read, IniFile& file);

}  // namespace wenkit
