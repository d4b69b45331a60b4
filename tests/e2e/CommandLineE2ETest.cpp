// The command line as a user meets it: the usage text, /q, exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace wenkit::test {
namespace {

const char kUsage[] =
    "Syntax: Wenkit [CodeIn] <CodeOut> [Face] <FileIn> [FileOut]\n"
    "\n"
    "[CodeIn] (optional, default is auto-detect)\n"
    "  /i:xxx    where 'xxx' is the coding method of the input file\n"
    "  * Valid values of 'xxx' are: ULE, UBE, UTF8, GBK, BIG5\n"
    "\n"
    "<CodeOut>\n"
    "  /o:xxx   where 'xxx' is the coding method of the output file\n"
    "  * Valid values of 'xxx' are: ULE, UBE, UTF8, GBK, BIG5\n"
    "\n"
    "[Face] (optional, default is /f:D)\n"
    "  /f:x    where 'x' is the typeface of output file\n"
    "  * Valid values of 'x' are: T (traditional), S (simplified), D (default)\n"
    "\n"
    "<FileIn> \n"
    "  Input Filename\n"
    "\n"
    "[FileOut] (optional, FileIn will be overwritten if this param is omitted)\n"
    "  Output Filename.\n"
    "\n"
    "Wenkit version 1.3\n";

TEST(CommandLineE2E, InvalidCommandLinesPrintTheUsageAndExitZero) {
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"a.txt"},
      {"/o:GBK", "a", "b", "c", "d", "e", "f", "g", "h"},
      {"/o:GBK", "/b2", "a.txt"},
      {"/o:GBK", "/qq", "a.txt"},
      {"/o:GBK", "/c", "a.txt"},
      {"/o:GBK", "/cux", "a.txt"},
      {"/o:GBK", "/f:", "a.txt"},
      {"/o:GBK", "/f:X", "a.txt"},
      {"/o:GBK", "/x", "a.txt"},
      {"/o:UTF-16", "a.txt"},
      {"/x", "/q", "a", "b"},
      {"/o:GBK", "a", "b", "c"},
      {"/o:GBK", "/b"},
  };
  Sandbox box;
  for (const auto& args : commandLines) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    SCOPED_TRACE("wenkit" + joined);
    RunResult r = box.Run(args);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST(CommandLineE2E, QuietBeforeAFailingArgumentSilencesTheUsage) {
  Sandbox box;
  RunResult r = box.Run({"/q", "/x", "a", "b"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(CommandLineE2E, FailingToWriteTheUsageIsAnError) {
  Sandbox box;
  RunSettings toFull;
  toFull.stdoutFile = "/dev/full";
  RunResult r = box.Run({}, toFull);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.signal, 0);
}

TEST(CommandLineE2E, ProgramDirIsTheRealExecutablesDirectory) {
  // Started through a link in the working directory, the program still keeps
  // its settings beside the executable itself.
  Sandbox box;
  WriteFile(box / "a.txt", "plain ascii\n");
  ASSERT_EQ(::symlink(box.Exe().c_str(), (box / "wk").c_str()), 0);
  RunSettings viaLink;
  viaLink.program = box / "wk";
  RunResult r = box.Run({"/q", "/i:GBK", "/o:UTF8", "a.txt"}, viaLink);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(box.ProgramDir() + "Wenkit.ini"));
  EXPECT_FALSE(std::filesystem::exists(box / "Wenkit.ini"));
}

}  // namespace
}  // namespace wenkit::test
