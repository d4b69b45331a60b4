#pragma once
// For platform/ only: the names of temporary files the process has in the
// file system, kept where a signal handler can read them (TemporaryFiles.cpp).
#include <string>

namespace wenkit {

// Notes name; the slot holding it, or -1 when none is free (the file is then
// removed on every path but a signal).
int RememberTemporary(const std::string& name);
// Forgets the name of slot; -1 is no slot.
void ForgetTemporary(int slot);
// Removes every file noted. Async-signal-safe.
void RemoveTemporaries();

}  // namespace wenkit
