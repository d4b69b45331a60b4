#pragma once
// Reading the command line.
#include <string>
#include <vector>

#include "encoding/constant.h"

namespace wenkit {

// What the command line asks for.
struct CommandLine {
  std::string FileIn;
  std::string FileOut;
  CodeKind CodeIn = CodeNone;  // none given: each input's code is detected
  CodeKind CodeOut = CodeNone;
  wenkit::Face Face = Default;
  bool Quiet = false;
  bool Backup = false;
  bool DecodeNcr = false;
};

// The arguments without the program's own name. Fills cmd; true when the run
// may proceed. The flags read before a failing argument stay set (/q then
// keeps the usage text from being shown); a wrong argument count sets nothing.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd);

// The 21-line usage text, lines separated by "\n", no line break after the last.
std::string UsageText();

}  // namespace wenkit
