#pragma once
// Where a run's message lines go: the console, nothing under /q, standard
// error while standard output carries the converted bytes.
#include <string_view>

#include "platform/Console.h"

namespace wenkit {

class Messages {
 public:
  Messages() = default;
  explicit Messages(bool quiet) : quiet_(quiet) {}

  void SendToStandardError(bool on) { stream_ = on ? ConsoleStream::Error : ConsoleStream::Output; }
  // One message line through the console writer.
  void Write(std::string_view text) const;

 private:
  bool quiet_ = false;
  ConsoleStream stream_ = ConsoleStream::Output;
};

}  // namespace wenkit
