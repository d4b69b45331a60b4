#include "cli/CommandLine.h"

#include <optional>
#include <string_view>

#include "convert/ConvertRules.h"
#include "platform/AsciiCase.h"

namespace wenkit {
namespace {

// Absolute paths are file names: "/" starts an option only when no other "/"
// follows, so /o:BIG5 is an option and /home/me/a.txt is not. A lone "-"
// names standard input or output.
bool IsOption(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return arg.size() > 1;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

// Reads one option into cmd; false when it breaks its rule.
bool ReadOption(const std::string& arg, CommandLine& cmd, std::optional<Face>& face) {
  if (arg.size() < 2) return false;
  switch (AsciiUpper(arg[1])) {
    case 'B':
      if (arg.size() != 2) return false;
      cmd.Backup = true;
      return true;
    case 'Q':
      if (arg.size() != 2) return false;
      cmd.Quiet = true;
      return true;
    case 'C':
      if (arg.size() != 3 || AsciiUpper(arg[2]) != 'U') return false;
      cmd.Convert.DecodeNcr = true;
      return true;
    case 'F':
      if (arg.size() < 4 || arg[2] != ':') return false;
      face = FaceByLetter(arg[3]);
      return face.has_value();
    case 'I':
      if (arg.size() < 6 || arg[2] != ':' || cmd.Convert.CodeIn != CodeNone) return false;
      cmd.Convert.CodeIn = CodeByName(std::string_view(arg).substr(3));
      cmd.UnknownCodeIn = cmd.Convert.CodeIn == CodeNone ? arg.substr(3) : std::string();
      return true;
    case 'O':
      if (arg.size() < 6 || arg[2] != ':' || cmd.Convert.CodeOut != CodeNone) return false;
      cmd.Convert.CodeOut = CodeByName(std::string_view(arg).substr(3));
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd) {
  for (const std::string& arg : args) {
    if (IsOption(arg) && arg.size() == 2 && AsciiUpper(arg[1]) == 'L') {
      cmd.ListCodes = true;
      return true;
    }
  }
  if (args.size() < 2 || args.size() > 8) return false;
  cmd.FileIn.clear();
  cmd.FileOut.clear();
  cmd.Convert.CodeIn = CodeNone;
  cmd.Convert.CodeOut = CodeNone;
  std::optional<Face> face;

  for (const std::string& arg : args) {
    if (IsOption(arg)) {
      if (!ReadOption(arg, cmd, face)) return false;
    } else if (cmd.FileIn.empty()) {
      cmd.FileIn = arg;
    } else if (cmd.FileOut.empty()) {
      cmd.FileOut = arg;
    } else {
      return false;
    }
  }

  if (cmd.Convert.CodeOut == CodeNone || cmd.FileIn.empty()) return false;
  cmd.Convert.Face = FaceFor(cmd.Convert.CodeOut, face);
  if (cmd.FileOut.empty()) cmd.FileOut = cmd.FileIn;
  return true;
}

std::string CodeList() {
  constexpr size_t kNameColumn = 10;
  std::string list;
  for (const CodeKind code : kCodes) {
    if (!list.empty()) list += '\n';
    std::string line(CodeName(code));
    const char* separator = "";
    for (const CodeSpelling& spelling : kCodeSpellings) {
      if (spelling.Code != code || spelling.Name == CodeName(code)) continue;
      if (*separator == '\0') line.resize(kNameColumn, ' ');
      line += separator;
      line += spelling.Name;
      separator = ", ";
    }
    list += line;
  }
  return list;
}

std::string UnknownCodeInWarning(const std::string& name) {
  return "Unknown input code \"" + name + "\": the input's code is detected (see /l)";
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
