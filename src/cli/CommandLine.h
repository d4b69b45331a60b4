#pragma once
// Reading the command line.
#include <string>
#include <vector>

#include "convert/ConvertOptions.h"

namespace wenkit {

// The exit statuses of the program.
enum ExitStatus : int {
  kStatusDone = 0,        // every file asked for converted, or passed over by a batch's filters
  kStatusFailed = 1,      // a file not converted or written, or an error that ended the run
  kStatusBadCommand = 2,  // a command line that cannot be run
};

// What the command line asks for.
struct CommandLine {
  std::string FileIn;
  std::string FileOut;
  // The codes, the face and the conversion's own flags as asked for; CodeIn
  // none: each input's code is detected. The run fills in the rest per file.
  ConvertOptions Convert;
  bool Quiet = false;
  bool Backup = false;
  bool NoMark = false;      // /nb: no byte-order mark on UTF-8 output, whatever Wenkit.ini says
  bool DetectOnly = false;  // /d: tell each file's code, convert nothing
  bool ListCodes = false;   // /l: list the codes and their spellings, nothing else
  std::string UnknownCodeIn = {};  // an /i: name that spells no code, so the input is detected
};

enum class Parsed {
  Bad,      // the usage text, on standard error
  Run,      // cmd holds the run (or ListCodes)
  Help,     // the usage text, on standard output
  Version,  // the version line
};

// The arguments without the program's own name; fills cmd. The flags read
// before a failing argument stay set. With no input name, standard input is
// read and standard output written when stdinByDefault (standard input is no
// terminal). An argument /l, wherever it stands, sets ListCodes alone.
Parsed ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd,
                        bool stdinByDefault = false);

// What /l prints: a line for each code, its name and then its other
// spellings; lines separated by "\n", no line break after the last.
std::string CodeList();

// The warning for an /i: name that spells no code.
std::string UnknownCodeInWarning(const std::string& name);

// The usage text, lines separated by "\n", no line break after the last.
std::string UsageText();

// "wenkit X.Y.Z".
std::string VersionLine();

}  // namespace wenkit
