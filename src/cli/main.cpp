// The program's entry: start-up checks, the command line, then the run.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "cli/RunDriver.h"
#include "encoding/CodePage.h"
#include "platform/Console.h"
#include "platform/Error.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/StandardStreams.h"
#include "platform/TemporaryFiles.h"

namespace wenkit {
namespace {

// More threads than this make a conversion slower, not faster: the one
// thread that writes the output and the threads' own page faults hold them up.
constexpr unsigned kDefaultMaxThreads = 8;

// WENKIT_THREADS when it is a count from 1 to 1024; otherwise the cores this
// process may run on, up to kDefaultMaxThreads.
unsigned ThreadCount() {
  if (const char* given = std::getenv("WENKIT_THREADS")) {
    char* end = nullptr;
    const unsigned long count = std::strtoul(given, &end, 10);
    if (end != given && *end == '\0' && count >= 1 && count <= 1024) {
      return static_cast<unsigned>(count);
    }
  }
  // The machine's count only where the process's own set cannot be read.
  cpu_set_t cores;
  const unsigned available = sched_getaffinity(0, sizeof cores, &cores) == 0
                                 ? static_cast<unsigned>(CPU_COUNT(&cores))
                                 : std::thread::hardware_concurrency();
  return std::clamp(available, 1u, kDefaultMaxThreads);
}

// The folder of the user's own phrases, with its trailing "/": wenkit/ in
// $XDG_CONFIG_HOME, else in ~/.config (a relative XDG_CONFIG_HOME counts
// as unset, as the XDG rules say); empty when neither is known.
std::string UserConfigDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/wenkit/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/wenkit/";
  return {};
}

int Run(int argc, char** argv) {
  if (!IsValidCodePage(936)) {
    Messages().Refusal("Error: Simplified Chinese Support is not installed");
    return kStatusFailed;
  }
  if (!IsValidCodePage(950)) {
    Messages().Refusal("Error: Traditional Chinese Support is not installed");
    return kStatusFailed;
  }
  std::string programDir = ProgramDirectory();
  const unsigned threads = ThreadCount();

  CommandLine cmd;
  switch (ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cmd,
                           ::isatty(STDIN_FILENO) == 0)) {
    case Parsed::Bad:
      Messages().Refusal(UsageText());
      return kStatusBadCommand;
    case Parsed::Help:
      WriteConsoleLine(UsageText());
      return kStatusDone;
    case Parsed::Version:
      WriteConsoleLine(VersionLine());
      return kStatusDone;
    case Parsed::Run:
      break;
  }
  if (cmd.ListCodes) {
    WriteConsoleLine(CodeList());
    return kStatusDone;
  }
  if (!cmd.UnknownCodeIn.empty())
    Messages(cmd.Quiet).Warning(UnknownCodeInWarning(cmd.UnknownCodeIn));
  return RunCommandLine(std::move(cmd), std::move(programDir), threads, UserConfigDirectory());
}

}  // namespace
}  // namespace wenkit

int main(int argc, char** argv) {
  // Before anything opens a file that could take a standard stream's number.
  wenkit::OpenClosedStandardDescriptors();
  // A file-size limit must make a write fail with an error, not kill the
  // process halfway through replacing a file.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader that goes away (| head) ends the run quietly, as it ends cat,
  // even when the parent left the signal ignored or blocked.
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
  wenkit::HandleMappedFileFaults();
  wenkit::RemoveTemporaryFilesOnSignals();
  try {
    return wenkit::Run(argc, argv);
  } catch (const wenkit::Error& e) {
    wenkit::ReportUncaughtError(e.Kind(), e.what(), e.Cause());
  } catch (const std::bad_alloc&) {
    wenkit::ReportUncaughtError("EOutOfMemory", "Out of memory");
  } catch (const std::exception& e) {
    wenkit::ReportUncaughtError("Exception", e.what());
  }
  return wenkit::kStatusFailed;
}
