/*
 * Feeds argument vectors to ParseCommandLine and checks its verdict (Run, Bad, Help or Version)
 * together with the fields it fills in. Tables of cases drive most of the tests, and each case
 * starts from a fresh CommandLine, since the parser writes its results into the object it is
 * given. What was set before a bad option is checked too, so the order of arguments matters in the
 * failing cases. The remaining tests hold the wording of the usage text, the code list, the
 * warning and the version line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace wenkit {
namespace {

// Flags as letters: q Quiet, b Backup, n DecodeNcr, m NoMark, d DetectOnly.
std::string FlagLetters(const CommandLine& cmd) {
  // The letters come in this fixed order, whatever the order of the arguments: "/B", "-q", "/cU"
  // still give "qbn".
  std::string s;
  if (cmd.Quiet) s += 'q';
  if (cmd.Backup) s += 'b';
  if (cmd.Convert.DecodeNcr) s += 'n';
  if (cmd.NoMark) s += 'm';
  if (cmd.DetectOnly) s += 'd';
  return s;
}

struct ParseCase {
  std::vector<std::string> args;
  bool ok;
  // Compared after a failure as well: parsing stops at the first bad option, so "/q", "/x" leaves
  // "q" but "/x", "/q" leaves nothing.
  const char* flags;
  // The parsed fields; checked only when the parse succeeds.
  const char* fileIn = "";
  const char* fileOut = "";
  // CodeNone as the input code means that no known code was named and the input's code is to be
  // detected.
  CodeKind codeIn = CodeNone;
  CodeKind codeOut = CodeNone;
  wenkit::Face face = Default;
};

TEST(ParseCommandLine, ArgumentVectors) {
  // With one name, the output name equals the input name. The last face given wins, except that
  // BIG5 output is Traditional even with /f:S. An unknown code such as xyz is passed over and a
  // later one may fill its place, but two different known codes for the same side fail.
  const ParseCase cases[] = {
      // Defaults derived from the output code.
      {{"/o:utf8", "a.txt"}, true, "", "a.txt", "a.txt", CodeNone, UTF8, Default},
      {{"/o:BIG5", "a"}, true, "", "a", "a", CodeNone, BIG5, Traditional},
      {{"/o:GBK", "a"}, true, "", "a", "a", CodeNone, GBK, Simplified},
      {{"/o:ULE", "a"}, true, "", "a", "a", CodeNone, ULE, Default},
      {{"/o:ube", "a"}, true, "", "a", "a", CodeNone, UBE, Default},
      {{"-O:big5", "A.TXT"}, true, "", "A.TXT", "A.TXT", CodeNone, BIG5, Traditional},
      // Faces.
      {{"/o:BIG5", "/f:S", "a"}, true, "", "a", "a", CodeNone, BIG5, Traditional},
      {{"/o:GBK", "/f:T", "a"}, true, "", "a", "a", CodeNone, GBK, Traditional},
      {{"/o:UTF8", "/f:Simplified", "a"}, true, "", "a", "a", CodeNone, UTF8, Simplified},
      {{"/o:GBK", "-F:d", "a"}, true, "", "a", "a", CodeNone, GBK, Default},
      {{"/f:T", "/f:S", "/o:UBE", "a"}, true, "", "a", "a", CodeNone, UBE, Simplified},
      // Input codes.
      {{"/i:GBK", "/o:BIG5", "a"}, true, "", "a", "a", GBK, BIG5, Traditional},
      {{"/i:xyz", "/i:GBK", "/o:BIG5", "a.txt"},
       true,
       "",
       "a.txt",
       "a.txt",
       GBK,
       BIG5,
       Traditional},
      {{"/i:xyz", "/o:GBK", "a"}, true, "", "a", "a", CodeNone, GBK, Simplified},
      {{"/o:xyz", "/o:UTF8", "a"}, true, "", "a", "a", CodeNone, UTF8, Default},
      // Other spellings of the codes, any case.
      {{"/o:UTF-8", "a"}, true, "", "a", "a", CodeNone, UTF8, Default},
      {{"/i:utf-16le", "/o:Utf-16BE", "a"}, true, "", "a", "a", ULE, UBE, Default},
      {{"/i:cp936", "/o:WINDOWS-950", "a"}, true, "", "a", "a", GBK, BIG5, Traditional},
      {{"/i:Windows-936", "/o:cp950", "a"}, true, "", "a", "a", GBK, BIG5, Traditional},
      {{"/i:gb2312", "/o:gb18030", "a"}, true, "", "a", "a", GBK, GB18030, Default},
      {{"/i:GB18030", "/o:GBK", "a"}, true, "", "a", "a", GB18030, GBK, Simplified},
      // Flags, any case, anywhere among the names.
      {{"a", "/B", "/o:GBK", "b", "-q", "/cU"}, true, "qbn", "a", "b", CodeNone, GBK, Simplified},
      {{"/i:ULE", "/o:UTF8", "in", "out", "/b", "/cu", "/q", "/f:T"},
       true,
       "qbn",
       "in",
       "out",
       ULE,
       UTF8,
       Traditional},
      // Absolute paths are names; "/" plus a further "/" is never an option.
      {{"/o:GBK", "/home/me/a.txt", "/tmp/out/"},
       true,
       "",
       "/home/me/a.txt",
       "/tmp/out/",
       CodeNone,
       GBK,
       Simplified},
      {{"/o:GBK", "/f:S/x"}, true, "", "/f:S/x", "/f:S/x", CodeNone, GBK, Simplified},
      // A lone "-" is standard input or output, never an option.
      {{"/o:UTF8", "-"}, true, "", "-", "-", CodeNone, UTF8, Default},
      {{"-", "/i:GBK", "/o:BIG5", "-"}, true, "", "-", "-", GBK, BIG5, Traditional},

      // Failures.
      {{"/o:UTF-16", "a"}, false, ""},
      {{"/i:GBK", "/i:BIG5", "/o:UTF8", "a.txt"}, false, ""},
      {{"/o:GBK", "/o:BIG5", "a"}, false, ""},
      {{"/o:ab", "a"}, false, ""},
      {{"/i:ab", "/o:GBK", "a"}, false, ""},
      {{"/o:GBK", "a", "b", "c"}, false, ""},
      {{"/o:GBK", "/b"}, false, "b"},
      {{"a", "b"}, false, ""},
      {{"/i:GBK", "a"}, false, ""},
      {{"/q", "/x", "a", "b"}, false, "q"},
      {{"/x", "/q", "a", "b"}, false, ""},
      {{"/o:GBK", "", "a"}, true, "", "a", "a", CodeNone, GBK, Simplified},
      // No mark on UTF-8 output; detection alone, which needs no output code.
      {{"/NB", "/o:UTF8", "a"}, true, "m", "a", "a", CodeNone, UTF8, Default},
      {{"/d", "a"}, true, "d", "a", "a", CodeNone, CodeNone, Default},
      {{"-D", "/i:BIG5", "*.txt"}, true, "d", "*.txt", "*.txt", BIG5, CodeNone, Default},
      {{"/nbx", "/o:UTF8", "a"}, false, ""},
      {{"/dd", "a"}, false, ""},
      {{"/d"}, false, "d"},
      // No upper limit on the count: repeated flags are harmless.
      {{"/o:GBK", "/q", "/b", "/cu", "/f:T", "/i:GBK", "a", "b", "/q", "/nb"},
       true,
       "qbnm",
       "a",
       "b",
       GBK,
       GBK,
       Traditional},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Brackets keep the arguments apart in a failure's trace, even those that are empty or hold
    // blanks.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    CommandLine cmd;
    const bool ok = ParseCommandLine(c.args, cmd) == Parsed::Run;
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(FlagLetters(cmd), c.flags);
    // The fields mean something only after a successful parse; a wrong verdict has already been
    // reported above.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(cmd.FileIn, c.fileIn);
    EXPECT_EQ(cmd.FileOut, c.fileOut);
    EXPECT_EQ(cmd.Convert.CodeIn, c.codeIn);
    EXPECT_EQ(cmd.Convert.CodeOut, c.codeOut);
    EXPECT_EQ(cmd.Convert.Face, c.face);
  }
}

// An /i: name that spells no code is kept for the warning; a later /i:
// that does spell one clears it.
TEST(ParseCommandLine, UnknownInputCodeIsKeptForItsWarning) {
  const struct {
    std::vector<std::string> args;
    const char* unknown;
  } cases[] = {
      {{"/i:UTF-16", "/o:GBK", "a"}, "UTF-16"},
      {{"/o:GBK", "a", "/i:latin1"}, "latin1"},
      {{"/i:xyz", "/i:GBK", "/o:BIG5", "a"}, ""},
      {{"/i:cp936", "/o:GBK", "a"}, ""},
      {{"/o:GBK", "a"}, ""},
  };
  for (const auto& c : cases) {
    CommandLine cmd;
    // An unknown input code does not fail the parse, unlike an unknown output code with no known
    // one beside it.
    ASSERT_EQ(ParseCommandLine(c.args, cmd), Parsed::Run) << c.unknown;
    EXPECT_EQ(cmd.UnknownCodeIn, c.unknown);
  }
  EXPECT_EQ(UnknownCodeInWarning("UTF-16"),
            "Unknown input code \"UTF-16\": the input's code is detected (see /l)");
}

// /l anywhere, alone or among other arguments however many or malformed,
// asks for the list and nothing else.
TEST(ParseCommandLine, ListOptionAsksForTheCodeList) {
  // Without /l, "/x" would be a bad option and three names one too many; /l overrides both.
  const std::vector<std::string> lines[] = {
      {"/l"}, {"-L"}, {"/o:GBK", "a", "/l"}, {"/x", "/l"}, {"a", "b", "c", "/l"}};
  for (const auto& args : lines) {
    CommandLine cmd;
    EXPECT_EQ(ParseCommandLine(args, cmd), Parsed::Run) << args.size();
    EXPECT_TRUE(cmd.ListCodes) << args.size();
  }
  CommandLine cmd;
  // Only the exact option counts: /l2 is malformed and must not ask for the list.
  EXPECT_EQ(ParseCommandLine({"/l2", "/o:GBK", "a"}, cmd), Parsed::Bad);
  EXPECT_FALSE(cmd.ListCodes);
  // Each line has the code's own name, padded to ten columns, then its other spellings. GB18030
  // has no others, so its line ends without padding, and no line break follows the last line.
  EXPECT_EQ(CodeList(),
            "ULE       UTF-16LE\n"
            "UBE       UTF-16BE\n"
            "UTF8      UTF-8\n"
            "GBK       CP936, GB2312, WINDOWS-936\n"
            "BIG5      CP950, WINDOWS-950\n"
            "GB18030");
}

TEST(ParseCommandLine, MalformedOptionsFail) {
  // An option must match to its end, so /b2 and /qq fail and -bq is not read as two flags. A code
  // or face follows a colon, not "=" or ";". A lone "/" is malformed, although a lone "-" is a
  // name.
  const char* malformed[] = {
      "/b2",  "/qq", "/c",  "/cux",   "/f:", "/f:X", "/x",   "/",    "/fS",
      "/f-S", "/i:", "/o:", "/o=GBK", "/cv", "-bq",  "/i:a", "/o:a", "/o;GBK"};
  for (const char* option : malformed) {
    CommandLine cmd;
    // Tried before and after arguments that would run on their own, so a bad option fails even
    // once the command is complete.
    EXPECT_EQ(ParseCommandLine({option, "/o:GBK", "a.txt"}, cmd), Parsed::Bad) << option;
    EXPECT_EQ(ParseCommandLine({"/o:GBK", "a.txt", option}, cmd), Parsed::Bad) << option;
  }
}

TEST(ParseCommandLine, HelpAndVersionWinWhereverTheyStand) {
  struct Case {
    std::vector<std::string> args;
    Parsed parsed;
  };
  // A bad option ahead of -h does not hide the help, but the words must match whole: --helpme and
  // /vv are bad options.
  const Case cases[] = {
      {{"--help"}, Parsed::Help},   {{"-h"}, Parsed::Help},
      {{"/?"}, Parsed::Help},       {{"/o:GBK", "a.txt", "--help"}, Parsed::Help},
      {{"/x", "-h"}, Parsed::Help}, {{"--version"}, Parsed::Version},
      {{"/v"}, Parsed::Version},    {{"/V", "/o:GBK", "a"}, Parsed::Version},
      {{"--helpme"}, Parsed::Bad},  {{"/vv"}, Parsed::Bad},
  };
  for (const Case& c : cases) {
    CommandLine cmd;
    // front() needs at least one argument in each row of the table.
    EXPECT_EQ(ParseCommandLine(c.args, cmd), c.parsed) << c.args.front();
  }
}

TEST(ParseCommandLine, NoInputNameReadsStandardInputOnlyWhenAllowed) {
  struct Case {
    std::vector<std::string> args;
    // Lets a command without names read "-", but only if it is otherwise complete: /o:UTF8 or /d
    // will do, while /q alone still lacks an output code.
    bool stdinByDefault;
    Parsed parsed;
  };
  const Case cases[] = {
      {{"/o:UTF8"}, true, Parsed::Run}, {{"/o:UTF8"}, false, Parsed::Bad},
      {{"/d"}, true, Parsed::Run},      {{}, true, Parsed::Bad},
      {{"/q"}, true, Parsed::Bad},      {{"/o:UTF8", "a"}, true, Parsed::Run},
  };
  for (const Case& c : cases) {
    CommandLine cmd;
    // The trace gives the count, since one row has no arguments and front() would be invalid
    // there.
    SCOPED_TRACE(::testing::Message() << c.args.size() << " arguments, " << c.stdinByDefault);
    ASSERT_EQ(ParseCommandLine(c.args, cmd, c.stdinByDefault), c.parsed);
    if (c.parsed != Parsed::Run) continue;
    // Holds for this table only: the one row with two arguments has its file name second. A row
    // with two options would need another rule.
    const std::string in = c.args.size() == 2 ? c.args[1] : "-";
    EXPECT_EQ(cmd.FileIn, in);
    EXPECT_EQ(cmd.FileOut, in);
  }
}

TEST(UsageText, NamesEveryOptionTheStreamsAndTheRealDefaultFace) {
  const std::string text = UsageText();
  // The blank after a short option keeps it from being found inside a longer word.
  for (const char* part :
       {"/i:xxx", "/o:xxx", "/f:x", "/b ", "/q ", "/cu ", "/nb ", "/d ", "/v, --version",
        "/?, -h, --help", "'-' is standard input", "'-' is standard output",
        "default is /f:T for BIG5 output, /f:S for GBK, /f:D otherwise", "Exit status: 0"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Syntax: wenkit [CodeIn] <CodeOut> [Face] [Options] <FileIn> [FileOut]");
  const std::string version = VersionLine();
  // Takes the last version.size() + 1 characters: a line break and the version line, so nothing
  // follows the version.
  EXPECT_EQ(text.substr(text.size() - version.size() - 1), '\n' + version);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(VersionLine, NameAndThreeNumbers) {
  const std::string line = VersionLine();
  ASSERT_TRUE(line.starts_with("wenkit "));
  // Stops the test on a mismatch, because substr(7) below relies on the seven characters of
  // "wenkit " being there.
  int dots = 0;
  for (const char c : line.substr(7)) {
    if (c == '.') {
      ++dots;
    } else {
      EXPECT_TRUE(c >= '0' && c <= '9') << line;
    }
  }
  // Two dots separate three numbers, as in 1.2.3.
  EXPECT_EQ(dots, 2) << line;
}

}  // namespace
}  // namespace wenkit
