#include "platform/TemporaryFiles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/TemporaryFilesInternal.h"

namespace wenkit {
namespace {

// Names of temporary files the process has in the file system, kept where a
// signal handler can read them: fixed slots, claimed and released atomically.
// All zero from the start, with no code run to set them up; the states lie
// together, apart from the names, so that a scan touches one cache line and a
// name's page only when it is used.
enum TemporaryState : int {
  kFree,
  kClaimed,   // the name is being written
  kCreating,  // the file may be made under the name at any moment
  kNamed,     // the file has the name
};
constexpr int kTemporarySlots = 64;
constinit std::atomic<int> temporaryStates[kTemporarySlots] = {};
constinit std::atomic<pid_t> temporaryMakers[kTemporarySlots] = {};  // the thread making it
char temporaryNames[kTemporarySlots][PATH_MAX];
// Set once a signal is ending the run: no thread makes a temporary file after.
constinit std::atomic<bool> ending{false};

// How long the handler waits for another thread's file to be made, at most:
// a file system that hangs must not keep the run from ending.
constexpr int kMostWaitSteps = 5000;  // of a millisecond each

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void RemoveTemporariesAndDie(int signal) {
  RemoveTemporaries();
  ::raise(signal);  // the handler was reset: the default action follows
}

}  // namespace

int RememberTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!temporaryStates[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(temporaryNames[i], name.c_str(), name.size() + 1);
    temporaryMakers[i].store(ThisThread());
    temporaryStates[i].store(kCreating);
    // The handler either finds this slot making its file and waits for it,
    // or set the flag first, and no file is made: both are sequentially
    // consistent, so one of the two always sees the other.
    if (ending.load()) {
      temporaryStates[i].store(kFree);
      // The run is ending on another thread; this one waits for it.
      for (;;) ::pause();
    }
    return i;
  }
  return -1;
}

void TemporaryMade(int slot) {
  if (slot >= 0) temporaryStates[slot].store(kNamed);
}

void ForgetTemporary(int slot) {
  if (slot >= 0) temporaryStates[slot].store(kFree);
}

void RemoveTemporaries() {
  ending.store(true);
  const pid_t self = ThisThread();
  for (int i = 0; i < kTemporarySlots; ++i) {
    // A file another thread is making is waited for; one this thread was
    // making when the signal came may exist or not.
    int state = temporaryStates[i].load();
    for (int step = 0; state == kCreating && temporaryMakers[i].load() != self &&
                       step < kMostWaitSteps;
         ++step) {
      const timespec pause{0, 1000000};
      ::nanosleep(&pause, nullptr);
      state = temporaryStates[i].load();
    }
    if (state == kCreating || state == kNamed) ::unlink(temporaryNames[i]);
  }
}

void RemoveTemporaryFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, &old_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace wenkit
