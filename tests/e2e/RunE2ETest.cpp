// Single-file runs as a user meets them: messages, files written and left
// alone, backups, settings, exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

const char kDone[] = "**** DONE! ****\n";

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

class RunE2E : public ::testing::Test {
 protected:
  std::string Ini() const { return box_.ProgramDir() + "Wenkit.ini"; }
  // A run whose standard error shows err.
  RunResult Run(const std::vector<std::string>& args, const RunSettings& settings = {},
                const std::string& err = "") {
    RunResult r = box_.Run(args, settings);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.signal, 0);
    return r;
  }
  Sandbox box_;
};

TEST_F(RunE2E, InPlaceConversionReportsAndFinishes) {
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult r = Run({"/o:UTF8", "a.txt"});
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.txt"}));
}

TEST_F(RunE2E, NulCharactersAreTheByte00InUtf8) {
  // Every way into UTF-8 writes U+0000 as 00; the three-byte form that files
  // written before may hold, and the two-byte one, still read as U+0000.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string in;
    std::string out;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"GBK in one pass",
       {"/i:GBK", "/o:UTF8"},
       kGbkText + nul + nul + "a" + nul + kGbkText,
       kUtf8Bom + kUtf8Text + nul + nul + "a" + nul + kUtf8Text},
      {"a long run from Big5",
       {"/i:BIG5", "/o:UTF8"},
       std::string(300, '\0'),
       kUtf8Bom + std::string(300, '\0')},
      {"UTF-16",
       {"/i:ULE", "/o:UTF8"},
       std::string("\x2D\x4E\0\0\x87\x65\0\0", 8),
       kUtf8Bom + "\xE4\xB8\xAD" + nul + "\xE6\x96\x87" + nul},
      {"old forms read back",
       {"/i:UTF8", "/o:ULE"},
       "a\xE0\x80\x80"
       "b\xC0\x80",
       std::string("\xFF\xFE"
                   "a\0\0\0b\0\0\0",
                   10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(box_ / "a.txt", c.in);
    std::vector<std::string> args = c.args;
    args.push_back("a.txt");
    ASSERT_EQ(Run(args).exitCode, 0);
    EXPECT_EQ(ReadFile(box_ / "a.txt"), c.out);
  }
}

TEST_F(RunE2E, QuotedNamesAndFilesOutsideTheCurrentDirectory) {
  fs::create_directory(box_ / "sub");
  WriteFile(box_ / "sub/a.txt", kGbkText);
  const std::string full = box_ / "sub/a.txt";
  RunResult r = Run({"/i:GBK", "/o:BIG5", "/f:D", "\"sub/a.txt\"", "\"b.txt"});
  EXPECT_EQ(r.out, full + " >> b.txt\n" + kDone);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kBig5Text);
  EXPECT_EQ(ReadFile(full), kGbkText);
}

TEST_F(RunE2E, RefusalsOfTheInputName) {
  fs::create_directory(box_ / "dir.txt");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Windows's reserved characters name files like any other.
  const std::vector<Case> cases = {
      {{"/o:UTF8", "missing.txt"}, "missing.txt --- not found.\n"},
      {{"/o:UTF8", "dir.txt"}, "dir.txt --- ignored (is Directory)\n"},
      {{"/o:UTF8", "a|b.txt"}, "a|b.txt --- not found.\n"},
      {{"/o:UTF8", "[1].txt"}, "[1].txt --- not found.\n"},
      {{"/o:UTF8", "sub/."}, "sub/. --- not found.\n"},
      {{"/o:UTF8", "\"\""}, "Invalid input filename.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = Run(c.args, {}, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 1);
  }
  EXPECT_FALSE(fs::exists(Ini())) << "a refused name leaves the settings alone";
}

TEST_F(RunE2E, HiddenAndNonRegularInputsAreRefused) {
  WriteFile(box_ / ".a.txt", kGbkText);
  ASSERT_EQ(::mkfifo((box_ / "pipe.txt").c_str(), 0600), 0);
  RunResult hidden = Run({"/o:UTF8", ".a.txt"}, {}, ".a.txt --- ignored (is Hidden file)\n");
  EXPECT_EQ(hidden.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / ".a.txt"), kGbkText);
  // Nobody writes to the FIFO: opening it for reading would never return.
  RunResult fifo = Run({"/o:UTF8", "pipe.txt"}, {}, "pipe.txt --- ignored (is System file)\n");
  EXPECT_EQ(fifo.out, "");
  RunResult device =
      Run({"/o:UTF8", "/dev/null", "out.txt"}, {}, "/dev/null --- ignored (is System file)\n");
  EXPECT_EQ(device.exitCode, 1);
  EXPECT_FALSE(fs::exists(box_ / "out.txt"));
}

TEST_F(RunE2E, OutputRefusals) {
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "ro.txt", "old");
  MakeReadOnly(box_ / "ro.txt");
  fs::create_directory(box_ / "dir");
  WriteFile(box_ / "plain", "x");
  ASSERT_EQ(::mkfifo((box_ / "pipe.out").c_str(), 0600), 0);
  struct Case {
    std::string output;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"ro.txt", "ro.txt cannot be replaced (ReadOnly)\n"},
      {"dir", "Invalid output filename\n"},
      {"dir/", "Invalid output filename\n"},
      {"pipe.out", "Invalid output filename\n"},
      {"plain/sub/b.txt", "Fail to create output directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    RunResult r = Run({"/o:UTF8", "a.txt", c.output}, {}, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 1);
  }
  EXPECT_EQ(ReadFile(box_ / "ro.txt"), "old");
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "plain"), "x");
}

TEST_F(RunE2E, OutputDirectoriesAreCreatedOnTheWay) {
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult r = Run({"/o:UTF8", "a.txt", "out/sub/b.txt"});
  EXPECT_EQ(r.out, "a.txt >> " + (box_ / "out/sub/b.txt") + "\n" + kDone);
  EXPECT_EQ(ReadFile(box_ / "out/sub/b.txt"), kUtf8Bom + kUtf8Text);
  // A pattern names a single file's output too.
  RunResult p = Run({"/o:UTF8", "a.txt", "pat/*.utf"});
  EXPECT_EQ(p.out, "a.txt >> " + (box_ / "pat/a.utf") + "\n" + kDone);
  EXPECT_EQ(ReadFile(box_ / "pat/a.utf"), kUtf8Bom + kUtf8Text);
}

TEST_F(RunE2E, BackupOnlyInPlaceAndReadOnlyBackupRefused) {
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult r = Run({"/b", "/o:UTF8", "a.txt"});
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "a.bak"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);

  // A second run replaces the earlier backup.
  WriteFile(box_ / "a.txt", kGbkText + "2");
  Run({"/b", "/o:UTF8", "a.txt"});
  EXPECT_EQ(ReadFile(box_ / "a.bak"), kGbkText + "2");

  // No backup when the output is another file.
  WriteFile(box_ / "c.txt", kGbkText);
  Run({"/b", "/o:UTF8", "c.txt", "d.txt"});
  EXPECT_FALSE(fs::exists(box_ / "c.bak"));

  WriteFile(box_ / "a.txt", kGbkText);
  MakeReadOnly(box_ / "a.bak");
  // Converted, but without the backup asked for: a failure.
  RunResult ro = Run({"/b", "/o:UTF8", "a.txt"}, {}, "Fail to replace a.bak (ReadOnly)\n");
  EXPECT_EQ(ro.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(ro.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "a.bak"), kGbkText + "2");
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);
}

TEST_F(RunE2E, BackupOfAFileNamedLikeItsOwnBackupGetsAFreshName) {
  WriteFile(box_ / "x.bak", kGbkText);
  RunResult r = Run({"/b", "/o:UTF8", "x.bak"});
  EXPECT_EQ(r.out, std::string("x.bak >> x.bak\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "x.bak.bak"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "x.bak"), kUtf8Bom + kUtf8Text);
}

// A regular file whose first read fails (the program's own memory at
// address 0) stands for an input the disk cannot give back.
TEST_F(RunE2E, UnreadableInputEndsTheRunWithTheErrorReport) {
  const std::string full = box_ / "a.txt";
  fs::create_symlink("/proc/self/mem", full);
  // Quiet silences the messages, never the report.
  RunResult r = Run({"/q", "/o:UTF8", "a.txt", "b.txt"}, {},
                    "Error: EReadError: Stream read error (Input/output error)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(box_ / "b.txt"));
}

// Another process's exclusive lock refuses the input; under /q silently.
TEST_F(RunE2E, LockedInputIsRefused) {
  WriteFile(box_ / "a.txt", kGbkText);
  const std::string full = box_ / "a.txt";
  const int fd = ::open(full.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Refusals go to standard error under /q too.
  RunResult r = Run({"/q", "/o:UTF8", "a.txt"}, {},
                    "a.txt --- cannot be read (locked by another process)\n");
  ::close(fd);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(full), kGbkText);
}

TEST_F(RunE2E, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string old(4000, 'a');  // ASCII: read as GBK, written as UTF-16 twice as long
  WriteFile(box_ / "a.txt", old);
  WriteFile(Ini(), "[Data]\nFixHtmlCharset=1\nAddBOMtoUTF8=1\nIgnore=\nHtmlType=\n");
  RunSettings limited;
  limited.fileSizeLimit = 5000;
  RunResult r = Run({"/o:ULE", "a.txt"}, limited,
                    "Error: EWriteError: Stream write error (File too large)\n");
  EXPECT_EQ(r.out, "a.txt >> a.txt\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), old);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.txt"}));

  // The backup is written the same way.
  WriteFile(box_ / "big.txt", std::string(6000, 'b'));
  WriteFile(box_ / "big.bak", "earlier backup");
  RunResult b = Run({"/b", "/o:ULE", "big.txt"}, limited,
                    "Error: EWriteError: Stream write error (File too large)\n");
  EXPECT_EQ(b.out, "big.txt >> big.txt\n");
  EXPECT_EQ(b.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "big.bak"), "earlier backup");
  EXPECT_EQ(ReadFile(box_ / "big.txt"), std::string(6000, 'b'));
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.txt", "big.txt", "big.bak"}));
}

TEST_F(RunE2E, UnsureDetectionIsReadAsGbk) {
  // 0x80 alone: no mark, not UTF-8, no double-byte sample. In GBK it is the euro sign.
  WriteFile(box_ / "a.txt", "\x80");
  RunResult r = Run({"/o:UTF8", "a.txt"});
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + "\xE2\x82\xAC");
}

TEST_F(RunE2E, IgnoredTypesAndCompoundDocumentsAreNotConvertable) {
  WriteFile(box_ / "A.EXE", kGbkText);
  WriteFile(box_ / "doc.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + kGbkText);
  RunResult exe = Run({"/o:UTF8", "A.EXE"}, {}, "A.EXE --- not convertable!\n");
  EXPECT_EQ(exe.out, "");
  EXPECT_EQ(exe.exitCode, 1);
  RunResult doc = Run({"/o:UTF8", "doc.txt"}, {}, "doc.txt --- not convertable!\n");
  EXPECT_EQ(doc.out, "");
  EXPECT_EQ(ReadFile(box_ / "A.EXE"), kGbkText);
  EXPECT_FALSE(fs::exists(Ini())) << "a refused file leaves the settings alone";
}

TEST_F(RunE2E, FreshSettingsFileIsCompletedWithItsFourKeysInOrder) {
  WriteFile(box_ / "a.txt", kGbkText);
  ASSERT_EQ(Run({"/o:UTF8", "a.txt"}).exitCode, 0);
  EXPECT_EQ(TextLines(ReadFile(Ini())),
            (std::vector<std::string>{
                "[Data]", "FixHtmlCharset=1", "AddBOMtoUTF8=1",
                "Ignore=*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,"
                "*.hlp,*.chm,*.pdf,*.au,*.mid,*.wav,*.mp3,*.class,*.swf,"
                "*.png,*.jpeg,*.webp,*.tif,*.gz,*.tgz,*.bz2,*.xz,*.zst,*.7z,*.tar,*.docx,*.pptx,*."
                "odt,*.ods,*.odp,*.epub,*.apk,*.mp4,*.mkv,*.webm,*.ogg,*.flac,*.ttf,*.otf,*.woff,*."
                "sqlite,*.pyc,*.wasm",
                "HtmlType=*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js"}));
}

TEST_F(RunE2E, SettingsInOtherCaseAndEmptyIgnoreAreRespected) {
  WriteFile(box_ / "a.txt", kGbkText);
  const std::string otherCase = "[data]\nignore=*.TXT\n";
  WriteFile(Ini(), otherCase);
  EXPECT_EQ(Run({"/o:UTF8", "a.txt"}, {}, "a.txt --- not convertable!\n").exitCode, 1);
  EXPECT_EQ(ReadFile(Ini()), otherCase);

  WriteFile(box_ / "a.exe", kGbkText);
  WriteFile(Ini(), "[Data]\nIgnore=\nAddBOMtoUTF8=0\n");
  EXPECT_EQ(Run({"/o:UTF8", "a.exe"}).out, std::string("a.exe >> a.exe\n") + kDone);
  EXPECT_EQ(ReadFile(box_ / "a.exe"), kUtf8Text);
  EXPECT_EQ(
      TextLines(ReadFile(Ini())),
      (std::vector<std::string>{"[Data]", "Ignore=", "AddBOMtoUTF8=0", "FixHtmlCharset=1",
                                "HtmlType=*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js"}));
}

TEST_F(RunE2E, SettingsFileStartingWithAUtf8MarkKeepsItsSection) {
  // As many editors save it: the mark, then the section with a setting.
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(Ini(), "\xEF\xBB\xBF[Data]\r\nAddBOMtoUTF8=0\r\n");
  ASSERT_EQ(Run({"/o:UTF8", "a.txt"}).exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Text);
  EXPECT_EQ(ReadFile(Ini()),
            "\xEF\xBB\xBF[Data]\r\nAddBOMtoUTF8=0\r\nFixHtmlCharset=1\r\n"
            "Ignore=*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,"
            "*.hlp,*.chm,*.pdf,*.au,*.mid,*.wav,*.mp3,*.class,*.swf,"
            "*.png,*.jpeg,*.webp,*.tif,*.gz,*.tgz,*.bz2,*.xz,*.zst,*.7z,*.tar,*.docx,*.pptx,*.odt,*"
            ".ods,*.odp,*.epub,*.apk,*.mp4,*.mkv,*.webm,*.ogg,*.flac,*.ttf,*.otf,*.woff,*.sqlite,*."
            "pyc,*.wasm\r\n"
            "HtmlType=*.htm*,*.shtm*,*.asp,*.apsx,*.php*,*.pl,*.cgi,*.js\r\n");
}

TEST_F(RunE2E, MalformedMasksEndTheRunWithTheErrorReport) {
  struct Case {
    const char* settings;
    std::vector<std::string> args;
    std::string out;
  };
  // The HTML type test comes right after a single file's report line and
  // right before a batch file's; it runs even with FixHtmlCharset off.
  const std::vector<Case> cases = {
      {"[Data]\nIgnore=*.exe,[abc]\n", {"/o:UTF8", "a.txt"}, ""},
      {"[Data]\nIgnore=*.exe,[abc]\n", {"/o:UTF8", "*.txt"}, ""},
      {"[Data]\nFixHtmlCharset=0\nHtmlType=(ab\n", {"/o:UTF8", "a.txt"}, "a.txt >> a.txt\n"},
      {"[Data]\nFixHtmlCharset=0\nHtmlType=(ab\n", {"/o:UTF8", "*.txt"}, ""},
  };
  WriteFile(box_ / "a.txt", kGbkText);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.args.back());
    WriteFile(Ini(), c.settings);
    RunResult r = Run(c.args, {}, "Error: EMaskError: Error\n");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
  }
}

const char kGbkPage[] =
    "<html><head><META http-equiv=Content-Type content=\"text/html; charset=GB2312\"></head>"
    "<body>gb2312 ";

TEST_F(RunE2E, HtmlMetaCharsetIsRewrittenOnBothPaths) {
  const std::string page = std::string(kGbkPage) + kGbkText + "</body></html>";
  WriteFile(box_ / "direct.htm", page);
  WriteFile(box_ / "general.html", page);
  WriteFile(box_ / "plain.txt", page);
  EXPECT_EQ(Run({"/i:GBK", "/o:BIG5", "/f:D", "direct.htm"}).exitCode, 0);
  EXPECT_EQ(Run({"/i:GBK", "/o:UTF8", "general.html"}).exitCode, 0);
  EXPECT_EQ(Run({"/i:GBK", "/o:UTF8", "plain.txt"}).exitCode, 0);
  const std::string head =
      "<html><head><META http-equiv=Content-Type content=\"text/html; charset=";
  const std::string tail = "\"></head><body>gb2312 ";
  EXPECT_EQ(ReadFile(box_ / "direct.htm"), head + "big5" + tail + kBig5Text + "</body></html>");
  EXPECT_EQ(ReadFile(box_ / "general.html"),
            kUtf8Bom + head + "utf-8" + tail + kUtf8Text + "</body></html>");
  // Not of the HtmlType list: the tag stays.
  EXPECT_EQ(ReadFile(box_ / "plain.txt"),
            kUtf8Bom + head + "GB2312" + tail + kUtf8Text + "</body></html>");

  // FixHtmlCharset off: converted, tag left as it was.
  WriteFile(Ini(), "[Data]\nFixHtmlCharset=0\n");
  WriteFile(box_ / "off.htm", page);
  EXPECT_EQ(Run({"/i:GBK", "/o:UTF8", "off.htm"}).exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "off.htm"),
            kUtf8Bom + head + "GB2312" + tail + kUtf8Text + "</body></html>");
}

}  // namespace
}  // namespace wenkit::test
