/*
 * Looks for each key in the snapshot but writes to the separate IniFile, so the snapshot, and the
 * settings built from it, stay as the run read them.
 */
#include "cli/Settings.h"

namespace wenkit {

void CompleteSettings(const IniSnapshot& read, IniFile& ini) {
  if (!read.ValueExists(kSettingsSection, "FixHtmlCharset")) {
    ini.WriteBool(kSettingsSection, "FixHtmlCharset", true);
  }
  if (!read.ValueExists(kSettingsSection, "AddBOMtoUTF8")) {
    ini.WriteBool(kSettingsSection, "AddBOMtoUTF8", true);
  }
  if (!read.ValueExists(kSettingsSection, "Ignore")) {
    ini.WriteString(kSettingsSection, "Ignore", kIgnoreDefault);
  }
  if (!read.ValueExists(kSettingsSection, "HtmlType")) {
    ini.WriteString(kSettingsSection, "HtmlType", kHtmlTypeDefault);
  }
}

}  // namespace wenkit
