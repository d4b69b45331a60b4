#pragma once
// Reading the command line.
#include <string>
#include <vector>

#include "convert/ConvertOptions.h"

namespace wenkit {

// What the command line asks for.
struct CommandLine {
  std::string FileIn;
  std::string FileOut;
  // The codes, the face and the conversion's own flags as asked for; CodeIn
  // none: each input's code is detected. The run fills in the rest per file.
  ConvertOptions Convert;
  bool Quiet = false;
  bool Backup = false;
};

// The arguments without the program's own name. Fills cmd; true when the run
// may proceed. The flags read before a failing argument stay set (/q then
// keeps the usage text from being shown); a wrong argument count sets nothing.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd);

// The 21-line usage text, lines separated by "\n", no line break after the last.
std::string UsageText();

}  // namespace wenkit
