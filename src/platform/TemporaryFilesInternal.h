#pragma once
// For platform/ only: the names of temporary files the process has in the
// file system, kept where a signal handler can read them (TemporaryFiles.cpp).
#include <string>

namespace wenkit {

// Notes name, before the file is made under it: the slot holding it, or -1
// when none is free (the file is then removed on every path but a signal).
// Once a signal is ending the run, the calling thread waits here for the
// end instead: no temporary file is made after the handler's look.
int RememberTemporary(const std::string& name);
// The file of slot has been made under its name.
void TemporaryMade(int slot);
// Forgets the name of slot; -1 is no slot.
void ForgetTemporary(int slot);
// Removes every file noted, those other threads are making once made, and
// keeps any thread from making another. Async-signal-safe.
void RemoveTemporaries();

}  // namespace wenkit
