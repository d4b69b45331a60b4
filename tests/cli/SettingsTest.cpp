/*
 * Puts a settings file in a temporary directory and checks what a run reads from it and what is
 * written back. An IniSnapshot of the file feeds both Read and CompleteSettings, so a test that
 * needs content writes it before taking the snapshot. Reading leaves the file alone;
 * CompleteSettings adds the keys that the snapshot lacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/RunSettings.h"
#include "cli/Settings.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace wenkit {
namespace {

using test::ReadFile;
using test::WriteFile;

// A run's settings as a run to codeOut reads them from the file.
RunSettings Read(const IniSnapshot& ini, CodeKind codeOut) {
  CommandLine cmd;
  // The output code has to be set before Make, because whether AddBOMtoUTF8 is read at all depends
  // on it.
  cmd.Convert.CodeOut = codeOut;
  return RunSettings::Make(cmd, "/prog/", 1, Messages(), ini);
}

class SettingsTest : public ::testing::Test {
 protected:
  std::string IniPath() const { return dir_ / kSettingsFileName; }
  // gtest builds a new fixture for each test, so no test sees a settings file that another one
  // wrote.
  test::TempDir dir_;
};

TEST_F(SettingsTest, FreshFileGetsTheFourDefaultsInOrder) {
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  const RunSettings run = Read(ini, UTF8);
  EXPECT_EQ(run.Ignore.Items(), MaskList(kIgnoreDefault).Items());
  EXPECT_TRUE(run.FixHtmlCharset);
  EXPECT_TRUE(run.AddBOMtoUTF8);
  EXPECT_EQ(run.HtmlType.Items(), MaskList(kHtmlTypeDefault).Items());
  EXPECT_FALSE(FileExists(IniPath())) << "reading alone writes nothing";
  CompleteSettings(ini, file);
  EXPECT_EQ(test::TextLines(ReadFile(IniPath())),
            (std::vector<std::string>{
                "[Data]", "FixHtmlCharset=1", "AddBOMtoUTF8=1",
                "Ignore=*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,"
                "*.hlp,*.chm,*.pdf,*.au,*.mid,*.wav,*.mp3,*.class,*.swf,"
                "*.png,*.jpeg,*.webp,*.tif,*.gz,*.tgz,*.bz2,*.xz,*.zst,*.7z,*.tar,*.docx,*.pptx,*."
                "odt,*.ods,*.odp,*.epub,*.apk,*.mp4,*.mkv,*.webm,*.ogg,*.flac,*.ttf,*.otf,*.woff,*."
                "sqlite,*.pyc,*.wasm",
                "HtmlType=*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js"}));
}

TEST_F(SettingsTest, FlagValues) {
  struct Case {
    const char* value;
    bool on;
  };
  // Zero turns a flag off, also when written as $0 or with blanks around it. Other numbers turn it
  // on, not just 1: 0x10 and -1 do. Text that is no number, and an empty value, give on, as a
  // missing key does.
  const Case cases[] = {{"0", false}, {"1", true},   {"0x10", true}, {"$0", false},
                        {"-1", true}, {"yes", true}, {"", true},     {" 0 ", false}};
  for (const Case& c : cases) {
    WriteFile(IniPath(), std::string("[Data]\nFixHtmlCharset=") + c.value +
                             "\nAddBOMtoUTF8=" + c.value + "\n");
    const IniSnapshot ini(IniPath());
    // UTF8 output is needed here: with another output code AddBOMtoUTF8 would be false whatever
    // the value.
    const RunSettings run = Read(ini, UTF8);
    EXPECT_EQ(run.FixHtmlCharset, c.on) << "'" << c.value << "'";
    EXPECT_EQ(run.AddBOMtoUTF8, c.on) << "'" << c.value << "'";
  }
}

TEST_F(SettingsTest, ByteOrderMarkFlagIsReadOnlyForUtf8Output) {
  WriteFile(IniPath(), "[Data]\nAddBOMtoUTF8=1\n");
  const IniSnapshot ini(IniPath());
  for (CodeKind out : {ULE, UBE, GBK, BIG5}) EXPECT_FALSE(Read(ini, out).AddBOMtoUTF8) << out;
  EXPECT_TRUE(Read(ini, UTF8).AddBOMtoUTF8);
}

TEST_F(SettingsTest, KeysInOtherCaseAndEmptyValuesAreKeptAsTheyAre) {
  const std::string text =
      "; mine\r\n[data]\r\nfixhtmlcharset=0\r\nADDBOMTOUTF8=1\r\nignore=\r\nhtmltype=*.txt\r\n";
  WriteFile(IniPath(), text);
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  const RunSettings run = Read(ini, GBK);
  // An ignore key with nothing after the = counts as present: it gives an empty list, not the
  // default masks.
  EXPECT_TRUE(run.Ignore.Items().empty());
  EXPECT_FALSE(run.FixHtmlCharset);
  EXPECT_EQ(run.HtmlType.Items(), std::vector<std::string>{"*.txt"});
  CompleteSettings(ini, file);
  EXPECT_EQ(ReadFile(IniPath()), text) << "nothing missing, nothing written";
}

TEST_F(SettingsTest, CompletionAddsOnlyTheMissingKeys) {
  WriteFile(IniPath(), "[Data]\nIgnore=*.a\nAgegbfix=5\n");
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  CompleteSettings(ini, file);
  const std::vector<std::string> lines = test::TextLines(ReadFile(IniPath()));
  // Three lines were there and three of the four keys were missing. The check is an ASSERT because
  // the indexing below would run past a shorter vector.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[Data]");
  EXPECT_EQ(lines[1], "Ignore=*.a");
  EXPECT_EQ(lines[2], "Agegbfix=5");
  EXPECT_EQ(lines[3], "FixHtmlCharset=1");
  EXPECT_EQ(lines[4], "AddBOMtoUTF8=1");
  EXPECT_EQ(lines[5], std::string("HtmlType=") + kHtmlTypeDefault);
}

}  // namespace
}  // namespace wenkit
