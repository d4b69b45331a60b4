#include "platform/Console.h"

#include <cstdio>

#include "platform/Error.h"

namespace wenkit {

void WriteConsoleLine(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
    throw WriteError();
  }
}

}  // namespace wenkit
