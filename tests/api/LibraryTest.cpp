// The C functions around the conversion: the version, the faces' names,
// and what a failure tells besides its message.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/TempDir.h"
#include "wenkit/wenkit.h"

namespace {

// Turns a failure into text beginning "failed: ", so a plain comparison shows the library's
// message. The converter stays the caller's to close.
std::string ConvertWhole(wenkit_converter* c, std::string_view text) {
  size_t n = 0;
  char* out = wenkit_convert(c, text.data(), text.size(), &n);
  if (out == nullptr) return std::string("failed: ") + wenkit_error();
  // Copied by length, so a NUL inside the output would not cut it short; the library's buffer then
  // goes back through wenkit_free.
  std::string bytes(out, n);
  wenkit_free(out);
  return bytes;
}

TEST(Library, VersionAndFaceWords) {
  EXPECT_STREQ(wenkit_version(), WENKIT_VERSION);
  // The bytes show that the phrase set ran: the table alone turns B7 A2 into B5 6F (發), the phrase
  // makes it BE 76 (髮).
  const std::string expected = "\xC0\x59\xBE\x76";  // 頭髮
  for (const char* face : {"Traditional", "traditional", "TRADITIONAL", "t", "T"}) {
    wenkit_converter* c = wenkit_open("GBK", "BIG5", face);
    ASSERT_NE(c, nullptr) << face;
    EXPECT_EQ(ConvertWhole(c, "\xCD\xB7\xB7\xA2"), expected) << face;
    wenkit_close(c);
  }
  for (const char* face : {"Simplified", "default", "s", "D"}) {
    wenkit_converter* c = wenkit_open("GBK", "UTF8", face);
    EXPECT_NE(c, nullptr) << face;
    wenkit_close(c);
  }
  // A face must match as a whole word: neither the beginning "Trad" nor a longer "Traditionalx"
  // will do.
  for (const char* face : {"Trad", "X", "", "Traditionalx"}) {
    EXPECT_EQ(wenkit_open("GBK", "BIG5", face), nullptr) << face;
    EXPECT_NE(std::string(wenkit_error()).find(std::string("\"") + face + "\""),
              std::string::npos)
        << wenkit_error();
  }
}

// The spellings come from the table the command line reads too.
TEST(Library, EveryCodeSpellingOfTheCommandLine) {
  const std::string big5 = "\xC0\x59\xBE\x76";  // 頭髮, by the phrase set
  for (const char* gbk : {"GBK", "cp936", "Windows-936", "gb2312"}) {
    for (const char* out : {"BIG5", "cp950", "windows-950"}) {
      // A null face takes the default of the output code, which is Traditional for BIG5, so the
      // phrase set applies here too.
      wenkit_converter* c = wenkit_open(gbk, out, nullptr);
      ASSERT_NE(c, nullptr) << gbk << " " << out << ": " << wenkit_error();
      EXPECT_EQ(ConvertWhole(c, "\xCD\xB7\xB7\xA2"), big5) << gbk << " " << out;
      wenkit_close(c);
    }
  }
  for (const char* name : {"utf-8", "UTF-16LE", "utf-16be", "GB18030", "gb18030"}) {
    wenkit_converter* c = wenkit_open(name, name, "D");
    EXPECT_NE(c, nullptr) << name << ": " << wenkit_error();
    wenkit_close(c);
  }
  // UTF-16 without LE or BE does not say the byte order and is no code name.
  EXPECT_EQ(wenkit_open("GBK", "UTF-16", nullptr), nullptr);
}

TEST(Library, AFailureTellsItsKindAndTheSystemsErrorNumber) {
  wenkit::test::TempDir dir;
  wenkit::test::WriteFile(dir / "gbfix.dat", "no phrase data");
  // Two header lines and no phrase make a valid file, while the text in gbfix.dat above does not.
  wenkit::test::WriteFile(dir / "b5fix.dat", "h\r\nh\r\n");
  const std::string missing = dir / "missing";
  struct Case {
    const char* codeIn;
    const char* codeOut;
    const char* face;
    unsigned options;
    std::string dataDir;  // "-": none
    int kind;
    // Stays 0 unless a system call failed: the missing folder gives ENOENT, but the malformed
    // gbfix.dat can be read and gives 0.
    int systemError;
  };
  const Case cases[] = {
      {"UTF-16", "BIG5", "T", 0, "-", WENKIT_ERROR_ARGUMENT, 0},
      {"GBK", "BIG5", "X", 0, "-", WENKIT_ERROR_ARGUMENT, 0},
      {"GBK", "BIG5", "T", 0x8, "-", WENKIT_ERROR_ARGUMENT, 0},
      {"GBK", "BIG5", "T", 0, "", WENKIT_ERROR_ARGUMENT, 0},
      {"GBK", "BIG5", "T", 0, missing, WENKIT_ERROR_DATA_FILE, ENOENT},
      {"BIG5", "GBK", "S", 0, dir.Path(), WENKIT_ERROR_DATA_FILE, 0},
  };
  for (const Case& c : cases) {
    const char* dataDir = c.dataDir == "-" ? nullptr : c.dataDir.c_str();
    EXPECT_EQ(wenkit_open_with(c.codeIn, c.codeOut, c.face, c.options, dataDir), nullptr);
    // Kind and number belong to the latest failure, so they are read before the next open.
    EXPECT_EQ(wenkit_error_kind(), c.kind) << wenkit_error();
    EXPECT_EQ(wenkit_error_errno(), c.systemError) << wenkit_error();
  }
  // b5fix.dat is phrase data without phrases.
  wenkit_converter* own = wenkit_open_with("GBK", "BIG5", "T", 0, dir.Path().c_str());
  // The same folder failed for GBK output above, so this success shows that BIG5 output reads
  // b5fix.dat and leaves the malformed gbfix.dat alone.
  ASSERT_NE(own, nullptr) << wenkit_error();
  wenkit_close(own);

  wenkit_converter* ncr = wenkit_open_with("GBK", "UTF8", nullptr, WENKIT_NCR, nullptr);
  // Opening succeeds here; the bad reference is found only while converting, hence the kind for
  // text.
  EXPECT_EQ(ConvertWhole(ncr, "&#1.5;"), "failed: '1.5' is not a valid integer value");
  EXPECT_EQ(wenkit_error_kind(), WENKIT_ERROR_TEXT);
  wenkit_close(ncr);
}

}  // namespace
