#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/RunOptions.h"
#include "cli/Settings.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace wenkit {
namespace {

using test::ReadFile;
using test::WriteFile;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { RunOptions = {}; }
  void TearDown() override { RunOptions = {}; }
  std::string IniPath() const { return dir_ / kSettingsFileName; }
  test::TempDir dir_;
};

TEST_F(SettingsTest, FreshFileGetsTheFourDefaultsInOrder) {
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  EXPECT_EQ(ReadFrontEndSettings(ini, UTF8), kIgnoreDefault);
  EXPECT_TRUE(RunOptions.FixHtmlCharset);
  EXPECT_TRUE(RunOptions.AddBOMtoUTF8);
  EXPECT_EQ(ReadHtmlTypeSetting(ini), kHtmlTypeDefault);
  EXPECT_FALSE(FileExists(IniPath())) << "reading alone writes nothing";
  CompleteSettings(ini, file);
  EXPECT_EQ(test::TextLines(ReadFile(IniPath())),
            (std::vector<std::string>{
                "[Data]", "FixHtmlCharset=1", "AddBOMtoUTF8=1",
                "Ignore=*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,"
                "*.hlp,*.chm,*.pdf,*.au,*.mid,*.wav,*.mp3,*.class,*.swf",
                "HtmlType=*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js"}));
}

TEST_F(SettingsTest, FlagValues) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"0", false}, {"1", true},   {"0x10", true}, {"$0", false},
                        {"-1", true}, {"yes", true}, {"", true},     {" 0 ", false}};
  for (const Case& c : cases) {
    WriteFile(IniPath(), std::string("[Data]\nFixHtmlCharset=") + c.value +
                             "\nAddBOMtoUTF8=" + c.value + "\n");
    const IniSnapshot ini(IniPath());
    ReadFrontEndSettings(ini, UTF8);
    EXPECT_EQ(RunOptions.FixHtmlCharset, c.on) << "'" << c.value << "'";
    EXPECT_EQ(RunOptions.AddBOMtoUTF8, c.on) << "'" << c.value << "'";
  }
}

TEST_F(SettingsTest, ByteOrderMarkFlagIsReadOnlyForUtf8Output) {
  WriteFile(IniPath(), "[Data]\nAddBOMtoUTF8=0\n");
  const IniSnapshot ini(IniPath());
  for (CodeKind out : {ULE, UBE, GBK, BIG5}) {
    RunOptions.AddBOMtoUTF8 = true;  // whatever it was stays
    ReadFrontEndSettings(ini, out);
    EXPECT_TRUE(RunOptions.AddBOMtoUTF8) << out;
  }
  ReadFrontEndSettings(ini, UTF8);
  EXPECT_FALSE(RunOptions.AddBOMtoUTF8);
}

TEST_F(SettingsTest, KeysInOtherCaseAndEmptyValuesAreKeptAsTheyAre) {
  const std::string text =
      "; mine\r\n[data]\r\nfixhtmlcharset=0\r\nADDBOMTOUTF8=1\r\nignore=\r\nhtmltype=*.txt\r\n";
  WriteFile(IniPath(), text);
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  EXPECT_EQ(ReadFrontEndSettings(ini, GBK), "");
  EXPECT_FALSE(RunOptions.FixHtmlCharset);
  EXPECT_EQ(ReadHtmlTypeSetting(ini), "*.txt");
  CompleteSettings(ini, file);
  EXPECT_EQ(ReadFile(IniPath()), text) << "nothing missing, nothing written";
}

TEST_F(SettingsTest, CompletionAddsOnlyTheMissingKeys) {
  WriteFile(IniPath(), "[Data]\nIgnore=*.a\nAgegbfix=5\n");
  const IniSnapshot ini(IniPath());
  IniFile file(IniPath());
  CompleteSettings(ini, file);
  const std::vector<std::string> lines = test::TextLines(ReadFile(IniPath()));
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
