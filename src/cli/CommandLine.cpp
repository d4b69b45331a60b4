/*
 * Turns the arguments into a filled command and builds the texts the program prints about itself.
 * Parsing takes two passes: the first looks for a request to list codes, show help or show the
 * version, the second sorts the arguments into options and at most two file names. Options write
 * straight into the command as they are read, and what depends on several of them, such as the
 * face, is settled after the last argument. The code lists in the texts come from the same table
 * of codes, so they cannot differ from each other.
 */
#include "cli/CommandLine.h"

#include <optional>
#include <string>
#include <string_view>

#include "convert/ConvertRules.h"
#include "platform/AsciiCase.h"
#include "wenkit/version.h"

namespace wenkit {
namespace {

// Absolute paths are file names: "/" starts an option only when no other "/"
// follows, so /o:BIG5 is an option and /home/me/a.txt is not. A lone "-"
// names standard input or output.
bool IsOption(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return arg.size() > 1;
  // A "/" by itself counts as an option too, and is then refused as too short.
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

// Reads one option into cmd; false when it breaks its rule.
bool ReadOption(const std::string& arg, CommandLine& cmd, std::optional<Face>& face) {
  // The letter alone picks the case, so each case checks the length itself: /b passes, /bx does
  // not.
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
    case 'N':
      if (arg.size() != 3 || AsciiUpper(arg[2]) != 'B') return false;
      cmd.NoMark = true;
      return true;
    case 'D':
      if (arg.size() != 2) return false;
      cmd.DetectOnly = true;
      return true;
    case 'E':
      if (arg.size() != 2) return false;
      cmd.Convert.Strict = true;
      return true;
    case 'C':
      if (arg.size() != 3 || AsciiUpper(arg[2]) != 'U') return false;
      cmd.Convert.DecodeNcr = true;
      return true;
    case 'F':
      // Only the one character after the colon is read, and a later /f: replaces an earlier one.
      if (arg.size() < 4 || arg[2] != ':') return false;
      face = FaceByLetter(arg[3]);
      return face.has_value();
    case 'I':
      // Six characters mean a name of at least three. CodeNone doubles as "not given yet", so a
      // second /i: is refused once the first has named a known code.
      if (arg.size() < 6 || arg[2] != ':' || cmd.Convert.CodeIn != CodeNone) return false;
      cmd.Convert.CodeIn = CodeByName(std::string_view(arg).substr(3));
      // A known name clears what an earlier unknown one left, so no warning outlives it.
      cmd.UnknownCodeIn = cmd.Convert.CodeIn == CodeNone ? arg.substr(3) : std::string();
      return true;
    case 'O':
      if (arg.size() < 6 || arg[2] != ':' || cmd.Convert.CodeOut != CodeNone) return false;
      // An unknown name still returns true here and leaves CodeNone, which the parser refuses at
      // its end unless only detection is asked for.
      cmd.Convert.CodeOut = CodeByName(std::string_view(arg).substr(3));
      return true;
    default:
      return false;
  }
}

}  // namespace

Parsed ParseCommandLine(const std::vector<std::string>& args, CommandLine& cmd,
                        bool stdinByDefault) {
  // Runs over every argument before any is checked, so "/x /?" still gives the help though /x is
  // no option. The first match decides.
  for (const std::string& arg : args) {
    if (IsOption(arg) && arg.size() == 2 && AsciiUpper(arg[1]) == 'L') {
      cmd.ListCodes = true;
      return Parsed::Run;
    }
    if (arg == "--help" || arg == "-h" || arg == "-H" || arg == "/?" || arg == "-?") {
      return Parsed::Help;
    }
    if (arg == "--version" || arg == "/v" || arg == "/V" || arg == "-v" || arg == "-V") {
      return Parsed::Version;
    }
  }
  cmd.FileIn.clear();
  cmd.FileOut.clear();
  // Both codes must start as CodeNone, or ReadOption would take the first /i: or /o: for a
  // repeated one.
  cmd.Convert.CodeIn = CodeNone;
  cmd.Convert.CodeOut = CodeNone;
  // Held apart until all arguments are read, since /f: may come before the /o: its default depends
  // on.
  std::optional<Face> face;

  for (const std::string& arg : args) {
    if (IsOption(arg)) {
      if (!ReadOption(arg, cmd, face)) return Parsed::Bad;
    } else if (cmd.FileIn.empty()) {
      cmd.FileIn = arg;
    } else if (cmd.FileOut.empty()) {
      cmd.FileOut = arg;
    } else {
      return Parsed::Bad;
    }
  }

  if (cmd.FileIn.empty() && stdinByDefault) cmd.FileIn.push_back('-');  // "-": standard input
  // Detection alone needs no output code.
  if ((cmd.Convert.CodeOut == CodeNone && !cmd.DetectOnly) || cmd.FileIn.empty()) {
    return Parsed::Bad;
  }
  cmd.Convert.Face = FaceFor(cmd.Convert.CodeOut, face);
  // Must follow the standard input default above: "-" is copied too, so input from the stream goes
  // to standard output, and a named file is converted in place.
  if (cmd.FileOut.empty()) cmd.FileOut = cmd.FileIn;
  return Parsed::Run;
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
      // Pads only before the first other spelling, so a code without one gets no trailing spaces.
      // A name of four letters gains six. Names must stay within the column, as resize would cut a
      // longer one.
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
  std::string codes;
  for (const CodeKind code : kCodes) {
    if (!codes.empty()) codes += ", ";
    codes += CodeName(code);
  }
  const std::string valid = "  * Valid values of 'xxx' are: " + codes + " (/l: other spellings)\n";
  return "Syntax: wenkit [CodeIn] <CodeOut> [Face] [Options] <FileIn> [FileOut]\n"
         "\n"
         "[CodeIn] (optional, default is auto-detect)\n"
         "  /i:xxx    where 'xxx' is the coding method of the input file\n" +
         valid +
         "\n"
         "<CodeOut>\n"
         "  /o:xxx   where 'xxx' is the coding method of the output file\n" +
         valid +
         "\n"
         "[Face] (optional, default is /f:T for BIG5 output, /f:S for GBK, /f:D otherwise)\n"
         "  /f:x    where 'x' is the typeface of output file\n"
         "  * Valid values of 'x' are: T (traditional), S (simplified), D (default)\n"
         "\n"
         "[Options]\n"
         "  /b    keep the old bytes of a file converted in place as a .bak file\n"
         "  /q    quiet: no progress lines (refusals and errors are still shown)\n"
         "  /cu   decode numeric character references such as &#20013;\n"
         "  /e    strict: refuse an input that holds a byte its code cannot read,\n"
         "        naming its offset, instead of writing U+FFFD or \"?\" for it\n"
         "  /nb   no byte-order mark on UTF8 output\n"
         "  /d    detect only: print each file's code and how it was told, convert nothing\n"
         "  /l    list the codes and their other spellings\n"
         "  /v, --version    print the version\n"
         "  /?, -h, --help   print this text\n"
         "\n"
         "<FileIn> \n"
         "  Input Filename; '*' and '?' convert every matching file of its folder\n"
         "  (quote the pattern for the shell); '-' is standard input, which is also\n"
         "  read when no name is given and standard input is not a terminal\n"
         "\n"
         "[FileOut] (optional, FileIn will be overwritten if this param is omitted)\n"
         "  Output Filename, or a pattern such as 'out/*.txt'; '-' is standard output.\n"
         "\n"
         "Exit status: 0 done, 1 a file was not converted or an error ended the run,\n"
         "2 the command line cannot be run.\n"
         "\n" +
         VersionLine();
}

std::string VersionLine() {
  std::string line = "wenkit ";
  for (const int part : {WENKIT_VERSION_MAJOR, WENKIT_VERSION_MINOR, WENKIT_VERSION_PATCH}) {
    // The line ends in a space only before the first number, so 1, 2 and 3 give "wenkit 1.2.3".
    if (line.back() != ' ') line += '.';
    line += std::to_string(part);
  }
  return line;
}

}  // namespace wenkit
