// The rules the program and the library share, run through both over the
// same cases: the same bytes from the command line as from the C API, and
// for each rule a case whose bytes show the rule itself.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "convert/ConvertRules.h"
#include "e2e/Harness.h"
#include "support/TempDir.h"
#include "wenkit/wenkit.h"

namespace wenkit::test {
namespace {

struct RuleCase {
  const char* rule;
  std::string input;
  const char* codeIn;  // nullptr: detected
  const char* codeOut;
  const char* face;                     // nullptr: none asked for
  std::optional<std::string> expected;  // the bytes the rule gives, where a case pins them
};

// What the library makes of the input with the program's phrase data; none
// when it refuses the arguments.
std::optional<std::string> LibraryOutput(const Sandbox& box, const RuleCase& c) {
  const std::string dataDir = box.ProgramDir().substr(0, box.ProgramDir().size() - 1);
  wenkit_converter* converter = wenkit_open_with(c.codeIn, c.codeOut, c.face, 0, dataDir.c_str());
  if (converter == nullptr) return std::nullopt;
  size_t length = 0;
  char* bytes = wenkit_convert(converter, c.input.data(), c.input.size(), &length);
  std::optional<std::string> out;
  if (bytes != nullptr) out = std::string(bytes, length);
  wenkit_free(bytes);
  wenkit_close(converter);
  return out;
}

// What the program writes for it; none when it refuses the command line.
std::optional<std::string> ProgramOutput(const Sandbox& box, const RuleCase& c) {
  WriteFile(box / "in.txt", c.input);
  std::vector<std::string> args;
  if (c.codeIn != nullptr) args.push_back(std::string("/i:") + c.codeIn);
  args.push_back(std::string("/o:") + c.codeOut);
  if (c.face != nullptr) args.push_back(std::string("/f:") + c.face);
  args.insert(args.end(), {"in.txt", "out.txt"});
  const RunResult run = box.Run(args);
  if (run.out.find("**** DONE! ****") == std::string::npos) return std::nullopt;
  return ReadFile(box / "out.txt");
}

std::string Lower(const std::string& name) {
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

TEST(SharedRulesE2E, ProgramAndLibraryAgreeOnEveryRule) {
  const std::string hairGbk = "\xCD\xB7\xB7\xA2";           // 头发
  const std::string hairBig5 = "\xC0\x59\xBE\x76";          // 頭髮, the phrase's own form
  const std::string hairUtf8 = "\xE5\xA4\xB4\xE5\x8F\x91";  // 头发
  std::vector<RuleCase> cases = {
      // The face a Big5 output forces: traditional, asked for or not, even
      // when simplified is asked for; the phrase set of that face is loaded.
      {"Big5 forces traditional", hairGbk, "GBK", "BIG5", nullptr, hairBig5},
      {"Big5 refuses simplified", hairGbk, "GBK", "BIG5", "S", hairBig5},
      {"Big5 keeps default", hairGbk, "GBK", "BIG5", "D", std::nullopt},
      // GBK output simplifies unless asked otherwise; Unicode keeps the face.
      {"GBK simplifies", hairBig5, "BIG5", "GBK", nullptr, hairGbk},
      {"GBK may carry traditional", hairGbk, "GBK", "GBK", "T", std::nullopt},
      {"UTF-8 keeps the face", hairGbk, "GBK", "UTF8", nullptr, "\xEF\xBB\xBF" + hairUtf8},
      {"UTF-8 made traditional", hairGbk, "GBK", "UTF8", "T", std::nullopt},
      {"UTF-8 made simplified", hairBig5, "BIG5", "UTF8", "S", std::nullopt},
      // Detection that tells nothing reads GBK: 0x80 is the euro sign there,
      // no character in Big5.
      {"nothing detected is GBK", "a\x80z", nullptr, "UTF8", nullptr,
       "\xEF\xBB\xBF"
       "a\xE2\x82\xAC"
       "z"},
      {"detected Big5", hairBig5 + hairBig5, nullptr, "UTF8", "D", std::nullopt},
      // Names that spell no code are refused by both.
      {"not a code name", "a", "GBK", "UTF-9", nullptr, std::nullopt},
  };
  // Every spelling of every code, as written and in lower case, both ways.
  std::deque<std::string> names;  // the cases point into these
  for (const CodeSpelling& spelling : kCodeSpellings) {
    names.emplace_back(spelling.Name);
    names.push_back(Lower(names.back()));
  }
  for (const std::string& name : names) {
    cases.push_back({"spelling (output)", hairGbk, "GBK", name.c_str(), nullptr, {}});
    cases.push_back({"spelling (input)", hairBig5, name.c_str(), "UTF8", "D", {}});
  }

  const Sandbox box;
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + ": /o:" + c.codeOut +
                 (c.face ? std::string(" /f:") + c.face : ""));
    const std::optional<std::string> program = ProgramOutput(box, c);
    const std::optional<std::string> library = LibraryOutput(box, c);
    EXPECT_EQ(program, library) << "the program and the library differ";
    if (c.expected) {
      EXPECT_EQ(program, c.expected);
    }
  }
}

}  // namespace
}  // namespace wenkit::test
