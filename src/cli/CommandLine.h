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
  bool ListCodes = false;          // /l: list the codes and their spellings, nothing else
  std::string UnknownCodeIn = {};  // an /i: name that spells no code, so the input is detected
};

// The arguments without the program's own name. Fills cmd; true when the run
// may proceed. The flags read before a failing argument stay set (/q then
// keeps the usage text from being shown); a wrong argument count sets nothing.
// An argument /l, wherever it stands, sets ListCodes alone and gives true.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd);

// What /l prints: a line for each code, its name and then its other
// spellings; lines separated by "\n", no line break after the last.
std::string CodeList();

// The warning for an /i: name that spells no code.
std::string UnknownCodeInWarning(const std::string& name);

// The 21-line usage text, lines separated by "\n", no line break after the last.
std::string UsageText();

}  // namespace wenkit
