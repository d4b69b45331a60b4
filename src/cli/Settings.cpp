#include "cli/Settings.h"

#include "cli/RunOptions.h"

namespace wenkit {

std::string ReadFrontEndSettings(const IniFile& ini, CodeKind codeOut) {
  RunOptions.FixHtmlCharset = ini.ReadBool(kSettingsSection, "FixHtmlCharset", true);
  if (codeOut == UTF8)
    RunOptions.AddBOMtoUTF8 = ini.ReadBool(kSettingsSection, "AddBOMtoUTF8", true);
  return ini.ReadString(kSettingsSection, "Ignore", kIgnoreDefault);
}

std::string ReadHtmlTypeSetting(const IniFile& ini) {
  return ini.ReadString(kSettingsSection, "HtmlType", kHtmlTypeDefault);
}

void CompleteSettings(IniFile& ini) {
  if (!ini.ValueExists(kSettingsSection, "FixHtmlCharset")) {
    ini.WriteBool(kSettingsSection, "FixHtmlCharset", true);
  }
  if (!ini.ValueExists(kSettingsSection, "AddBOMtoUTF8")) {
    ini.WriteBool(kSettingsSection, "AddBOMtoUTF8", true);
  }
  if (!ini.ValueExists(kSettingsSection, "Ignore")) {
    ini.WriteString(kSettingsSection, "Ignore", kIgnoreDefault);
  }
  if (!ini.ValueExists(kSettingsSection, "HtmlType")) {
    ini.WriteString(kSettingsSection, "HtmlType", kHtmlTypeDefault);
  }
}

}  // namespace wenkit
