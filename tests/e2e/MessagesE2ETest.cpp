// Every refusal and error the program reports, with its stream and exit
// status, run three ways: as it stands, under /q, and with the output sent to
// standard output. Refusals and errors always go to standard error and set
// the status; /q silences only the progress lines (and a batch's count of
// refused files); with "-" as the output, standard output holds data alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TextLines.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

struct MessageCase {
  const char* what;
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;  // without the output name
  std::string output;             // the output name; empty: none given (in place)
  // Standard error of the plain run, given the working directory.
  std::function<std::string(const Sandbox&)> err;
  int status;
  bool toStandardOutput = true;  // the case still stands with "-" as the output
  std::string countLine = {};    // a batch's count of refused files, silent under /q
};

void Gbk(const Sandbox& box, const std::string& name) { WriteFile(box / name, kGbkText); }

std::function<std::string(const Sandbox&)> Text(const std::string& text) {
  return [text](const Sandbox&) { return text; };
}

const std::vector<MessageCase>& Cases() {
  static const std::vector<MessageCase> cases = {
      {"a command line that cannot be run",
       [](const Sandbox&) {},
       {"/o:UTF-9", "a.txt"},
       "",
       [](const Sandbox& box) { return box.Run({"--help"}).out; },
       2},
      {"an empty input name",
       [](const Sandbox&) {},
       {"/o:UTF8", "\"\""},
       "",
       Text("Invalid input filename.\n"),
       1},
      {"a missing input",
       [](const Sandbox&) {},
       {"/o:UTF8", "missing.txt"},
       "",
       Text("missing.txt --- not found.\n"),
       1},
      {"an ignored type named alone",
       [](const Sandbox& box) { Gbk(box, "a.exe"); },
       {"/o:UTF8", "a.exe"},
       "",
       Text("a.exe --- not convertable!\n"),
       1},
      {"a hidden input",
       [](const Sandbox& box) { Gbk(box, ".a.txt"); },
       {"/o:UTF8", ".a.txt"},
       "",
       Text(".a.txt --- ignored (is Hidden file)\n"),
       1},
      {"a FIFO as input",
       [](const Sandbox& box) { ASSERT_EQ(::mkfifo((box / "p.txt").c_str(), 0600), 0); },
       {"/o:UTF8", "p.txt"},
       "",
       Text("p.txt --- ignored (is System file)\n"),
       1},
      {"an output that is a folder",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         fs::create_directory(box / "dir");
       },
       {"/o:UTF8", "a.txt"},
       "dir",
       Text("Invalid output filename\n"),
       1,
       false},
      {"an output folder that cannot be made",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         WriteFile(box / "plain", "x");
       },
       {"/o:UTF8", "a.txt"},
       "plain/sub/b.txt",
       Text("Fail to create output directory\n"),
       1,
       false},
      {"a read-only output",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         WriteFile(box / "ro.txt", "old");
         fs::permissions(box / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
       },
       {"/o:UTF8", "a.txt"},
       "ro.txt",
       Text("ro.txt cannot be replaced (ReadOnly)\n"),
       1,
       false},
      {"a read-only backup",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         WriteFile(box / "a.bak", "old");
         fs::permissions(box / "a.bak", fs::perms::owner_write, fs::perm_options::remove);
       },
       {"/b", "/o:UTF8", "a.txt"},
       "",
       Text("Fail to replace a.bak (ReadOnly)\n"),
       1,
       false},
      {"a batch that matches nothing",
       [](const Sandbox&) {},
       {"/o:UTF8", "*.none"},
       "",
       Text("No matched file!\n"),
       1},
      {"a batch whose second output has the first one's name",
       [](const Sandbox& box) {
         Gbk(box, "all.txt");
         Gbk(box, "trad.txt");
       },
       {"/o:UTF8", "*.txt"},
       "out/new_*.txt",
       [](const Sandbox& box) {
         return "trad.txt --- refused: " + (box / "out/new_.txt") +
                " was already written from all.txt\n";
       },
       1,
       false,
       "1 file refused\n"},
      {"a batch output that would replace an input not yet read",
       [](const Sandbox& box) {
         Gbk(box, "a");
         Gbk(box, "a.txt");
       },
       {"/o:UTF8", "a*"},
       "*.txt",
       Text("Invalid output filename\n"),
       1,
       false,
       "1 file refused\n"},
      {"a phrase set that cannot be loaded",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         fs::remove(box.ProgramDir() + "b5fix.dat");
       },
       {"/i:GBK", "/o:BIG5", "a.txt"},
       "b.txt",
       Text("Error: Cannot open \"b5fix.dat\".\n"),
       1},
      {"a malformed mask",
       [](const Sandbox& box) {
         Gbk(box, "a.txt");
         WriteFile(box.ProgramDir() + "Wenkit.ini", "[Data]\nIgnore=[abc\n");
       },
       {"/o:UTF8", "a.txt"},
       "b.txt",
       Text("Error: EMaskError: Error\n"),
       1},
      {"a reference that is no integer",
       [](const Sandbox& box) { WriteFile(box / "a.txt", "&#1.5;"); },
       {"/cu", "/i:GBK", "/o:UTF8", "a.txt"},
       "b.txt",
       Text("Error: EConvertError: '1.5' is not a valid integer value\n"),
       1},
  };
  return cases;
}

// The run's arguments with its output name.
std::vector<std::string> ArgsWith(const MessageCase& c, const std::string& output, bool quiet) {
  std::vector<std::string> args = c.args;
  if (quiet) args.insert(args.begin(), "/q");
  if (!output.empty()) args.push_back(output);
  return args;
}

TEST(MessagesE2E, EveryRefusalAndErrorGoesToStandardErrorWithItsStatus) {
  for (const MessageCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(quiet ? "/q" : "as it stands");
      Sandbox box;
      c.setup(box);
      const RunResult r = box.Run(ArgsWith(c, c.output, quiet));
      EXPECT_EQ(r.err, c.err(box) + (quiet ? "" : c.countLine));
      EXPECT_EQ(r.exitCode, c.status);
      EXPECT_EQ(r.signal, 0);
      // Standard output holds progress lines only, none of them under /q.
      for (const std::string& line : TextLines(r.out)) {
        EXPECT_TRUE(line.find(" >> ") != std::string::npos || line == "**** DONE! ****") << line;
      }
      if (quiet) {
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

TEST(MessagesE2E, WithStandardOutputAsTheOutputItCarriesTheDataAlone) {
  for (const MessageCase& c : Cases()) {
    if (!c.toStandardOutput) continue;
    SCOPED_TRACE(c.what);
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(quiet ? "/q" : "as it stands");
      Sandbox box;
      c.setup(box);
      const RunResult r = box.Run(ArgsWith(c, "-", quiet));
      EXPECT_EQ(r.exitCode, c.status);
      // The message, among the progress lines that moved to standard error.
      std::string err = r.err;
      for (const std::string& line : TextLines(r.err)) {
        if (line.find(" >> ") != std::string::npos || line == "**** DONE! ****") {
          EXPECT_FALSE(quiet) << line;
          err.erase(err.find(line + "\n"), line.size() + 1);
        }
      }
      EXPECT_EQ(err, c.err(box) + (quiet ? "" : c.countLine));
      // Whatever reached standard output is converted text, never a message.
      EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("---"), std::string::npos) << r.out;
    }
  }
}

TEST(MessagesE2E, SystemErrorsNameTheirCause) {
  Sandbox box;
  Gbk(box, "a.txt");
  // A full disk, as the data go to standard output.
  RunSettings toFull;
  toFull.stdoutFile = "/dev/full";
  const RunResult full = box.Run({"/q", "/o:UTF8", "a.txt", "-"}, toFull);
  EXPECT_EQ(full.err, "Error: EWriteError: Stream write error (No space left on device)\n");
  EXPECT_EQ(full.exitCode, 1);
  // A file-size limit, as a file is written.
  RunSettings limited;
  limited.fileSizeLimit = 100;
  WriteFile(box / "big.txt", std::string(400, 'a'));
  const RunResult big = box.Run({"/q", "/o:ULE", "big.txt", "big.ule"}, limited);
  EXPECT_EQ(big.err, "Error: EWriteError: Stream write error (File too large)\n");
  EXPECT_EQ(big.exitCode, 1);
  // An input whose first read fails: the program's own memory at address 0.
  std::filesystem::create_symlink("/proc/self/mem", box / "mem.txt");
  const RunResult unreadable = box.Run({"/q", "/o:UTF8", "mem.txt", "b.txt"});
  EXPECT_EQ(unreadable.err, "Error: EReadError: Stream read error (Input/output error)\n");
  EXPECT_EQ(unreadable.exitCode, 1);
  // An input another program holds locked is refused by name (no system error).
  const std::string path = box / "a.txt";
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const RunResult locked = box.Run({"/q", "/o:UTF8", "a.txt", "b.txt"});
  ::close(fd);
  EXPECT_EQ(locked.err, "a.txt --- cannot be read (locked by another process)\n");
  EXPECT_EQ(locked.exitCode, 1);
}

TEST(MessagesE2E, WhatABatchPassesOverIsProgressAndLeavesTheStatusAlone) {
  Sandbox box;
  Gbk(box, "a.txt");
  WriteFile(box / "doc.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  const RunResult r = box.Run({"/o:UTF8", "*.txt"});
  EXPECT_EQ(r.out, "a.txt >> a.txt\ndoc.txt --- Ignored file-type\n**** DONE! ****\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
  const RunResult quiet = box.Run({"/q", "/o:UTF8", "*.txt"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exitCode, 0);
}

}  // namespace
}  // namespace wenkit::test
