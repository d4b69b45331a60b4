// The user's own phrases ($XDG_CONFIG_HOME/wenkit/traditional.txt and
// simplified.txt), the lines a user added to the data files beside the
// program, and the setting that sends Unicode output the code pages' way,
// as a user meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

std::string ToUtf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

class UserPhrasesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(config_ + "/wenkit");
    WriteFile(config_ + "/wenkit/traditional.txt",
              "# my words\n"
              "软件 軟體\n"         // a word of my own
              "张三丰 张三丰\n"     // a name kept as it is
              "\"黄 钟\",\"黄 鐘\"\n");  // quoted fields, a comma between them
    WriteFile(config_ + "/wenkit/simplified.txt", "\xEF\xBB\xBF後宮 後宮\n");
  }

  RunResult Convert(const std::vector<std::string>& options, const std::string& input) {
    WriteFile(box_ / "in.txt", input);
    std::vector<std::string> args = options;
    args.push_back("in.txt");
    args.push_back("out.txt");
    RunSettings settings;
    settings.environment = {"XDG_CONFIG_HOME=" + config_};
    return box_.Run(args, settings);
  }

  Sandbox box_;
  TempDir configDir_;
  std::string config_ = configDir_.Path();
};

TEST_F(UserPhrasesE2E, StandAboveTheShippedPhrasesOnEveryPath) {
  struct Case {
    std::vector<std::string> options;
    std::string input;  // in the input's code
    std::string expected;
    int outCodePage;  // 0: UTF-8 output
  };
  const Case cases[] = {
      {{"/i:UTF8", "/o:UTF8", "/f:T"}, "软件 张三丰 头发 黄 钟", "軟體 张三丰 頭髮 黄 鐘", 0},
      {{"/i:GBK", "/o:BIG5", "/f:T"}, Utf16ToCodePage(u"软件 头发", kGbkCodePage),
       "軟體 頭髮", kBig5CodePage},
      {{"/i:UTF8", "/o:UTF8", "/f:S"}, "後宮 後面", "後宮 后面", 0},
      {{"/i:BIG5", "/o:GBK", "/f:S"}, Utf16ToCodePage(u"後宮 後面", kBig5CodePage), "後宮 后面",
       kGbkCodePage},
  };
  for (const Case& c : cases) {
    const RunResult r = Convert(c.options, c.input);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string out = ReadFile(box_ / "out.txt");
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
    if (c.outCodePage != 0) {
      out = ToUtf8(CodePageToUtf16(out, c.outCodePage));
    }
    EXPECT_EQ(out, c.expected) << c.options[2] << " " << c.options[1];
  }
}

TEST_F(UserPhrasesE2E, NoneWithoutTheFilesOrWithTheDefaultFace) {
  std::filesystem::remove_all(config_ + "/wenkit");
  RunResult r = Convert({"/i:UTF8", "/o:UTF8", "/f:T"}, "软件");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(box_ / "out.txt"), "\xEF\xBB\xBF軟件");
}

TEST_F(UserPhrasesE2E, LinesAddedToADataFileTakeEffectInUnicodeOutput) {
  // A Big5 line of b5fix.dat, made for the text after the character table.
  std::string data = ReadFile(box_.ProgramDir() + "b5fix.dat");
  data += Utf16ToCodePage(u"電腦 計算機", kBig5CodePage) + "\r\n";
  WriteFile(box_.ProgramDir() + "b5fix.dat", data);
  std::filesystem::remove_all(config_ + "/wenkit");
  const RunResult r = Convert({"/i:UTF8", "/o:UTF8", "/f:T"}, "电脑 黄锺");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(box_ / "out.txt"), "\xEF\xBB\xBF計算機 黃鍾");
}

TEST_F(UserPhrasesE2E, TheSettingSendsUnicodeOutputTheCodePagesWay) {
  std::filesystem::remove_all(config_ + "/wenkit");
  for (const auto& [setting, expected] :
       {std::pair<std::string, std::string>{"", "黃鍾 紅額穗鶥"},
        {"TypefaceInUnicode=1\n", "黃鍾 紅額穗鶥"},
        {"TypefaceInUnicode=0\n", "黃鐘 紅額穗鹛"}}) {
    WriteFile(box_.ProgramDir() + "Wenkit.ini", "[Data]\n" + setting);
    const RunResult r = Convert({"/i:UTF8", "/o:UTF8", "/f:T"}, "黄锺 红额穗鹛");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(box_ / "out.txt"), "\xEF\xBB\xBF" + expected) << setting;
  }
}

}  // namespace
}  // namespace wenkit::test
