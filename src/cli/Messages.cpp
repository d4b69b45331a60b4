#include "cli/Messages.h"

namespace wenkit {

void Messages::Write(std::string_view text) const {
  if (quiet_) return;
  WriteConsoleLine(text, stream_);
}

}  // namespace wenkit
