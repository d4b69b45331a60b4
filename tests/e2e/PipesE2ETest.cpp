// The program in pipes and scripts: "-" for standard input and output, the
// messages kept off the data, a reader that goes away, and outputs that are
// the process's own standard streams. The runs go through /bin/sh, as a user
// types them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

const char kDone[] = "**** DONE! ****\n";

class PipesE2E : public ::testing::Test {
 protected:
  // Runs a command line of /bin/sh in the working directory; "$W" is the program.
  RunResult Shell(const std::string& script) const {
    RunSettings shell;
    shell.program = "/bin/sh";
    RunResult r = box_.Run({"-c", "W='" + box_.Exe() + "'\n" + script}, shell);
    EXPECT_EQ(r.signal, 0);
    return r;
  }
  // What the program writes to a file for these options, to compare a
  // stream's bytes with.
  std::string FileOutput(const std::string& options, const std::string& input) const {
    std::filesystem::remove(box_ / "reference.out");  // none is read when none is written
    Shell("\"$W\" /q " + options + " " + input + " reference.out");
    return ReadFile(box_ / "reference.out");
  }
  void CopySample(const std::string& name) const {
    WriteFile(box_ / name, ReadFile(std::string(WENKIT_SOURCE_DIR "/samples/") + name));
  }
  Sandbox box_;
};

TEST_F(PipesE2E, StandardInputToStandardOutput) {
  WriteFile(box_ / "a.gbk", kGbkText);
  RunResult r = Shell("cat a.gbk | \"$W\" /o:UTF8 -");
  EXPECT_EQ(r.out, kUtf8Bom + kUtf8Text);
  EXPECT_EQ(r.err, std::string("- >> -\n") + kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.gbk"}));
}

// A pipe gives the same bytes as a file, whatever is detected and asked for.
TEST_F(PipesE2E, PipesConvertAsFilesDo) {
  CopySample("poem-utf8.txt");
  CopySample("story-big5.txt");
  CopySample("page-gbk.htm");
  // Only a named file can be a page by its name; see StandardInputIsNoPage.
  WriteFile(box_ / "page-gbk.txt", ReadFile(box_ / "page-gbk.htm"));
  WriteFile(box_ / "refs.txt", "&#20013;&#25991; &#x4E2D; &#22283;\n");
  // UTF-16 without a mark, as iconv -t UTF-16LE writes it.
  Shell("\"$W\" /q /i:UTF8 /o:ULE poem-utf8.txt poem.ule");
  WriteFile(box_ / "poem.ule", ReadFile(box_ / "poem.ule").substr(2));
  const std::vector<std::string> inputs = {"poem-utf8.txt", "story-big5.txt", "page-gbk.txt",
                                           "refs.txt", "poem.ule"};
  const std::vector<std::string> options = {"/o:UTF8",     "/o:BIG5",         "/o:GBK /f:T",
                                            "/o:GBK /f:D", "/o:ULE /f:S",     "/i:BIG5 /o:UBE",
                                            "/cu /o:UTF8", "/cu /o:BIG5 /f:T"};
  for (const std::string& input : inputs) {
    for (const std::string& option : options) {
      SCOPED_TRACE(option + " " + input);
      const std::string expected = FileOutput(option, input);
      RunResult piped = Shell("cat " + input + " | \"$W\" " + option + " -");
      EXPECT_EQ(piped.out, expected);
      EXPECT_EQ(piped.exitCode, 0);
      RunResult named = Shell("\"$W\" /q " + option + " " + input + " -");
      EXPECT_EQ(named.out, expected);
    }
  }
}

// Standard input has no name to match the HTML types by, so its meta tags stay.
TEST_F(PipesE2E, StandardInputIsNoPage) {
  CopySample("page-gbk.htm");
  RunResult piped = Shell("cat page-gbk.htm | \"$W\" /o:UTF8 -");
  RunResult named = Shell("\"$W\" /o:UTF8 page-gbk.htm -");
  EXPECT_NE(piped.out.find("charset=gb2312"), std::string::npos);
  EXPECT_NE(named.out.find("charset=utf-8"), std::string::npos);
  EXPECT_EQ(named.out, FileOutput("/o:UTF8", "page-gbk.htm"));
}

TEST_F(PipesE2E, MessagesLeaveStandardOutputToTheData) {
  WriteFile(box_ / "a.txt", kGbkText);
  struct Case {
    std::string script, out, err;
    int status = 0;
  };
  const std::vector<Case> cases = {
      {"\"$W\" /o:UTF8 a.txt -", kUtf8Bom + kUtf8Text, std::string("a.txt >> -\n") + kDone},
      {"\"$W\" /q /o:UTF8 a.txt -", kUtf8Bom + kUtf8Text, ""},
      // Standard output is a pipe here: its name is the stream too.
      {"\"$W\" /o:UTF8 a.txt /dev/stdout", kUtf8Bom + kUtf8Text,
       std::string("a.txt >> /dev/stdout\n") + kDone},
      // The data go to a file: the messages stay where they always were.
      {"cat a.txt | \"$W\" /i:GBK /o:BIG5 - b.txt", std::string("- >> b.txt\n") + kDone, ""},
      {"\"$W\" /o:UTF8 missing.txt -", "", "missing.txt --- not found.\n", 1},
      {"\"$W\" /q /o:UTF8 missing.txt -", "", "missing.txt --- not found.\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = Shell(c.script);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitCode, c.status);
  }
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kBig5Text);
}

TEST_F(PipesE2E, UncaughtErrorReportGoesToStandardErrorWithItsCause) {
  // A regular file whose first read fails: the program's own memory at 0.
  std::filesystem::create_symlink("/proc/self/mem", box_ / "a.txt");
  RunResult r = Shell("\"$W\" /o:UTF8 a.txt -");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "a.txt >> -\nError: EReadError: Stream read error (Input/output error)\n");
  EXPECT_EQ(r.exitCode, 1);
}

// Like cat, the run ends by the signal when its reader is gone (the shell
// shows 141), also when the parent left the signal ignored; no report.
TEST_F(PipesE2E, AClosedReaderEndsTheRunQuietly) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += kGbkText + "\n";
  WriteFile(box_ / "big.gbk", big);
  struct Case {
    std::string writer, firstBytes;
  };
  const std::vector<Case> cases = {
      {"\"$W\" /o:UTF8 big.gbk -", kUtf8Bom + kUtf8Text + "\n"},
      {"cat big.gbk | \"$W\" /o:BIG5 -", kBig5Text + "\n" + kBig5Text + "\n"},
      {"trap '' PIPE; \"$W\" /o:UTF8 big.gbk -", kUtf8Bom + kUtf8Text + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    RunResult r = Shell("{ " + c.writer + "; echo $? > status; } | head -c 10");
    EXPECT_EQ(r.out, c.firstBytes);
    EXPECT_EQ(ReadFile(box_ / "status"), "141\n");
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DONE"), std::string::npos) << r.err;
  }
}

// An output that is the process's own standard output or error is written to
// that stream, so a shell that appends keeps what the file held.
TEST_F(PipesE2E, OwnStandardStreamsAreAppendedToNeverReplaced) {
  WriteFile(box_ / "f.txt", kUtf8Text);
  const std::vector<std::string> names = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "log"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WriteFile(box_ / "log", "old\n");
    RunResult r = Shell("(echo new; \"$W\" /i:UTF8 /o:UTF8 /f:T f.txt " + name + ") >> log");
    EXPECT_EQ(ReadFile(box_ / "log"), "old\nnew\n" + kUtf8Bom + kUtf8Text);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "f.txt >> " + name + "\n" + kDone);
    EXPECT_EQ(r.exitCode, 0);
  }
  WriteFile(box_ / "errlog", "old\n");
  RunResult r = Shell("\"$W\" /i:UTF8 /o:UTF8 f.txt /dev/stderr 2>> errlog");
  EXPECT_EQ(ReadFile(box_ / "errlog"), "old\n" + kUtf8Text);
  EXPECT_EQ(r.out, std::string("f.txt >> /dev/stderr\n") + kDone);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"f.txt", "log", "errlog"}));
}

TEST_F(PipesE2E, WildcardInputWritesTheOutputsOneAfterAnother) {
  WriteFile(box_ / "a.txt", kGbkText);
  WriteFile(box_ / "b.txt", kBig5Text);
  RunResult r = Shell("\"$W\" /o:UTF8 /f:D '*.txt' -");
  const std::string a = "a.txt >> -\n", b = "b.txt >> -\n";
  EXPECT_EQ(r.err, a + b + kDone);
  // Each file is detected by itself and gets its own mark.
  EXPECT_EQ(r.out, kUtf8Bom + kUtf8Text + kUtf8Bom + kUtf8Text);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kBig5Text);
}

TEST_F(PipesE2E, OneInputCannotHaveAPatternOutput) {
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult r = Shell("cat a.txt | \"$W\" /o:UTF8 - 'out*.txt'");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Shell("\"$W\" --help").out);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.txt"}));
}

TEST_F(PipesE2E, BackupOptionLeavesStandardStreamsAlone) {
  WriteFile(box_ / "a.txt", kGbkText);
  for (const char* script : {"cat a.txt | \"$W\" /b /o:UTF8 -", "\"$W\" /b /o:UTF8 a.txt -"}) {
    SCOPED_TRACE(script);
    RunResult r = Shell(script);
    EXPECT_EQ(r.out, kUtf8Bom + kUtf8Text);
    EXPECT_EQ(r.err, std::string(script[0] == 'c' ? "- >> -\n" : "a.txt >> -\n") + kDone);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(DirectoryNames(box_.WorkDir()), (std::set<std::string>{"a.txt"}));
  }
}

// The in-place default would otherwise turn a file that iconv wrote without a
// mark into question marks.
TEST_F(PipesE2E, Utf16WithoutAMarkConvertsInPlace) {
  const std::string little("\x2D\x4E\x87\x65\x0A\x00", 6), big("\x4E\x2D\x65\x87\x00\x0A", 6);
  for (const std::string& text : {little, big}) {
    WriteFile(box_ / "v.txt", text);
    RunResult r = Shell("\"$W\" /o:UTF8 v.txt");
    EXPECT_EQ(r.out, std::string("v.txt >> v.txt\n") + kDone);
    EXPECT_EQ(ReadFile(box_ / "v.txt"), kUtf8Bom + kUtf8Text + "\n");
  }
}

// Files without the NUL bytes of UTF-16, or whose NULs are not those of text,
// are detected as they always were: each converts as with the code named.
TEST_F(PipesE2E, FilesThatAreNotPlainlyUtf16KeepTheirDetection) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* codeIn;
  };
  const std::vector<Case> cases = {
      {"gbk", kGbkText + "\r\n" + kGbkText + "\n", "/i:GBK"},
      {"big5", kBig5Text + "\n" + kBig5Text + "\n", "/i:BIG5"},
      {"utf-8", kUtf8Text + "\n", "/i:UTF8"},
      // No NUL: the statistics read these pairs as Big5.
      {"utf-16 of chinese alone", std::string("\x2D\x4E\x87\x65", 4), "/i:BIG5"},
      // Binary, led by a NUL so that it is no executable to pass over.
      {"binary",
       std::string("\0\x7F"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\xC4\xE3",
                   23),
       "/i:GBK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(box_ / "f.bin", c.bytes);
    EXPECT_EQ(FileOutput("/o:UTF8", "f.bin"),
              FileOutput(std::string(c.codeIn) + " /o:UTF8", "f.bin"));
  }
}

// Each case: the printf argument of the input, the options, the output bytes.
struct PipeCase {
  const char* input;
  const char* options;
  std::string output;
};

TEST_F(PipesE2E, IllFormedUtf8GivesOneReplacementPerBadPart) {
  const PipeCase cases[] = {
      // A bad lead before markup: the quote and the "<" stay.
      {"x\\344\"<y\\n", "/i:UTF8 /o:ULE", std::string("\xFF\xFEx\0\xFD\xFF\"\0<\0y\0\n\0", 14)},
      {"abc\\377def", "/i:UTF8 /o:UBE", std::string("\xFE\xFF\0a\0b\0c\xFF\xFD\0d\0e\0f", 16)},
      // The overlong "/" is two bad bytes, no "/".
      {"x\\300\\257y", "/i:UTF8 /o:UTF8 /f:s", "\xEF\xBB\xBFx\xEF\xBF\xBD\xEF\xBF\xBDy"},
      // An encoded surrogate never reaches UTF-8 output.
      {"\\355\\240\\200", "/i:UTF8 /o:UTF8 /f:t",
       "\xEF\xBB\xBF\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // A sequence cut off by the end leaves one replacement.
      {"ab\\344\\270", "/i:UTF8 /o:ULE",
       std::string("\xFF\xFE"
                   "a\0b\0\xFD\xFF",
                   8)},
      // In code-page output the replacement is "?".
      {"x\\344\"<y\\355\\240\\200", "/i:UTF8 /o:GBK", "x?\"<y???"},
      {"x\\344\"<y\\355\\240\\200", "/i:UTF8 /o:BIG5", "x?\"<y???"},
      {"x\\344\"<y\\355\\240\\200", "/i:UTF8 /o:GBK /f:t", "x?\"<y???"},
      // The two old forms of U+0000 still read as it.
      {"a\\300\\200b\\340\\200\\200c", "/i:UTF8 /o:ULE",
       std::string("\xFF\xFE"
                   "a\0\0\0b\0\0\0c\0",
                   12)},
  };
  for (const PipeCase& c : cases) {
    const RunResult r =
        Shell(std::string("printf '") + c.input + "' | \"$W\" /q " + c.options + " -");
    EXPECT_EQ(r.out, c.output) << c.input << " " << c.options;
    EXPECT_EQ(r.err, "") << c.input << " " << c.options;
    EXPECT_EQ(r.exitCode, 0) << c.input << " " << c.options;
  }
}

// UTF-8 written back as UTF-8 with no typeface step is left as it stands,
// bad bytes and all: nothing asks for its text to change.
TEST_F(PipesE2E, Utf8WrittenBackAsItIsKeepsEveryByte) {
  const RunResult r = Shell("printf 'x\\344\"<y\\355\\240\\200\\n' | \"$W\" /q /i:UTF8 /o:UTF8 -");
  EXPECT_EQ(r.out, "x\xE4\"<y\xED\xA0\x80\n");
  EXPECT_EQ(r.exitCode, 0);
}

// /e: a byte the input's code cannot read refuses the file, naming the
// byte's offset (from 0, the mark counted); nothing is written, the status
// is 1. Readable input converts as without /e.
TEST_F(PipesE2E, StrictRefusesTheFirstUnreadableByte) {
  WriteFile(box_ / "bad.txt", "x\xE4\"<y\n");
  WriteFile(box_ / "old.out", "old");
  RunResult r = Shell("\"$W\" /q /e /i:UTF8 /o:ULE bad.txt old.out");
  EXPECT_EQ(r.err, "bad.txt --- byte 1 cannot be read as UTF8\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "old.out"), "old");
  // In place: the file stays as it was.
  r = Shell("\"$W\" /e /i:UTF8 /o:GBK bad.txt");
  EXPECT_EQ(r.err, "bad.txt --- byte 1 cannot be read as UTF8\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box_ / "bad.txt"), "x\xE4\"<y\n");
  // A pipe: nothing reaches standard output.
  r = Shell("printf '\\357\\273\\277ab\\355\\240\\200' | \"$W\" /q /e /o:UTF8 /f:s -");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "- --- byte 5 cannot be read as UTF8\n");
  EXPECT_EQ(r.exitCode, 1);
  r = Shell("printf 'A\\000B' | \"$W\" /q /e /i:ULE /o:UTF8 -");
  EXPECT_EQ(r.err, "- --- byte 2 cannot be read as ULE\n");
  EXPECT_EQ(r.exitCode, 1);
  r = Shell("printf 'x\\344\\270\\255y' | \"$W\" /q /e /i:UTF8 /o:ULE -");
  EXPECT_EQ(r.out, std::string("\xFF\xFEx\0\x2D\x4Ey\0", 8));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

// /e with a code-page input: a readable file converts as without /e; the
// first byte of an undefined code, of a lead with no trail or of a byte that
// is no character refuses the file by its offset, and nothing is written.
TEST_F(PipesE2E, StrictRefusesTheFirstUnreadableCodePageByte) {
  const struct {
    const char* code;
    std::string good;  // readable, and its ULE output
    std::string written;
    std::string bad;  // and the offset of its first unreadable byte
    size_t at;
  } cases[] = {
      {"GBK", "\xD6\xD0\xCE\xC4\x80\n", std::string("\xFF\xFE\x2D\x4E\x87\x65\xAC\x20\n\0", 10),
       "ab\xD6\xD0\xD6\x7F\n", 4},
      {"GBK", "a?\n",
       std::string("\xFF\xFE"
                   "a\0?\0\n\0",
                   8),
       "\xD6\xD0\xFF", 2},
      {"GBK", "\x81\x30\x81\x30", std::string("\xFF\xFE\x80\0", 4), "a\x84\x31\xA5\x30", 1},
      {"BIG5", "\xA4\xA4\xA4\xE5\n", std::string("\xFF\xFE\x2D\x4E\x87\x65\n\0", 8),
       "\xA4\xA4\x81\x80\n", 2},
      {"BIG5", "\xA2\xCC", std::string("\xFF\xFE\x41\x53", 4), "x\x80", 1},
      {"GB18030", "\x95\x32\x82\x36\x81\x30\x81\x30",
       std::string("\xFF\xFE\x40\xD8\x00\xDC\x80\x00", 8), "ab\x84\x31\xA5\x30", 2},
      {"GB18030", "\xA2\xE3", std::string("\xFF\xFE\xAC\x20", 4), "\x95\x32\x82", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.bad);
    WriteFile(box_ / "good.txt", c.good);
    WriteFile(box_ / "bad.txt", c.bad);
    WriteFile(box_ / "old.out", "old");
    const std::string code = c.code;
    RunResult r = Shell("\"$W\" /q /e /i:" + code + " /o:ULE good.txt new.out");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(box_ / "new.out"), c.written);
    r = Shell("\"$W\" /q /e /i:" + code + " /o:ULE bad.txt old.out");
    EXPECT_EQ(r.err,
              "bad.txt --- byte " + std::to_string(c.at) + " cannot be read as " + code + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(box_ / "old.out"), "old");
    // In place, the file stays as it was; from a pipe, nothing is written.
    r = Shell("\"$W\" /q /e /i:" + code + " /o:UTF8 bad.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(box_ / "bad.txt"), c.bad);
    r = Shell("\"$W\" /q /e /i:" + code + " /o:UTF8 - < bad.txt");
    EXPECT_EQ(r.err, "- --- byte " + std::to_string(c.at) + " cannot be read as " + code + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 1);
  }
}

}  // namespace
}  // namespace wenkit::test
