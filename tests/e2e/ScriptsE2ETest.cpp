// What a script leans on: standard input by default, detection shown, a
// batch to one stream in name order, the mark turned off for one run, and
// the settings' flags read as words.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

// The UTF-8 byte-order mark. Expected output begins with it wherever a run asks for /o:UTF8
// without /nb and no setting turns it off.
const std::string kMark = "\xEF\xBB\xBF";

// The macro must expand to a string literal, since it is joined to "/samples/" at compile time;
// samples thus come from the source tree, not the sandbox.
std::string Sample(const std::string& name) {
  return ReadFile(std::string(WENKIT_SOURCE_DIR "/samples/") + name);
}

TEST(ScriptsE2E, NoInputNameReadsStandardInputAndWritesStandardOutput) {
  Sandbox box;
  WriteFile(box / "f", kGbkText);
  RunSettings fromFile;
  fromFile.stdinFile = box / "f";
  const RunResult r = box.Run({"/o:UTF8"}, fromFile);
  EXPECT_EQ(r.out, kMark + kUtf8Text);
  // Progress goes to standard error, so that standard output holds the converted text alone; "-"
  // stands for both ends.
  EXPECT_EQ(r.err, "- >> -\n**** DONE! ****\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box / "f"), kGbkText);
  // The redirected input lies in the work folder itself, so "f" is the one name expected; a file
  // created as "-" would show up here.
  EXPECT_EQ(DirectoryNames(box.WorkDir()), std::set<std::string>{"f"});
}

TEST(ScriptsE2E, DetectOnlyTellsEachFilesCodeAndHowAndWritesNothing) {
  Sandbox box;
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  };
  // The UTF-16 cases give their length because a plain literal would end at its first zero byte:
  // "hello world\r\n" is 13 characters, hence 26 bytes.
  const std::vector<Case> cases = {
      {"gbk.txt", Sample("page-gbk.htm"), "gbk.txt: GBK (statistics)"},
      {"big5.txt", Sample("story-big5.txt"), "big5.txt: BIG5 (statistics)"},
      {"utf8.txt", Sample("poem-utf8.txt"), "utf8.txt: UTF8 (UTF-8)"},
      {"marked.txt", kMark + kUtf8Text, "marked.txt: UTF8 (mark)"},
      {"ule.txt", std::string("\xFF\xFE\x2D\x4E", 4), "ule.txt: ULE (mark)"},
      {"u16.txt", std::string("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0\r\0\n\0", 26),
       "u16.txt: ULE (UTF-16 without mark)"},
      {"ube.txt", std::string("\0h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0\r\0\n", 26),
       "ube.txt: UBE (UTF-16 without mark)"},
      {"ascii.txt", "plain ascii\n", "ascii.txt: GBK (nothing to tell, read as GBK)"},
  };
  std::string all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(box / c.name, c.bytes);
    const RunResult r = box.Run({"/d", c.name});
    EXPECT_EQ(r.out, std::string(c.line) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  // A pattern: every match, in name order; standard input by its name.
  const RunResult batch = box.Run({"/d", "/q", "*.txt"});
  // The order differs from that of the table, where gbk.txt is written before big5.txt, so
  // creation order would fail. The lines appear even under /q.
  EXPECT_EQ(batch.out,
            "ascii.txt: GBK (nothing to tell, read as GBK)\nbig5.txt: BIG5 (statistics)\n"
            "gbk.txt: GBK (statistics)\nmarked.txt: UTF8 (mark)\nu16.txt: ULE (UTF-16 without "
            "mark)\nube.txt: UBE (UTF-16 without mark)\nule.txt: ULE (mark)\nutf8.txt: UTF8 "
            "(UTF-8)\n");
  RunSettings fromFile;
  fromFile.stdinFile = box / "big5.txt";
  EXPECT_EQ(box.Run({"/d"}, fromFile).out, "-: BIG5 (statistics)\n");
  const RunResult missing = box.Run({"/d", "none.txt"});
  EXPECT_EQ(missing.err, "none.txt --- not found.\n");
  EXPECT_EQ(missing.exitCode, 1);
  // Nothing converted, nothing written, not even the settings.
  for (const Case& c : cases) EXPECT_EQ(ReadFile(box / c.name), c.bytes) << c.name;
  // Each case made exactly one file, so one extra output would raise the count.
  EXPECT_EQ(DirectoryNames(box.WorkDir()).size(), cases.size());
  EXPECT_FALSE(fs::exists(box.ProgramDir() + "Wenkit.ini"));
}

TEST(ScriptsE2E, ABatchToStandardOutputComesInNameOrderOnAnyThreadCount) {
  Sandbox box;
  // Made out of order, so that the folder's own order is unlikely to be the names'.
  for (const char* chapter : {"04", "07", "06", "01", "10", "02"}) {
    // Each file's text carries its own number, so the joined output shows the order in which the
    // files were written.
    WriteFile(box / ("ch" + std::string(chapter) + ".txt"),
              std::string("chapter ") + chapter + "\n");
  }
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    RunSettings settings;
    settings.environment = {std::string("WENKIT_THREADS=") + threads};
    // Without /nb a mark would be expected in the output, which the comparison below does not
    // allow for.
    const RunResult r = box.Run({"/i:GBK", "/o:UTF8", "/nb", "ch*.txt", "-"}, settings);
    EXPECT_EQ(r.out, "chapter 01\nchapter 02\nchapter 04\nchapter 06\nchapter 07\nchapter 10\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.starts_with("ch01.txt >> -\nch02.txt >> -\nch04.txt >> -\n")) << r.err;
  }
}

TEST(ScriptsE2E, NoMarkForOneRunAndFlagsReadAsWords) {
  Sandbox box;
  WriteFile(box / "a.txt", kGbkText);
  // This pair differs only in /nb, and runs before the test writes any Wenkit.ini, so the second
  // run shows that the mark is on by default.
  EXPECT_EQ(box.Run({"/q", "/i:GBK", "/o:UTF8", "/nb", "a.txt", "-"}).out, kUtf8Text);
  EXPECT_EQ(box.Run({"/q", "/i:GBK", "/o:UTF8", "a.txt", "-"}).out, kMark + kUtf8Text);
  struct Case {
    const char* value;
    bool mark;
  };
  // The words count in any mix of case, and a value that is no known word, such as "maybe", leaves
  // the mark on.
  const Case cases[] = {{"false", false}, {"OFF", false}, {"No", false}, {"0", false},
                        {"true", true},   {"on", true},   {"YES", true}, {"1", true},
                        {"maybe", true},  {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Rewritten on each pass, before the two runs that read it, so no value carries over from the
    // case before.
    WriteFile(box.ProgramDir() + "Wenkit.ini",
              std::string("[Data]\nAddBOMtoUTF8=") + c.value + "\n");
    const RunResult r = box.Run({"/q", "/i:GBK", "/o:UTF8", "a.txt", "-"});
    EXPECT_EQ(r.out, (c.mark ? kMark : "") + kUtf8Text);
    // /nb wins over the file.
    EXPECT_EQ(box.Run({"/q", "/nb", "/i:GBK", "/o:UTF8", "a.txt", "-"}).out, kUtf8Text);
  }
}

}  // namespace
}  // namespace wenkit::test
