// Wildcard batch runs: which files are taken, their messages and outputs,
// and what ends a batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Fixture for the batch tests: the tests set up files in a sandbox, run the program there through
// Run, then compare standard output, the exit code and the bytes left on disk.
class BatchE2E : public ::testing::Test {
 protected:
  // A run whose standard error shows err.
  RunResult Run(const std::vector<std::string>& args, const std::string& err = "") {
    // Standard error is compared in full, so a call that leaves err out also asserts that the
    // program wrote nothing there. The checks are EXPECT, not ASSERT, so the result still reaches
    // the caller when they fail.
    RunResult r = box_.Run(args);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.signal, 0);
    return r;
  }
  // GoogleTest builds a new fixture for each test, so files and backups of one test cannot match
  // the patterns of another.
  Sandbox box_;
};

// A 1x1 PNG, "hello\n" through gzip -n, and a small PDF: binary files that a
// conversion would break.
const std::string kPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x00\x00\x00\x00\x3A\x7E\x9B\x55\x00\x00\x00\x0A\x49\x44\x41\x54\x78\x9C\x63\x60\x00"
    "\x00\x00\x02\x00\x01\x48\xAF\xA4\x71\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
    67);
// The explicit length keeps the NUL bytes; built from the bare literal, the string would end at
// the first one. 10 bytes of header, 8 of data and 8 of trailer make 26.
const std::string kGzip(
    "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xCB\x48\xCD\xC9\xC9\xE7\x02\x00\x20\x30\x3A\x36\x06"
    "\x00\x00\x00",
    26);
const std::string kPdf =
    "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
    "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n";

// Binary files are passed over by their names and, under any name, by their
// first bytes, as an ignored type; the text files around them are converted.
TEST_F(BatchE2E, BinaryFilesAreNeverConvertedWhateverTheirNames) {
  // Both rounds expect the same lines, so emptying the Ignore setting must not let even logo.png
  // through.
  for (const bool emptyIgnoreList : {false, true}) {
    SCOPED_TRACE(emptyIgnoreList ? "Ignore=" : "the default Ignore list");
    // A sandbox of its own for each round: in a shared one the second round would read the first
    // round's UTF-8 output as GBK.
    Sandbox box;
    if (emptyIgnoreList) WriteFile(box.ProgramDir() + "Wenkit.ini", "[Data]\nIgnore=\n");
    WriteFile(box / "a.txt", kGbkText);
    WriteFile(box / "b.htm", kGbkText);
    WriteFile(box / "logo.png", kPng);
    WriteFile(box / "src.gz", kGzip);
    WriteFile(box / "paper.pdf", kPdf);
    WriteFile(box / "logo.txt", kPng);
    WriteFile(box / "src.dat", kGzip);
    WriteFile(box / "paper.htm", kPdf);
    const RunResult r = box.Run({"/i:GBK", "/o:UTF8", "*.*"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = TextLines(r.out);
    // Sorting frees the comparison from the order in which files are taken. It also puts the
    // closing line first, as "*" sorts before the letters.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "**** DONE! ****", "a.txt >> a.txt", "b.htm >> b.htm",
                         "logo.png --- Ignored file-type", "logo.txt --- Ignored file-type",
                         "paper.htm --- Ignored file-type", "paper.pdf --- Ignored file-type",
                         "src.dat --- Ignored file-type", "src.gz --- Ignored file-type"}));
    EXPECT_EQ(ReadFile(box / "a.txt"), kUtf8Bom + kUtf8Text);
    EXPECT_EQ(ReadFile(box / "b.htm"), kUtf8Bom + kUtf8Text);
    for (const char* name : {"logo.png", "logo.txt"}) EXPECT_EQ(ReadFile(box / name), kPng) << name;
    for (const char* name : {"src.gz", "src.dat"}) EXPECT_EQ(ReadFile(box / name), kGzip) << name;
    for (const char* name : {"paper.pdf", "paper.htm"}) {
      EXPECT_EQ(ReadFile(box / name), kPdf) << name;
    }
  }
}

TEST_F(BatchE2E, InPlaceBatchTakesPlainMatchesAndGoesOnAfterRefusals) {
  WriteFile(box_ / "a.txt", kGbkText);
  // Code page 936 has the euro sign at the single byte 0x80, which becomes E2 82 AC in UTF-8.
  WriteFile(box_ / "b.txt", "\x80");  // unsure: read as GBK, detected by itself
  // The mark FF FE, then 2D 4E, which is U+4E2D in little-endian order and E4 B8 AD in UTF-8. No
  // /i is given, so each file's encoding has to be found separately.
  WriteFile(box_ / "c.txt", std::string("\xFF\xFE", 2) + std::string("\x2D\x4E", 2));
  WriteFile(box_ / "ro.txt", kGbkText);
  fs::permissions(box_ / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
  WriteFile(box_ / ".hidden.txt", kGbkText);
  // The FIFO matches *.txt but must not be opened as an input: a plain open for reading waits for
  // a writer, and the run would hang instead of failing. Like the hidden file and the directory,
  // it gets no message at all.
  ASSERT_EQ(::mkfifo((box_ / "pipe.txt").c_str(), 0600), 0);
  fs::create_directory(box_ / "dir.txt");
  // The name matches the pattern, so it is the leading bytes that get this file reported as an
  // ignored type.
  WriteFile(box_ / "doc.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  WriteFile(box_ / "other.dat", kGbkText);

  // The refusal and the count on standard error; what the batch's filters
  // pass over is progress.
  RunResult r = Run({"/o:UTF8", "*.txt"}, "ro.txt cannot be replaced (ReadOnly)\n1 file refused\n");
  // The refused ro.txt alone makes the exit code 1. doc.txt was not converted either, but an
  // ignored file is not counted as refused.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(TextLines(r.out),
            (std::vector<std::string>{"a.txt >> a.txt", "b.txt >> b.txt", "c.txt >> c.txt",
                                      "doc.txt --- Ignored file-type", "**** DONE! ****"}));
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kUtf8Bom + "\xE2\x82\xAC");
  EXPECT_EQ(ReadFile(box_ / "c.txt"), kUtf8Bom + "\xE4\xB8\xAD");
  EXPECT_EQ(ReadFile(box_ / "ro.txt"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / ".hidden.txt"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "other.dat"), kGbkText);
}

TEST_F(BatchE2E, OutputPatternAndAllIntoOneFile) {
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "b.txt", kGbkText + "b");
  // The star in the output takes the input's name without its extension, so a.txt gives out/a.utf.
  // The test does not create out, so the run has to.
  RunResult p = Run({"/o:UTF8", "*.txt", "out/*.utf"});
  EXPECT_EQ(TextLines(p.out),
            (std::vector<std::string>{"a.txt >> " + (box_ / "out/a.utf"),
                                      "b.txt >> " + (box_ / "out/b.utf"), "**** DONE! ****"}));
  EXPECT_EQ(ReadFile(box_ / "out/a.utf"), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(ReadFile(box_ / "out/b.utf"), kUtf8Bom + kUtf8Text + "b");
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);

  // A second output to a name the batch wrote is refused: the first stays.
  RunResult all =
      Run({"/o:UTF8", "?.txt", "all.txt"},
          "b.txt --- refused: all.txt was already written from a.txt\n1 file refused\n");
  // "?" stands for one character, so all.txt cannot become an input of its own batch. The refusal
  // of b.txt does not stop the run: the closing line still follows.
  EXPECT_EQ(all.out, "a.txt >> all.txt\n**** DONE! ****\n");
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "all.txt"), kUtf8Bom + kUtf8Text);
}

TEST_F(BatchE2E, NoMatchAndAPatternInAnotherDirectory) {
  RunResult none = Run({"/o:UTF8", "*.none"}, "No matched file!\n");
  EXPECT_EQ(none.out, "**** DONE! ****\n");
  // Finding nothing is a failure even though no file was refused, so there is no count on standard
  // error.
  EXPECT_EQ(none.exitCode, 1);

  fs::create_directory(box_ / "sub");
  WriteFile(box_ / "sub/a.txt", kGbkText);
  RunResult sub = Run({"/o:UTF8", "sub/*.TXT"});
  const std::string full = box_ / "sub/a.txt";
  EXPECT_EQ(sub.out, full + " >> " + full + "\n**** DONE! ****\n");
}

TEST_F(BatchE2E, OutputThatIsADirectoryStopsTheBatch) {
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "b.txt", kGbkText);
  fs::create_directory(box_ / "out");
  RunResult r = Run({"/o:UTF8", "*.txt", "out"}, "Invalid output filename\n1 file refused\n");
  // There is no progress and no closing line, and one refusal is counted for two inputs: the batch
  // ends at the first file instead of trying the second.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kGbkText);
}

TEST_F(BatchE2E, IgnoreListRefusesByNameAndTheBatchGoesOn) {
  WriteFile(box_ / "a.exe", kGbkText);
  WriteFile(box_ / "b.txt", kGbkText);
  // The sandbox has no settings file of the test's making, so the default list applies. a.exe
  // holds ordinary text, which leaves its name as the only ground for passing it over.
  RunResult r = Run({"/o:UTF8", "*.*"});
  EXPECT_EQ(TextLines(r.out), (std::vector<std::string>{"a.exe --- Ignored file-type",
                                                        "b.txt >> b.txt", "**** DONE! ****"}));
  EXPECT_EQ(ReadFile(box_ / "a.exe"), kGbkText);
}

// A regular file whose first read fails (the program's own memory at
// address 0) stands for an input the disk cannot give back.
TEST_F(BatchE2E, UnreadableInputEndsTheBatchWithTheErrorReport) {
  fs::create_symlink("/proc/self/mem", box_ / "a.txt");
  RunResult r = Run({"/o:UTF8", "*.txt"}, "Error: EReadError: Stream read error (Input/output error)\n");
  // The progress line comes before the read that fails, and the closing line is missing because
  // the batch ends there.
  EXPECT_EQ(r.out, "a.txt >> a.txt\n");
  EXPECT_EQ(r.exitCode, 1);
  // Had the failed conversion replaced its input, a regular file would stand here instead of the
  // link.
  EXPECT_TRUE(fs::is_symlink(box_ / "a.txt"));
}

// Another process's exclusive lock refuses that input; the batch goes on.
TEST_F(BatchE2E, LockedInputIsRefusedAndTheBatchGoesOn) {
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "b.txt", kGbkText);
  const std::string full = box_ / "a.txt";
  const int fd = ::open(full.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The lock belongs to this open descriptor, so it must stay open until the run is over; closing
  // it releases the lock.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RunResult r = Run({"/i:GBK", "/o:UTF8", "*.txt"},
                    "a.txt --- cannot be read (locked by another process)\n1 file refused\n");
  ::close(fd);
  EXPECT_EQ(r.out, "a.txt >> a.txt\nb.txt >> b.txt\n**** DONE! ****\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(full), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kUtf8Bom + kUtf8Text);
}

TEST_F(BatchE2E, BackupsOfNamesDifferingInExtensionDoNotOverwriteEachOther) {
  WriteFile(box_ / "a.txt", kGbkText + "t");
  WriteFile(box_ / "a.htm", kGbkText + "h");
  RunResult r = Run({"/b", "/o:UTF8", "a.*"});
  EXPECT_EQ(r.exitCode, 0);
  // The first file converted keeps a.bak; the other's backup takes its full name.
  const std::string first = TextLines(r.out).front().substr(0, 5);
  const std::string second = first == "a.txt" ? "a.htm" : "a.txt";
  // The letter at index 2 starts the extension and equals the letter appended to that file's text.
  // If a.txt came first, a.bak ends in "t" and a.htm.bak in "h".
  EXPECT_EQ(ReadFile(box_ / "a.bak"), kGbkText + first.substr(2, 1));
  EXPECT_EQ(ReadFile(box_ / (second + ".bak")), kGbkText + second.substr(2, 1));
  EXPECT_EQ(DirectoryNames(box_.WorkDir()),
            (std::set<std::string>{"a.txt", "a.htm", "a.bak", second + ".bak"}));
}

TEST_F(BatchE2E, HtmlPagesOfABatchGetTheirCharsetRewritten) {
  const std::string page = "<meta charset=\"gb2312\">" + kGbkText;
  WriteFile(box_ / "p.htm", page);
  WriteFile(box_ / "p.txt", page);
  // Both files hold the same bytes, so only the extension can make the difference: p.txt is
  // converted too but keeps its old charset name.
  RunResult r = Run({"/i:GBK", "/o:BIG5", "/f:D", "p.*"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "p.htm"), "<meta charset=\"big5\">" + kBig5Text);
  EXPECT_EQ(ReadFile(box_ / "p.txt"), "<meta charset=\"gb2312\">" + kBig5Text);
}

TEST_F(BatchE2E, PatternsThatGiveAFileItsOwnNameBackConvertInPlace) {
  // *.TXT matches a.txt without regard to case, *.* matches readme; neither
  // may leave the file alone and write a.TXT or "readme." beside it.
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult upper = Run({"/b", "/o:UTF8", "*.TXT"});
  EXPECT_EQ(upper.out, "a.txt >> a.txt\n**** DONE! ****\n");
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(ReadFile(box_ / "a.bak"), kGbkText);

  // The next pattern, *.*, would match these two as well.
  fs::remove(box_ / "a.txt");
  fs::remove(box_ / "a.bak");
  WriteFile(box_ / "readme", kGbkText);
  RunResult all = Run({"/o:UTF8", "*.*"});
  EXPECT_EQ(all.out, "readme >> readme\n**** DONE! ****\n");
  // The full listing would show a "readme." written beside the input, which checking the content
  // of readme alone would miss.
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"readme"}));
  EXPECT_EQ(ReadFile(box_ / "readme"), kUtf8Bom + kUtf8Text);
}

}  // namespace
}  // namespace wenkit::test
