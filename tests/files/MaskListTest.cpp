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

TEST(ParseMaskList, SplitsOnCommasLowerCasesAndKeepsInnerEmptyItems) {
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
  std::vector<std::string> list = {"stale"};
  for (const Case& c : cases) {
    ParseMaskList(list, c.text);
    EXPECT_EQ(list, c.items) << c.text;
  }
}

class MaskListTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteFile(temp_ / name, bytes);
    return temp_ / name;
  }
  test::TempDir temp_;
  const std::string dir_ = temp_.Path();
  std::vector<std::string> IgnoreList, HtmlTypeList;
};

TEST_F(MaskListTest, IgnoredNamesUnderTheDefaultList) {
  ParseMaskList(IgnoreList, kIgnoreDefault);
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
  for (const Case& c : cases) EXPECT_EQ(IsIgnoredName(IgnoreList, c.name), c.ignored) << c.name;
}

TEST_F(MaskListTest, ItemsAreTrimmedAndEmptyItemsMatchNothing) {
  ParseMaskList(IgnoreList, " *.a ,,\t, *.b");
  EXPECT_TRUE(IsIgnoredName(IgnoreList, "x.a"));
  EXPECT_TRUE(IsIgnoredName(IgnoreList, "x.b"));
  EXPECT_FALSE(IsIgnoredName(IgnoreList, "x.c"));
  ParseMaskList(IgnoreList, "");
  EXPECT_FALSE(IsIgnoredName(IgnoreList, "x.a"));
}

TEST_F(MaskListTest, MalformedItemRaisesOnlyWhenReached) {
  ParseMaskList(IgnoreList, "*.a,[abc]");
  EXPECT_TRUE(
      IsIgnoredName(IgnoreList, "x.a"));  // the first item matches before the bad one is compiled
  EXPECT_THROW(IsIgnoredName(IgnoreList, "x.b"), EMaskError);
}

TEST_F(MaskListTest, HtmlTypeMatchesTheWholePathOfAnExistingFile) {
  ParseMaskList(HtmlTypeList, "*.htm*,index.htm");
  const std::string page = Write("Index.HTM", "<html>");
  const std::string text = Write("readme.txt", "x");
  EXPECT_TRUE(IsHtmlType(HtmlTypeList, page));
  EXPECT_FALSE(IsHtmlType(HtmlTypeList, text));
  EXPECT_FALSE(IsHtmlType(HtmlTypeList, dir_ + "/missing.htm"));
  fs::create_directory(dir_ + "/d.htm");
  EXPECT_FALSE(IsHtmlType(HtmlTypeList, dir_ + "/d.htm"));
  // A bare-name mask must match from the path's first character, so it never does.
  ParseMaskList(HtmlTypeList, "index.htm");
  EXPECT_FALSE(IsHtmlType(HtmlTypeList, page));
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
