// The command line as a user meets it: the usage text, /q, exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "wenkit/version.h"

namespace wenkit::test {
namespace {

// The usage text as the program prints it, with its line break.
std::string Usage(const Sandbox& box) {
  const RunResult help = box.Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  return help.out;
}

TEST(CommandLineE2E, InvalidCommandLinesPrintTheUsageOnStandardErrorWithStatus2) {
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"a.txt"},
      {"/o:GBK", "/b2", "a.txt"},
      {"/o:GBK", "/qq", "a.txt"},
      {"/o:GBK", "/c", "a.txt"},
      {"/o:GBK", "/cux", "a.txt"},
      {"/o:GBK", "/f:", "a.txt"},
      {"/o:GBK", "/f:X", "a.txt"},
      {"/o:GBK", "/x", "a.txt"},
      {"/o:UTF-16", "a.txt"},
      {"/x", "/q", "a", "b"},
      {"/q", "/x", "a", "b"},  // even under /q: the status alone would not say why
      {"/o:GBK", "a", "b", "c"},
  };
  Sandbox box;
  const std::string usage = Usage(box);
  ASSERT_TRUE(usage.starts_with("Syntax: wenkit "));
  for (const auto& args : commandLines) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    SCOPED_TRACE("wenkit" + joined);
    RunResult r = box.Run(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.exitCode, 2);
  }
}

TEST(CommandLineE2E, HelpAndVersionOnStandardOutputWithStatus0) {
  Sandbox box;
  const std::string usage = Usage(box);
  for (const char* help : {"--help", "-h", "/?"}) {
    const RunResult r = box.Run({help});
    EXPECT_EQ(r.out, usage) << help;
    EXPECT_EQ(r.err, "") << help;
    EXPECT_EQ(r.exitCode, 0) << help;
  }
  // The version the build states, with its patch level.
  const std::string line = "wenkit " + std::to_string(WENKIT_VERSION_MAJOR) + "." +
                           std::to_string(WENKIT_VERSION_MINOR) + "." +
                           std::to_string(WENKIT_VERSION_PATCH) + "\n";
  for (const char* version : {"--version", "/v"}) {
    const RunResult r = box.Run({version});
    EXPECT_EQ(r.out, line) << version;
    EXPECT_EQ(r.err, "") << version;
    EXPECT_EQ(r.exitCode, 0) << version;
  }
}

TEST(CommandLineE2E, FailingToWriteTheUsageIsAnError) {
  Sandbox box;
  RunSettings toFull;
  toFull.stdoutFile = "/dev/full";
  RunResult r = box.Run({"--help"}, toFull);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "Error: EWriteError: Stream write error (No space left on device)\n");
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
