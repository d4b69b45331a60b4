/*
 * Runs ParseIniInteger and IniFile against real files in a temporary folder. Read tests load a
 * prepared text and compare typed results, where the default stands in for whatever is absent or
 * does not parse. Write tests compare the whole file afterwards, so a change to an unrelated byte
 * fails them too. The later tests cover what several writers share, the file itself: two objects,
 * then eight processes, must keep each other's keys. The last ones require a write that cannot be
 * done to throw and leave what was there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/FolderTurn.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// An empty value means that the text must be rejected as a whole, not read up to its first bad
// character.
struct IntegerCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(IniInteger, DecimalAndHexadecimalForms) {
  // Decimal text must fit the signed 32-bit range, while hexadecimal text gives a 32-bit pattern:
  // "$FFFFFFFF" is -1. The limit is on the value and not on the digit count, so the nine digits of
  // "$000000010" give 16 but "$100000000", which needs 33 bits, is rejected. A sign is accepted
  // before decimal digits only.
  const IntegerCase cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X1F", 31},
      {"$FFFFFFFF", -1},
      {"$000000010", 16},
      {"", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$100000000", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G1", std::nullopt},
      {"-$1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIniInteger(c.text), c.value) << "text: '" << c.text << "'";
  }
}

// GoogleTest builds a new fixture for each test, so no test sees the Wenkit.ini of another.
class IniFileTest : public ::testing::Test {
 protected:
  // Returns the path of the file it wrote, so that a call can stand directly as the constructor
  // argument of IniFile.
  std::string Ini(std::string_view content) {
    WriteFile(dir / "Wenkit.ini", content);
    return dir / "Wenkit.ini";
  }
  TempDir dir;
};

TEST_F(IniFileTest, ReadsMatchNamesWithoutRegardToCase) {
  // The section and its first key carry stray blanks and another letter case on purpose. "
  // fixhtmlcharset =  1  " must read as 1, although the section [Other] above holds the same key
  // with 0.
  IniFile ini(
      Ini("; settings\n"
          "[Other]\nFixHtmlCharset=0\n"
          "  [ data ]  \n"
          "  fixhtmlcharset =  1  \n"
          ";Ignore=*.skip\n"
          "HtmlType = *.htm*,*.asp \n"
          "Age=$10\n"
          "Bad=12x\n"
          "Empty=\n"
          "Zero=0\n"
          "FixHtmlCharset=5\n"
          "[Later]\nAddBOMtoUTF8=1\n"));
  EXPECT_EQ(ini.ReadInteger("DATA", "FIXHTMLCHARSET", 9), 1);  // the first of two keys
  EXPECT_EQ(ini.ReadString("Data", "HtmlType", "?"), "*.htm*,*.asp");
  EXPECT_EQ(ini.ReadInteger("Data", "age", 0), 16);
  // "12x" is present but is no integer, so the caller's default comes back, not the leading 12.
  EXPECT_EQ(ini.ReadInteger("Data", "Bad", -3), -3);
  // An empty value counts as present: as a string it is returned as it is, but as an integer it
  // does not parse and gives the default.
  EXPECT_EQ(ini.ReadInteger("Data", "Empty", 8), 8);
  EXPECT_EQ(ini.ReadString("Data", "Empty", "dflt"), "");
  EXPECT_TRUE(ini.ReadBool("Data", "FixHtmlCharset", false));
  EXPECT_FALSE(ini.ReadBool("Data", "Zero", true));
  // Reading the same bad text with both defaults proves that the result is the default and not a
  // fixed value.
  EXPECT_TRUE(ini.ReadBool("Data", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("Data", "Bad", false));

  // A commented key, a key of another section and a missing section are absent.
  EXPECT_EQ(ini.ReadString("Data", "Ignore", "none"), "none");
  EXPECT_FALSE(ini.ValueExists("Data", "Ignore"));
  EXPECT_FALSE(ini.ValueExists("Data", "AddBOMtoUTF8"));
  EXPECT_TRUE(ini.ValueExists("later", "addbomtoutf8"));
  EXPECT_TRUE(ini.ValueExists("Data", "Empty"));
  EXPECT_FALSE(ini.ValueExists("Nowhere", "Zero"));
  EXPECT_EQ(ini.ReadInteger("Nowhere", "Zero", 77), 77);
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  IniFile ini(dir / "absent.ini");
  EXPECT_EQ(ini.ReadInteger("Data", "Key", 12), 12);
  EXPECT_EQ(ini.ReadString("Data", "Key", "d"), "d");
  EXPECT_FALSE(ini.ValueExists("Data", "Key"));
}

TEST_F(IniFileTest, ValueIsReadUpTo2047Characters) {
  std::string longValue(3000, 'v');
  // Index 2046 holds the 2047th character, the last one kept, and index 2047 the first one cut.
  // Since 'E' occurs once, finding it at the end fixes the limit exactly.
  longValue[2046] = 'E';
  longValue[2047] = 'X';
  IniFile ini(Ini("[Data]\nLong=" + longValue + "\n"));
  std::string read = ini.ReadString("Data", "Long", "");
  EXPECT_EQ(read.size(), IniFile::MaxValueLength);
  EXPECT_EQ(read.back(), 'E');
}

// One write and the exact bytes of the file before and after it. An empty "before" is an existing
// file of no bytes, unlike nullptr.
struct RewriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsTheRest) {
  // A replaced line keeps its text up to and including "=", so "  Age = 1" becomes "  Age =22":
  // the blank after the sign goes with the old value. Added lines take the line ending the file
  // already uses, and "\n" where there is none to follow. A last line without an ending gets one
  // only when something is added below it.
  const RewriteCase cases[] = {
      {"replace in place, other spelling kept", "; top\n[Data]\n  Age = 1\nOther=x\n", "data",
       "AGE", "22", "; top\n[Data]\n  Age =22\nOther=x\n"},
      {"replace keeps CRLF lines", "[Data]\r\nA=1\r\nB=2\r\n", "Data", "b", "3",
       "[Data]\r\nA=1\r\nB=3\r\n"},
      {"append at the end of the section, before blank lines", "[Data]\nA=1\n\n[Next]\nB=2\n",
       "Data", "C", "3", "[Data]\nA=1\nC=3\n\n[Next]\nB=2\n"},
      {"append after a comment that ends the section", "[Data]\nA=1\n;note\n[Next]\n", "Data", "C",
       "3", "[Data]\nA=1\n;note\nC=3\n[Next]\n"},
      {"append uses the file's CRLF style", "[Data]\r\nA=1\r\n", "Data", "C", "3",
       "[Data]\r\nA=1\r\nC=3\r\n"},
      {"append after a last line without ending", "[Data]\nA=1", "Data", "C", "3",
       "[Data]\nA=1\nC=3\n"},
      {"replace a last line without ending", "[Data]\nA=1", "Data", "A", "2", "[Data]\nA=2"},
      {"missing section is added at the end", "[Other]\r\nX=1\r\n", "Data", "A", "1",
       "[Other]\r\nX=1\r\n[Data]\r\nA=1\r\n"},
      {"missing file is created", nullptr, "Data", "Agegbfix", "123", "[Data]\nAgegbfix=123\n"},
      {"empty file gets the section", "", "Data", "A", "", "[Data]\nA=\n"},
      {"a UTF-8 mark stays before the section", "\xEF\xBB\xBF[Data]\nA=1\n", "Data", "A", "2",
       "\xEF\xBB\xBF[Data]\nA=2\n"},
      {"a key added below a section after a mark", "\xEF\xBB\xBF[Data]\r\nA=1", "Data", "B", "2",
       "\xEF\xBB\xBF[Data]\r\nA=1\r\nB=2\r\n"},
      {"a file of just a mark", "\xEF\xBB\xBF", "Data", "A", "1", "\xEF\xBB\xBF[Data]\nA=1\n"},

  };
  for (const auto& c : cases) {
    std::string path = dir / "rewrite.ini";
    // Clears the file of the previous row, so that a row with nullptr really starts without one.
    // The call fails harmlessly on the first row.
    std::remove(path.c_str());
    if (c.before) WriteFile(path, c.before);
    IniFile(path).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(path), c.after) << c.name;
  }
}

TEST_F(IniFileTest, WrittenValuesReadBack) {
  IniFile ini(dir / "Wenkit.ini");
  ini.WriteInteger("Data", "Age", -123456);
  ini.WriteBool("Data", "Flag", true);
  ini.WriteBool("Data", "Off", false);
  ini.WriteString("Data", "Text", "*.htm*");
  EXPECT_EQ(ini.ReadInteger("data", "age", 0), -123456);
  EXPECT_TRUE(ini.ReadBool("Data", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Data", "Off", true));
  EXPECT_EQ(ini.ReadString("Data", "Text", ""), "*.htm*");
  // Keys stand in the order of their first write, below one section header, and booleans are
  // stored as 1 and 0.
  EXPECT_EQ(ReadFile(ini.Path()), "[Data]\nAge=-123456\nFlag=1\nOff=0\nText=*.htm*\n");
}

TEST_F(IniFileTest, SeveralKeysAreWrittenInOneRewrite) {
  // One key replaced in place, one added below the section's last line.
  const std::string path = Ini("[Data]\r\nAge=1\r\nOther=x\r\n\r\n[Next]\r\nA=1\r\n");
  {
    // WriteStrings takes the turn as an argument, so the caller must create it first. The block
    // ends it before the file is compared and before the next turn on the same folder.
    const FolderTurn turn(dir.Path());
    IniFile(path).WriteStrings("data", {{"AGE", "2"}, {"Digest", "00ff"}}, turn);
  }
  // "AGE" finds the existing line and keeps its spelling, while Digest lands after Other=x and
  // before the blank line, with CRLF.
  EXPECT_EQ(ReadFile(path), "[Data]\r\nAge=2\r\nOther=x\r\nDigest=00ff\r\n\r\n[Next]\r\nA=1\r\n");
  // In a new file, both below one new section.
  const std::string fresh = dir / "fresh.ini";
  {
    const FolderTurn turn(dir.Path());
    IniFile(fresh).WriteStrings("Data", {{"A", "1"}, {"B", "2"}}, turn);
  }
  EXPECT_EQ(ReadFile(fresh), "[Data]\nA=1\nB=2\n");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersWrites) {
  // Both objects exist before the file does, so content remembered from construction would miss
  // the other object's key.
  IniFile first(dir / "Wenkit.ini");
  IniFile second(dir / "Wenkit.ini");
  first.WriteInteger("Data", "Agegbfix", 1);
  second.WriteInteger("Data", "Ageb5fix", 2);
  EXPECT_EQ(first.ReadInteger("Data", "Ageb5fix", 0), 2);
  EXPECT_EQ(second.ReadInteger("Data", "Agegbfix", 0), 1);
}

TEST_F(IniFileTest, WritersInSeveralProcessesKeepEachOthersKeys) {
  // Runs sharing one program folder write their keys at the same moment;
  // each write reads the file and replaces it whole, and none may drop a
  // key that another process wrote meanwhile.
  constexpr int kWriters = 8;
  // Each child counts its own key from 1 to 40, which makes 320 competing rewrites of one file.
  constexpr int kRounds = 40;
  const std::string path = dir / "Wenkit.ini";
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      // No exception may leave the child, or it would unwind into its copy of the test runner.
      // Failure becomes status 1, and _exit ends the child without running destructors or exit
      // handlers that belong to the parent.
      try {
        IniFile ini(path);
        for (int round = 1; round <= kRounds; ++round) {
          ini.WriteInteger("Data", "Key" + std::to_string(w), round);
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  // All children must have ended before the file is read, or a key could still be below its last
  // value.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniFile ini(path);
  for (int w = 0; w < kWriters; ++w) {
    // A dropped key shows as the default 0, and a write undone by another process as a number
    // below 40.
    EXPECT_EQ(ini.ReadInteger("Data", "Key" + std::to_string(w), 0), kRounds) << "writer " << w;
  }
}

TEST_F(IniFileTest, FailedWriteRaisesUnableToWrite) {
  WriteFile(dir / "plain", "not a directory");
  // The first folder does not exist and the second is a plain file. A write must fail for both, so
  // it does not create missing folders.
  const std::string paths[] = {dir / "missing/Wenkit.ini", dir / "plain/Wenkit.ini"};
  for (const auto& path : paths) {
    IniFile ini(path);
    try {
      ini.WriteInteger("Data", "A", 1);
      // Reached only when the write did not throw; without it a silent success would pass the
      // test.
      ADD_FAILURE() << "no error for " << path;
    } catch (const Error& e) {
      EXPECT_EQ(e.Kind(), "EIniFileError");
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
  }
}

TEST_F(IniFileTest, ReadOnlyFileIsNeverOverwritten) {
  std::string path = Ini("[Data]\nA=1\n");
  // Mode 0444 alone does not prevent replacing a file by rename, which needs write permission on
  // the folder only. The refusal must therefore hold for a writer that replaces the file whole.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Data", "A", 0), 1);
  EXPECT_THROW(ini.WriteInteger("Data", "A", 2), Error);
  EXPECT_EQ(ReadFile(path), "[Data]\nA=1\n");
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten) {
  // A directory in the file's place cannot be read; it gives defaults and
  // refuses writes instead of being replaced by a file holding one key.
  std::string path = dir / "Wenkit.ini";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Data", "A", 4), 4);
  EXPECT_THROW(ini.WriteInteger("Data", "A", 1), Error);
}

}  // namespace
}  // namespace wenkit
