/*
 * Covers the comma-separated mask lists and the content check that tells binary files from text. A
 * list is split and lower-cased when built; its masks are then tried against a name or a path,
 * with the loose matching of TMaskEx, where the end of a mask accepts any rest. The signature
 * tests write bytes into a scratch folder and ask about the file, so the answer rests on its
 * content and type and not on its name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/MaskList.h"
#include "files/MasksEx.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

namespace fs = std::filesystem;

// The literals join into one string; "*.au" is split across two of them, so neither may gain a
// space or comma at that seam.
const char* const kIgnoreDefault =
    "*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,*.hlp,*.chm,*.pdf,*."
    "au,*.mid,*.wav,*.mp3,*.class,*.swf,*.png,*.jpeg,*.webp,*.tif,*.gz,*.tgz,*.bz2,*.xz,*.zst,"
    "*.7z,*.tar,*.docx,*.pptx,*.odt,*.ods,*.odp,*.epub,*.apk,*.mp4,*.mkv,*.webm,*.ogg,*.flac,"
    "*.ttf,*.otf,*.woff,*.sqlite,*.pyc,*.wasm";

TEST(MaskList, SplitsOnCommasLowerCasesAndKeepsInnerEmptyItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // Only the empty item after a final comma is dropped: ",*.a,,*.b," keeps the one in front and
  // the one in the middle. Blanks stay in the items, and bytes outside ASCII are left as they are.
  const Case cases[] = {
      {"", {}},
      {",*.a,,*.b,", {"", "*.a", "", "*.b"}},
      {"a, b", {"a", " b"}},
      {"*.HTM*,X", {"*.htm*", "x"}},
      {"\xe4\xb8\xad.TXT", {"\xe4\xb8\xad.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskList(c.text).Items(), c.items) << c.text;
}

class MaskListTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteFile(temp_ / name, bytes);
    return temp_ / name;
  }
  test::TempDir temp_;
  // Taken from temp_, which therefore has to be declared first.
  const std::string dir_ = temp_.Path();
};

TEST_F(MaskListTest, IgnoredNamesUnderTheDefaultList) {
  const MaskList ignoreList{kIgnoreDefault};
  struct Case {
    const char* name;
    bool ignored;
  };
  // Masks match inside a name too: "*.com" finds ".com" in "my.company.txt", and "*.tar" ignores
  // "notes.tar.txt". "backup.sql" stays, because "*.sqlite" needs the longer literal.
  const Case cases[] = {
      {"a.exe", true},          {"A.EXE", true},
      {"book.xlsx", true},      {"x.au.txt", true},
      {"my.company.txt", true}, {"a.txt", false},
      {"page.htm", false},      {"exe", false},
      {"Song.MP3", true},       {"\xe4\xb8\xad.ZIP", true},
      {"logo.png", true},       {"src.tar.gz", true},
      {"b.7z", true},           {"notes.tar.txt", true},
      {"report.docx", true},    {"data.sqlite", true},
      {"readme.md", false},     {"backup.sql", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsIgnoredName(ignoreList, c.name), c.ignored) << c.name;
}

TEST_F(MaskListTest, ItemsAreTrimmedAndEmptyItemsMatchNothing) {
  // Splits into " *.a ", "", a tab and " *.b". The blank items have to be skipped, not compiled:
  // an empty mask matches every text, and "x.c" would then be ignored.
  const MaskList ignoreList{" *.a ,,\t, *.b"};
  EXPECT_TRUE(IsIgnoredName(ignoreList, "x.a"));
  EXPECT_TRUE(IsIgnoredName(ignoreList, "x.b"));
  EXPECT_FALSE(IsIgnoredName(ignoreList, "x.c"));
  EXPECT_FALSE(IsIgnoredName(MaskList(""), "x.a"));
}

TEST_F(MaskListTest, MalformedItemRaisesOnlyWhenReached) {
  const MaskList ignoreList{"*.a,[abc]"};
  // The first item matches before the bad one is reached.
  EXPECT_TRUE(IsIgnoredName(ignoreList, "x.a"));
  // "x.b" fails "*.a", so matching goes on to "[abc]", whose bracket holds no range and cannot be
  // compiled.
  EXPECT_THROW(IsIgnoredName(ignoreList, "x.b"), EMaskError);
}

TEST_F(MaskListTest, HtmlTypeMatchesTheWholePathOfAnExistingFile) {
  // The first mask fits any path with ".htm" in it, so the missing file and the directory below
  // are turned down for what they are, not for their names.
  const MaskList htmlTypes{"*.htm*,index.htm"};
  const std::string page = Write("Index.HTM", "<html>");
  const std::string text = Write("readme.txt", "x");
  EXPECT_TRUE(IsHtmlType(htmlTypes, page));
  EXPECT_FALSE(IsHtmlType(htmlTypes, text));
  EXPECT_FALSE(IsHtmlType(htmlTypes, dir_ + "/missing.htm"));
  fs::create_directory(dir_ + "/d.htm");
  EXPECT_FALSE(IsHtmlType(htmlTypes, dir_ + "/d.htm"));
  // A bare-name mask must match from the path's first character, so it never does.
  EXPECT_FALSE(IsHtmlType(MaskList("index.htm"), page));
}

TEST_F(MaskListTest, CompoundDocumentNeedsTheWholeSignature) {
  // The length is given so that the signature is exactly eight bytes; the cases below cut off the
  // last byte or change it.
  const std::string sig("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  EXPECT_TRUE(HasBinarySignature(Write("doc.txt", sig + "rest")));
  EXPECT_TRUE(HasBinarySignature(Write("exact.txt", sig)));
  EXPECT_FALSE(HasBinarySignature(Write("short.txt", sig.substr(0, 7))));
  EXPECT_FALSE(HasBinarySignature(Write("other.txt", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0")));
  EXPECT_FALSE(HasBinarySignature(Write("empty.txt", "")));
  // A file that cannot be opened raises an error instead of counting as text.
  try {
    HasBinarySignature(dir_ + "/missing.txt");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EFOpenError");
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir_ + "/missing.txt");
  }
}

// The first bytes of each binary format, and near misses that text may hold.
TEST_F(MaskListTest, BinarySignaturesWhateverTheName) {
  using namespace std::string_literals;
  // The tar mark counts only at offset 257; a row below puts it at 256 and expects text.
  const std::string tarHeader = std::string(257, 'a') + "ustar\0"s + "00";
  const struct {
    const char* what;
    // The s suffix keeps the NUL bytes inside the literals. Literals such as "\xFD" and "7zXZ" are
    // split because a hex escape would otherwise swallow the hex digits after it.
    std::string bytes;
    bool binary;
  } cases[] = {
      {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, true},
      {"GIF", "GIF89a\x01\0\x01\0"s, true},
      {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, true},
      {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, true},
      {"WAV", "RIFF\x24\0\0\0WAVEfmt "s, true},
      {"gzip", "\x1F\x8B\x08\0\0\0\0\0"s, true},
      {"bzip2", "BZh91AY&SY\x01\x02"s, true},
      {"xz",
       "\xFD"
       "7zXZ\0\0\x04"s,
       true},
      {"zstd", "\x28\xB5\x2F\xFD\x24\x04"s, true},
      {"zip, docx, jar", "PK\x03\x04\x14\0\x06\0"s, true},
      {"empty zip", "PK\x05\x06\0\0\0\0"s, true},
      {"7z", "7z\xBC\xAF\x27\x1C\0\x04"s, true},
      {"rar", "Rar!\x1A\x07\x01\0"s, true},
      {"tar", tarHeader, true},
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3"s, true},
      {"ELF",
       "\x7F"
       "ELF\x02\x01\x01\0"s,
       true},
      {"Mach-O", "\xCF\xFA\xED\xFE\x07\0\0\x01"s, true},
      {"Java class", "\xCA\xFE\xBA\xBE\0\0\0\x34"s, true},
      {"SQLite", "SQLite format 3\0\x10\0"s, true},
      {"Ogg", "OggS\0\x02\0\0"s, true},
      {"compound document", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, true},
      // Text that begins like one of them.
      {"GBK text 漱壕, the bytes of a class file", "\xCA\xFE\xBA\xBE\xD6\xD0\xCE\xC4"s, false},
      {"GBK text before a Mach-O number", "\xCE\xFA\xED\xFE\xD6\xD0\xCE\xC4"s, false},
      {"RIFF as a word", "RIFF and RAFF"s, false},
      {"BZh as a word", "BZh9 is a name"s, false},
      {"PDF in a sentence", "a %PDF- file"s, false},
      {"GIF without its version", "GIF image"s, false},
      {"ustar away from its place", std::string(256, 'a') + "ustar\0"s, false},
      {"PK as letters", "PK fire"s, false},
      {"UTF-8 text", "\xEF\xBB\xBF\xE4\xB8\xAD"s, false},
      {"UTF-16 text", "\xFF\xFE\x2D\x4E"s, false},
      {"empty", ""s, false},
  };
  for (const auto& c : cases) {
    // Every row overwrites the same file.txt, so a text-like name never hides binary content.
    EXPECT_EQ(HasBinarySignature(Write("file.txt", c.bytes)), c.binary) << c.what;
  }
}

TEST_F(MaskListTest, FifoIsNoCompoundDocumentAndIsNotWaitedOn) {
  const std::string fifo = dir_ + "/pipe.txt";
  // No writer ever opens this FIFO, so the answer has to come from the file's type before any
  // open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(HasBinarySignature(fifo));  // would block forever if opened for a read
}

}  // namespace
}  // namespace wenkit
