#include "cli/Settings.h"

#include "cli/RunOptions.h"

namespace wenkit {

std::string ReadFrontEndSettings(const IniSnapshot& ini, CodeKind codeOut) {
  RunOptions.FixHtmlCharset = ini.ReadBool(kSettingsSection, "FixHtmlCharset", true);
  if (codeOut == UTF8)
    RunOptions.AddBOMtoUTF8 = ini.ReadBool(kSettingsSection, "AddBOMtoUTF8", true);
  return ini.ReadString(kSettingsSection, "Ignore", kIgnoreDefault);
}

std::string ReadHtmlTypeSetting(const IniSnapshot& ini) {
  return ini.ReadString(kSettingsSection, "HtmlType", kHtmlTypeDefault);
}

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
