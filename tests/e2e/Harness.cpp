/*
 * Starts the program under test as a child process, collects what it writes and reports how it
 * ended. A Sandbox lays out the directories once; each Run then prepares arguments, environment,
 * pipes and files, forks, and applies the limits in the child alone, so that the test process
 * keeps its own. The parent drains both pipes before it waits for the exit status, because a child
 * blocked on a full pipe would never exit. WaitUntilIdle serves a whileHeld callback, which runs
 * between the fork and the draining.
 */
#include "e2e/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

// Reads both pipes to their end together, so that neither can fill up and
// stall the child.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a closed write end may report just POLLHUP, and the
      // read that follows then returns 0. Setting a finished entry's descriptor to -1 makes poll
      // pass over it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
}

// The states of the process's threads, one letter each ("S" asleep, "R"
// running, "D" waiting for the disk), from /proc; empty once it is gone.
std::string ThreadStates(pid_t pid) {
  std::string states;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in brackets and may hold blanks.
    const size_t close = line.rfind(')');
    // For "12 (a b) S 1" the last bracket is at 7 and the state at 9. A thread that ended
    // meanwhile gives an empty line and adds nothing.
    if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
  }
  return states;
}

}  // namespace

void WaitUntilIdle(pid_t pid) {
  int asleep = 0;
  for (int round = 0; round < 2000 && asleep < 10; ++round) {
    const std::string states = ThreadStates(pid);
    // A child that ended during whileHeld stays in /proc as a zombie, since Run reaps it only
    // later; hence the test for Z as well as for an empty result.
    if (states.empty() || states.find('Z') != std::string::npos) return;  // it has ended
    // The ten sleeping samples must be consecutive: a single "SR" sets the count back to 0.
    asleep = states.find_first_not_of('S') == std::string::npos ? asleep + 1 : 0;
    ::usleep(10000);
  }
}

Sandbox::Sandbox(bool withData) {
  fs::create_directory(root_ / "prog");
  fs::create_directory(root_ / "work");
  fs::path built(WENKIT_EXE);
  fs::copy_file(built, Exe());
  if (!withData) return;
  for (const auto& entry : fs::directory_iterator(built.parent_path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".dat") {
      fs::copy_file(entry.path(), ProgramDir() + entry.path().filename().string());
    }
  }
}

RunResult Sandbox::Run(const std::vector<std::string>& args, const RunSettings& settings) const {
  const std::string exe = settings.program.empty() ? Exe() : settings.program;
  const std::string cwd = settings.workDir.empty() ? WorkDir() : settings.workDir;
  // Built before the fork, as allocating memory is not allowed in the child. The pointers borrow
  // from exe, args and settings, which outlive the execve.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const auto& e : settings.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // Runs may start from several threads: without O_CLOEXEC another child could inherit a write end
  // and hold back this pipe's end of file. The dup2 copies in the child lose the flag and survive
  // execve.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // A pipe of one page, filled: the run's first write to it waits.
  std::string filler;
  if (settings.whileHeld) {
    ::fcntl(outPipe[1], F_SETPIPE_SZ, 4096);
    // The size is asked back because the kernel may choose another; writing exactly that much
    // fills the empty pipe without blocking.
    filler.assign(static_cast<size_t>(::fcntl(outPipe[1], F_GETPIPE_SZ)), '.');
    if (::write(outPipe[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
      throw std::runtime_error("cannot fill the pipe");
    }
  }
  int outFile = -1;
  if (!settings.stdoutFile.empty()) {
    outFile = ::open(settings.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (outFile < 0) throw std::runtime_error("cannot open " + settings.stdoutFile);
  }
  // Never the test's own terminal: with no input name the program reads it.
  const std::string input = settings.stdinFile.empty() ? "/dev/null" : settings.stdinFile;
  const int inFile = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (inFile < 0) throw std::runtime_error("cannot open " + input);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::dup2(inFile, STDIN_FILENO);
    ::dup2(outFile >= 0 ? outFile : outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (settings.fileSizeLimit) {
      // Soft and hard limit are set alike, so an unprivileged program cannot raise its own. The
      // limit concerns files, not the output pipes.
      rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (settings.descriptorLimit) {
      rlimit limit{*settings.descriptorLimit, *settings.descriptorLimit};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (outFile >= 0) ::close(outFile);
  ::close(inFile);
  if (settings.whileHeld) settings.whileHeld(pid);
  RunResult result;
  Drain(outPipe[0], errPipe[0], result.out, result.err);
  // The filler went in first, so it is exactly the front of the output; without whileHeld it is
  // empty and nothing is removed.
  result.out.erase(0, filler.size());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace wenkit::test
