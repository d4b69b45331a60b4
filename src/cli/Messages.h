#pragma once
// Where a run's message lines go. Refusals and errors go to standard error,
// even under /q: a script sees them beside the status. Progress lines
// ("a >> b", "**** DONE! ****", a file a batch passes over) go to standard
// output, to standard error while standard output carries data, and nowhere
// under /q.
#include <string_view>

#include "platform/Console.h"

namespace wenkit {

class Messages {
 public:
  Messages() = default;
  explicit Messages(bool quiet) : quiet_(quiet) {}

  void DataOnStandardOutput(bool on) {
    progress_ = on ? ConsoleStream::Error : ConsoleStream::Output;
  }
  void Progress(std::string_view text) const;
  void Refusal(std::string_view text) const;
  // A warning: on standard error, nowhere under /q.
  void Warning(std::string_view text) const;
  bool Quiet() const { return quiet_; }

 private:
  bool quiet_ = false;
  ConsoleStream progress_ = ConsoleStream::Output;
};

}  // namespace wenkit
