// The encodings as a user meets them: GB18030 named or not, Big5's one-way
// codes, and GBK files holding GB18030's four-byte codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

// 中文字符, then Ђ Ḁ 😀 𠀀 and U+0080, which only GB18030's four-byte codes hold.
const std::string kGb18030Text =
    "\xD6\xD0\xCE\xC4\xD7\xD6\xB7\xFB"
    "\x81\x30\xD1\x35\x81\x35\xEE\x34\x94\x39\xFC\x36\x95\x32\x82\x36\x81\x30\x81\x30";
const std::string kGb18030AsUtf8 =
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6"
    "\xD0\x82\xE1\xB8\x80\xF0\x9F\x98\x80\xF0\xA0\x80\x80\xC2\x80";

class EncodingsE2E : public ::testing::Test {
 protected:
  // Converts the file's content with the arguments, in place; the result.
  std::string Convert(const std::vector<std::string>& args, const std::string& content,
                      const char* name = "a.txt") {
    WriteFile(box_ / name, content);
    std::vector<std::string> all = args;
    all.push_back(name);
    const RunResult r = box_.Run(all);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    return ReadFile(box_ / name);
  }
  Sandbox box_;
};

TEST_F(EncodingsE2E, Gb18030FileWithFourByteCodesIsReadWithItsEncodingNotNamed) {
  EXPECT_EQ(Convert({"/o:UTF8"}, kGb18030Text), kUtf8Bom + kGb18030AsUtf8);
  EXPECT_EQ(Convert({"/i:GB18030", "/o:UTF8"}, kGb18030Text), kUtf8Bom + kGb18030AsUtf8);
  EXPECT_EQ(Convert({"/i:GBK", "/o:UTF8"}, kGb18030Text), kUtf8Bom + kGb18030AsUtf8);
}

TEST_F(EncodingsE2E, Gb18030OutputHoldsEveryCharacter) {
  EXPECT_EQ(Convert({"/o:GB18030"}, kUtf8Bom + kGb18030AsUtf8), kGb18030Text);
  EXPECT_EQ(Convert({"/i:gb18030", "/o:gb18030"}, kGb18030Text), kGb18030Text);
  // GBK output is code page 936: what it lacks becomes "?", each half of a
  // surrogate pair too.
  EXPECT_EQ(Convert({"/i:GB18030", "/o:GBK"}, kGb18030Text),
            "\xD6\xD0\xCE\xC4\xD7\xD6\xB7\xFB???????");
}

// With either face GB18030 output keeps what Unicode output keeps: the face
// changes 頭髮, and the characters neither code page has stay.
TEST_F(EncodingsE2E, Gb18030OutputLosesNothingWithAnyFace) {
  const std::string utf8 = "\xE9\xA0\xAD\xE9\xAB\xAE\xD0\x82\xF0\x9F\x98\x80";  // 頭髮Ђ😀
  const std::string simplified = "\xCD\xB7\xB7\xA2\x81\x30\xD1\x35\x94\x39\xFC\x36";
  EXPECT_EQ(Convert({"/i:UTF8", "/o:GB18030", "/f:S"}, utf8), simplified);
  EXPECT_EQ(Convert({"/i:UTF8", "/o:UTF8", "/f:S"}, utf8),
            kUtf8Bom + "\xE5\xA4\xB4\xE5\x8F\x91\xD0\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(Convert({"/i:GB18030", "/o:GB18030", "/f:T"}, simplified),
            "\xEE\x5E\xF3\x8C\x81\x30\xD1\x35\x94\x39\xFC\x36");  // 頭髮Ђ😀
  EXPECT_EQ(Convert({"/i:GB18030", "/o:GB18030", "/f:D"}, simplified), simplified);
}

TEST_F(EncodingsE2E, MetaCharsetOfGb18030OutputIsGb18030) {
  const std::string page = "<html><head><meta charset=\"gb2312\"></head><body>";
  EXPECT_EQ(Convert({"/i:GBK", "/o:GB18030"}, page + kGbkText, "a.htm"),
            "<html><head><meta charset=\"gb18030\"></head><body>" + kGbkText);
}

// A label other tools write for the input's code is replaced whole, on the
// direct ways between GBK and Big5 (bytes) and through Unicode alike.
TEST_F(EncodingsE2E, MetaLabelsOfOtherToolsAreReplacedWhole) {
  const auto page = [](const std::string& label) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + label + "\">";
  };
  EXPECT_EQ(Convert({"/i:BIG5", "/o:GBK", "/f:S"}, page("big5-hkscs") + kBig5Text, "a.htm"),
            page("gb2312") + kGbkText);
  EXPECT_EQ(Convert({"/i:GBK", "/o:BIG5"}, page("x-gbk") + kGbkText, "a.htm"),
            page("big5") + kBig5Text);
  EXPECT_EQ(Convert({"/i:GB18030", "/o:UTF8"}, page("GB18030") + kGbkText, "a.htm"),
            kUtf8Bom + page("utf-8") + kUtf8Text);
  EXPECT_EQ(Convert({"/i:GBK", "/o:GB18030"}, page("cp936") + kGbkText, "a.htm"),
            page("gb18030") + kGbkText);
}

// Code page 950 reads its duplicate codes as their characters; each is
// written with its character's own code. The direct way to GBK (the
// simplified face) reads them as the decoder does.
TEST_F(EncodingsE2E, Big5DuplicatesReadAsTheirCharacters) {
  const std::string duplicates = "\xA2\xCC\xA2\xCE\xF9\xFA";  // 十 卅 ╭
  EXPECT_EQ(Convert({"/i:BIG5", "/o:UTF8"}, duplicates),
            kUtf8Bom + "\xE5\x8D\x81\xE5\x8D\x85\xE2\x95\xAD");
  EXPECT_EQ(Convert({"/i:BIG5", "/o:BIG5", "/f:D"}, duplicates), "\xA4\x51\xA4\xCA\xA2\x7E");
  EXPECT_EQ(Convert({"/i:BIG5", "/o:GBK", "/f:D"}, duplicates), "\xCA\xAE\xD8\xA6\xA8\x71");
  EXPECT_EQ(Convert({"/i:BIG5", "/o:GBK", "/f:S"}, duplicates), "\xCA\xAE\xD8\xA6\xA8\x71");
}

// A GBK file's four-byte codes reach Big5 output: ╴, which Big5 has and code
// page 936 lacks, comes through, and what Big5 lacks is "?".
TEST_F(EncodingsE2E, FourByteCodesInGbkInputReachBig5Output) {
  const std::string gbk = kGbkText + "\x81\x37\x98\x30\x81\x30\x81\x30";  // 中文╴ U+0080
  EXPECT_EQ(Convert({"/i:GBK", "/o:BIG5"}, gbk), kBig5Text + "\xA1\x5A?");
  EXPECT_EQ(Convert({"/i:GBK", "/o:BIG5", "/f:D"}, gbk), kBig5Text + "\xA1\x5A?");
}

// A four-byte code late in a GBK file leaves the Big5 of what comes before
// it as it is without the code: 丂 (0x8140), which Big5 lacks, is still its
// white square. 😀 is "?" for each of its two UTF-16 units, as any character
// Big5 lacks beyond the BMP.
TEST_F(EncodingsE2E, FourByteCodeLateLeavesTheBig5OfEarlierLinesAlone) {
  const std::string early = "\x81\x40" + kGbkText + "\n";
  const std::string emoji = "\x94\x39\xFC\x36";  // U+1F600
  const std::string big5Early = "\xA1\xBC" + kBig5Text + "\n";
  for (const char* face : {"/f:T", "/f:D", "/f:S"}) {
    EXPECT_EQ(Convert({"/i:GBK", "/o:BIG5", face}, early), big5Early) << face;
    EXPECT_EQ(Convert({"/i:GBK", "/o:BIG5", face}, early + emoji), big5Early + "??") << face;
    EXPECT_EQ(Convert({"/o:BIG5", face}, early + emoji + "\n" + emoji), big5Early + "??\n??")
        << face;
  }
}

// The names other tools use for the codes, in any case, for /i: and /o:.
TEST_F(EncodingsE2E, OtherSpellingsOfTheCodes) {
  EXPECT_EQ(Convert({"/i:windows-950", "/o:utf-8"}, kBig5Text), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(Convert({"/i:CP950", "/o:UTF-16LE"}, kBig5Text),
            std::string("\xFF\xFE\x2D\x4E\x87\x65", 6));
  EXPECT_EQ(Convert({"/i:utf-16le", "/o:Utf-16BE"}, std::string("\xFF\xFE\x2D\x4E\x87\x65", 6)),
            std::string("\xFE\xFF\x4E\x2D\x65\x87", 6));
  EXPECT_EQ(Convert({"/i:UTF-8", "/o:cp936"}, kUtf8Text), kGbkText);
  EXPECT_EQ(Convert({"/i:GB2312", "/o:windows-936", "/f:D"}, kGbkText), kGbkText);
}

// An /i: name that spells no code still means "detect", and says so on
// standard error unless /q.
TEST_F(EncodingsE2E, UnknownInputCodeIsDetectedWithAWarning) {
  WriteFile(box_ / "a.txt", kGbkText);
  RunResult r = box_.Run({"/i:UTF-16", "/o:UTF8", "a.txt"});
  EXPECT_EQ(r.err, "Unknown input code \"UTF-16\": the input's code is detected (see /l)\n");
  EXPECT_EQ(r.out, "a.txt >> a.txt\n**** DONE! ****\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kUtf8Bom + kUtf8Text);

  WriteFile(box_ / "b.txt", kGbkText);
  r = box_.Run({"/o:UTF8", "b.txt", "/i:latin1", "/q"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box_ / "b.txt"), kUtf8Bom + kUtf8Text);
}

// /l lists the codes and their other spellings on standard output, and the
// run does nothing else.
TEST_F(EncodingsE2E, ListOptionPrintsTheCodes) {
  const std::string list =
      "ULE       UTF-16LE\n"
      "UBE       UTF-16BE\n"
      "UTF8      UTF-8\n"
      "GBK       CP936, GB2312, WINDOWS-936\n"
      "BIG5      CP950, WINDOWS-950\n"
      "GB18030\n";
  WriteFile(box_ / "a.txt", kGbkText);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/l"}, {"-L"}, {"/o:UTF8", "a.txt", "/l"}, {"/q", "/l"}}) {
    const RunResult r = box_.Run(args);
    EXPECT_EQ(r.out, list) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  EXPECT_EQ(ReadFile(box_ / "a.txt"), kGbkText);
}

}  // namespace
}  // namespace wenkit::test
