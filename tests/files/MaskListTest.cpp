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

const char* const kIgnoreDefault =
    "*.exe,*.dll,*.com,*.sys,*.vxd,*.drv,*.zip,*.rar,*.xl?,*.bmp,*.gif,*.jpg,*.hlp,*.chm,*.pdf,*."
    "au,*.mid,*.wav,*.mp3,*.class,*.swf";

TEST(MaskList, SplitsOnCommasLowerCasesAndKeepsInnerEmptyItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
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
  const std::string dir_ = temp_.Path();
};

TEST_F(MaskListTest, IgnoredNamesUnderTheDefaultList) {
  const MaskList ignoreList{kIgnoreDefault};
  struct Case {
    const char* name;
    bool ignored;
  };
  const Case cases[] = {
      {"a.exe", true},          {"A.EXE", true},
      {"book.xlsx", true},      {"x.au.txt", true},
      {"my.company.txt", true}, {"a.txt", false},
      {"page.htm", false},      {"exe", false},
      {"Song.MP3", true},       {"\xe4\xb8\xad.ZIP", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsIgnoredName(ignoreList, c.name), c.ignored) << c.name;
}

TEST_F(MaskListTest, ItemsAreTrimmedAndEmptyItemsMatchNothing) {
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
  EXPECT_THROW(IsIgnoredName(ignoreList, "x.b"), EMaskError);
}

TEST_F(MaskListTest, HtmlTypeMatchesTheWholePathOfAnExistingFile) {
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
  const std::string sig("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  EXPECT_TRUE(IsCompoundDocument(Write("doc.txt", sig + "rest")));
  EXPECT_TRUE(IsCompoundDocument(Write("exact.txt", sig)));
  EXPECT_FALSE(IsCompoundDocument(Write("short.txt", sig.substr(0, 7))));
  EXPECT_FALSE(IsCompoundDocument(Write("other.txt", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0")));
  EXPECT_FALSE(IsCompoundDocument(Write("empty.txt", "")));
  try {
    IsCompoundDocument(dir_ + "/missing.txt");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EFOpenError");
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir_ + "/missing.txt");
  }
}

TEST_F(MaskListTest, FifoIsNoCompoundDocumentAndIsNotWaitedOn) {
  const std::string fifo = dir_ + "/pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(IsCompoundDocument(fifo));  // would block forever if opened for a read
}

}  // namespace
}  // namespace wenkit
