#include "cli/CommandLine.h"

#include "platform/AsciiCase.h"
#include "platform/Console.h"

namespace wenkit {
namespace {

ConsoleStream messageStream = ConsoleStream::Output;

// Absolute paths are file names: "/" starts an option only when no other "/"
// follows, so /o:BIG5 is an option and /home/me/a.txt is not. A lone "-"
// names standard input or output.
bool IsOption(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return arg.size() > 1;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

// The index of the code name after "/i:" or "/o:", CodeNone when none matches.
CodeKind CodeFromName(const std::string& arg) {
  std::string name = arg.substr(3);
  for (char& c : name) c = AsciiUpper(c);
  for (size_t i = 0; i < CodeNames.size(); ++i) {
    if (name == CodeNames[i]) return static_cast<CodeKind>(i);
  }
  return CodeNone;
}

// Reads one option into cmd; false when it breaks its rule.
bool ReadOption(const std::string& arg, CommandLine& cmd, bool& faceSet) {
  if (arg.size() < 2) return false;
  switch (AsciiUpper(arg[1])) {
    case 'B':
      if (arg.size() != 2) return false;
      RunOptions.Backup = true;
      return true;
    case 'Q':
      if (arg.size() != 2) return false;
      RunOptions.Quiet = true;
      return true;
    case 'C':
      if (arg.size() != 3 || AsciiUpper(arg[2]) != 'U') return false;
      RunOptions.DecodeNcr = true;
      return true;
    case 'F':
      if (arg.size() < 4 || arg[2] != ':') return false;
      switch (AsciiUpper(arg[3])) {
        case 'T':
          cmd.Face = Traditional;
          break;
        case 'S':
          cmd.Face = Simplified;
          break;
        case 'D':
          cmd.Face = Default;
          break;
        default:
          return false;
      }
      faceSet = true;
      return true;
    case 'I':
      if (arg.size() < 6 || arg[2] != ':' || cmd.CodeIn != CodeNone) return false;
      cmd.CodeIn = CodeFromName(arg);
      return true;
    case 'O':
      if (arg.size() < 6 || arg[2] != ':' || cmd.CodeOut != CodeNone) return false;
      cmd.CodeOut = CodeFromName(arg);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd) {
  if (args.size() < 2 || args.size() > 8) return false;
  cmd.FileIn.clear();
  cmd.FileOut.clear();
  cmd.CodeIn = CodeNone;
  cmd.CodeOut = CodeNone;
  bool faceSet = false;

  for (const std::string& arg : args) {
    if (IsOption(arg)) {
      if (!ReadOption(arg, cmd, faceSet)) return false;
    } else if (cmd.FileIn.empty()) {
      cmd.FileIn = arg;
    } else if (cmd.FileOut.empty()) {
      cmd.FileOut = arg;
    } else {
      return false;
    }
  }

  if (!faceSet) {
    cmd.Face = cmd.CodeOut == BIG5 ? Traditional : cmd.CodeOut == GBK ? Simplified : Default;
  }
  if (cmd.CodeIn == CodeNone) RunOptions.AutoDetect = true;

  if (cmd.CodeOut == CodeNone || cmd.FileIn.empty()) return false;
  // Big5 output never carries the simplified typeface; GBK output may carry
  // the traditional one.
  if (cmd.CodeOut == BIG5 && cmd.Face == Simplified) cmd.Face = Traditional;
  if (cmd.FileOut.empty()) cmd.FileOut = cmd.FileIn;
  return true;
}

void WriteMessage(std::string_view text) {
  if (RunOptions.Quiet) return;
  WriteConsoleLine(text, messageStream);
}

void SendMessagesToStandardError(bool on) {
  messageStream = on ? ConsoleStream::Error : ConsoleStream::Output;
}

std::string UsageText() {
  return "Syntax: Wenkit [CodeIn] <CodeOut> [Face] <FileIn> [FileOut]\n"
         "\n"
         "[CodeIn] (optional, default is auto-detect)\n"
         "  /i:xxx    where 'xxx' is the coding method of the input file\n"
         "  * Valid values of 'xxx' are: ULE, UBE, UTF8, GBK, BIG5\n"
         "\n"
         "<CodeOut>\n"
         "  /o:xxx   where 'xxx' is the coding method of the output file\n"
         "  * Valid values of 'xxx' are: ULE, UBE, UTF8, GBK, BIG5\n"
         "\n"
         "[Face] (optional, default is /f:D)\n"
         "  /f:x    where 'x' is the typeface of output file\n"
         "  * Valid values of 'x' are: T (traditional), S (simplified), D (default)\n"
         "\n"
         "<FileIn> \n"
         "  Input Filename\n"
         "\n"
         "[FileOut] (optional, FileIn will be overwritten if this param is omitted)\n"
         "  Output Filename.\n"
         "\n"
         "Wenkit version 1.3";
}

}  // namespace wenkit
