#include "platform/TemporaryFiles.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/TemporaryFilesInternal.h"

namespace wenkit {
namespace {

// Names of temporary files the process has in the file system, kept where a
// signal handler can read them: fixed slots, claimed and released atomically.
// All zero from the start, with no code run to set them up; the states lie
// together, apart from the names, so that a scan touches one cache line and a
// name's page only when it is used.
enum TemporaryState : int { kFree, kClaimed, kNamed };
constexpr int kTemporarySlots = 64;
constinit std::atomic<int> temporaryStates[kTemporarySlots] = {};
char temporaryNames[kTemporarySlots][PATH_MAX];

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
    temporaryStates[i].store(kNamed);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0) temporaryStates[slot].store(kFree);
}

void RemoveTemporaries() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryStates[i].load() == kNamed) ::unlink(temporaryNames[i]);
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
