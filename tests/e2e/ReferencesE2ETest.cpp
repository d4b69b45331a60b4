// Numeric character references (/cu) as a user meets them: decoded on the way
// through text, ignored where the file is left alone, and a malformed number
// ending the run without touching the file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

const char kDone[] = "**** DONE! ****\n";

TEST(ReferencesE2E, DecodedReferencesAreConvertedLikeText) {
  Sandbox box;
  // &#22269;&#21457; is 国发: with /cu the GBK to BIG5 pair goes through text
  // and the Default face writes the Big5 counterparts 國發.
  WriteFile(box / "a.txt", "&#22269;&#21457;&#65;&#x41;");
  RunResult r = box.Run({"/cu", "/i:GBK", "/o:BIG5", "/f:D", "a.txt"});
  EXPECT_EQ(r.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box / "a.txt"),
            "\xB0\xEA\xB5\x6F"
            "A&#x41;");
}

// Beyond U+FFFF a reference gives its character; one that names no
// character stays as it is written.
TEST(ReferencesE2E, ReferencesBeyondTheBasicPlaneGiveTheirCharacter) {
  Sandbox box;
  WriteFile(box / "a.txt", "&#128512;&#55296;&#1114112;&#131072;");
  RunResult r = box.Run({"/cu", "/q", "/i:GBK", "/o:UTF8", "a.txt", "a.utf8"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box / "a.utf8"),
            kUtf8Bom + "\xF0\x9F\x98\x80&#55296;&#1114112;\xF0\xA0\x80\x80");
  r = box.Run({"/cu", "/q", "/i:GBK", "/o:ULE", "a.txt", "a.ule"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box / "a.ule").substr(0, 6), std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6));
}

TEST(ReferencesE2E, UnicodeFileWrittenBackAsItIsKeepsItsReferences) {
  Sandbox box;
  const std::string page = kUtf8Text + "&#20013;\xC0\x80";
  WriteFile(box / "a.htm", page);
  RunResult r = box.Run({"/cu", "/i:UTF8", "/o:UTF8", "/f:D", "a.htm"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(box / "a.htm"), page);
}

TEST(ReferencesE2E, ANumberThatIsNoIntegerEndsTheRunAndLeavesTheFile) {
  Sandbox box;
  WriteFile(box / "a.txt", "x&#65;&#1.5;y");
  RunResult r = box.Run({"/cu", "/q", "/i:GBK", "/o:UTF8", "a.txt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: EConvertError: '1.5' is not a valid integer value\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(box / "a.txt"), "x&#65;&#1.5;y");
  EXPECT_EQ(DirectoryNames(box.WorkDir()), (std::set<std::string>{"a.txt"}));
}

}  // namespace
}  // namespace wenkit::test
