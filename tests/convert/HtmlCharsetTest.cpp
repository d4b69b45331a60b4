/*
 * Checks the replacement of charset names in HTML meta tags, in UTF-16 text and in bytes, and the
 * byte splice on its own. One table of ASCII pages drives both forms: each row is copied,
 * rewritten in place and compared, with a separate byte result where the two differ. Text outside
 * ASCII has its own tests, since the table's widening cannot carry it. The splice test fixes the
 * position rules and the errors for bad ranges.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert/HtmlCharset.h"

namespace wenkit {
namespace {

// Turns each char into one UTF-16 unit, which is right for ASCII only. Where char is signed, a
// byte such as 0xD6 would become 0xFFD6.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Pages in ASCII, rewritten by both forms; where the forms part ways the
// byte form's result is given separately.
struct Case {
  const char* what;
  std::string_view page;
  std::string_view newName;
  std::string_view expected;
  // The default lets a row leave this out. A row cannot say that the byte form alone gives an
  // empty page, since empty already means the shared result.
  std::string_view expectedBytes = {};  // empty: same as expected
};

// The order of the names decides which one is replaced, not their place in the tag: with "gbk
// gb2312" the byte form takes gb2312 and leaves gbk. gb2312_80 goes as a whole even without
// "charset=" before it, or "_80" would stay behind. After "charset=" the whole label goes, so
// x-gbk becomes big5, while in name=x-gbk only the gbk part changes and gives x-big5. The same
// fallback to the bare name holds when the label is too long, as with the one of 45 characters, or
// too many blanks follow the =.
const Case Cases[] = {
    {"second tag found at its shifted place",
     "<meta content=text/html; charset=gb2312><p>gbk</p><META charset=gb2312>", "big5",
     "<meta content=text/html; charset=big5><p>gbk</p><META charset=big5>"},
    {"whole gb2312_80 replaced", "<meta charset=gb2312_80>", "big5", "<meta charset=big5>"},
    {"name in capitals", "<meta charset=GB2312>", "utf-8", "<meta charset=utf-8>"},
    {"one name per tag, first in table order", "<meta content=text/html; charset=gbk; big5>",
     "utf-8", "<meta content=text/html; charset=utf-8; big5>"},
    {"name anywhere in the tag", "<meta name=utf-8-test content=text/html; charset=big5>", "gb2312",
     "<meta name=gb2312-test content=text/html; charset=big5>"},
    {"names outside meta tags", "charset=gbk <p charset=gbk> <meta name=x> gbk", "big5",
     "charset=gbk <p charset=gbk> <meta name=x> gbk"},
    {"any tag beginning with <meta", "<metadata charset=gbk>", "big5", "<metadata charset=big5>"},
    {"mixed case tag", "<MeTa charset=gbk>", "big5", "<MeTa charset=big5>"},
    {"capital I is not i in the UTF-16 form", "<META CHARSET=BIG5>", "gb2312",
     "<META CHARSET=BIG5>", "<META CHARSET=gb2312>"},
    {"UNICODE likewise", "<meta charset=UNICODE>", "gb2312", "<meta charset=UNICODE>",
     "<meta charset=gb2312>"},
    {"Big5 without capital I", "<meta charset=Big5>", "gb2312", "<meta charset=gb2312>"},
    {"UTF-8 and GBK in capitals", "<meta a=UTF-8><meta b=GBK>", "big5",
     "<meta a=big5><meta b=big5>"},
    {"no > after the tag", "<p><meta charset=gbk and more text big5", "utf-8",
     "<p><meta charset=gbk and more text big5", "<p><meta charset=utf-8 and more text big5"},
    {"unterminated tag after a good one", "<meta charset=gbk><meta charset=big5", "utf-8",
     "<meta charset=utf-8><meta charset=big5", "<meta charset=utf-8><meta charset=utf-8"},
    {"already the new name", "<meta charset=big5>", "big5", "<meta charset=big5>"},
    {"to unicode", "<meta charset=gbk>", "unicode", "<meta charset=unicode>"},
    {"from unicode", "<meta charset=unicode>", "gb2312", "<meta charset=gb2312>"},
    {"longer name, later tags shift right", "<meta charset=gbk>x<meta charset=gbk>", "unicode",
     "<meta charset=unicode>x<meta charset=unicode>"},
    {"name across the > is not in the tag", "<meta charset=gb>2312 big5>", "utf-8",
     "<meta charset=gb>2312 big5>"},
    // Tags that share one ">": in the UTF-16 form each starts its own search,
    // shifted by the replacements before it; the byte form goes on after the ">".
    {"tags sharing a >", "<meta<meta charset=gbk gbk>", "big5", "<meta<meta charset=big5 big5>",
     "<meta<meta charset=big5 gbk>"},
    {"shared > with a shorter name first", "<meta<meta<meta gbk gb2312>", "big5",
     "<meta<meta<meta big5 big5>", "<meta<meta<meta gbk big5>"},
    {"a replacement that forms gb2312_80", "<meta<meta gbk_80>", "gb2312", "<meta<meta gb2312>",
     "<meta<meta gb2312_80>"},
    {"shared > then a tag of its own", "<meta<meta gb2312_80 gb2312_80 gbk><meta gbk>", "big5",
     "<meta<meta big5 big5 gbk><meta big5>", "<meta<meta big5 gb2312_80 gbk><meta big5>"},
    {"name found behind the last replacement", "<meta gbk<meta utf-8 big5 gbk>x<meta a=gbk>",
     "unicode", "<meta gbk<meta unicode big5 unicode>x<meta a=unicode>",
     "<meta gbk<meta unicode big5 gbk>x<meta a=unicode>"},
    // A name inside a longer label after "charset=": the whole label.
    {"big5-hkscs", "<meta charset=big5-hkscs>", "utf-8", "<meta charset=utf-8>"},
    {"x-gbk in content", "<meta http-equiv=Content-Type content=\"text/html; charset=x-gbk\">",
     "big5", "<meta http-equiv=Content-Type content=\"text/html; charset=big5\">"},
    {"quoted, spaces around =", "<meta charset = \"cn-big5\">", "gb2312",
     "<meta charset = \"gb2312\">"},
    {"csgb2312 with its case", "<meta charset='CSGB2312'>", "big5", "<meta charset='big5'>"},
    {"unicode-1-1-utf-8", "<meta charset=unicode-1-1-utf-8>", "gb2312", "<meta charset=gb2312>"},
    {"label ends at ;", "<meta content=\"text/html; charset=x-x-big5; x\">", "utf-8",
     "<meta content=\"text/html; charset=utf-8; x\">"},
    // Labels without one of the names, only after "charset=".
    {"gb18030", "<meta charset=gb18030>", "utf-8", "<meta charset=utf-8>"},
    {"cp936", "<meta content=\"text/html; charset=CP936\">", "big5",
     "<meta content=\"text/html; charset=big5\">"},
    {"GB18030 output", "<meta charset=gbk>", "gb18030", "<meta charset=gb18030>"},
    {"gb_2312-80", "<meta charset=gb_2312-80>", "big5", "<meta charset=big5>"},
    {"chinese elsewhere in the tag stays", "<meta name=chinese content=gb18030>", "big5",
     "<meta name=chinese content=gb18030>"},
    {"a label needs its charset=", "<meta name=x-gbk>", "big5", "<meta name=x-big5>"},
    {"too long for a label", "<meta charset=big5-0123456789012345678901234567890123456789>",
     "gb2312", "<meta charset=gb2312-0123456789012345678901234567890123456789>"},
    {"too many spaces", "<meta charset=         gbk-x>", "big5", "<meta charset=         big5-x>"},
    {"name attribute before charset", "<meta name=utf-8-test charset=big5-hkscs>", "gb2312",
     "<meta name=gb2312-test charset=big5-hkscs>"},
    // The second tag finds the name the first one wrote.
    {"labels in tags that share a >", "<meta<meta charset=x-gbk charset=gb18030>", "big5",
     "<meta<meta charset=big5 charset=gb18030>"},
    {"labels in tags that share a >, later one replaced", "<meta<meta gbk charset=x-gbk>",
     "unicode", "<meta<meta unicode charset=unicode>", "<meta<meta unicode charset=x-gbk>"},
    {"empty page", "", "big5", ""},
    {"no tags", "plain text charset=gbk", "big5", "plain text charset=gbk"},
};

TEST(RewriteMetaCharset, Utf16Form) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    std::u16string text = Widen(c.page);
    // The text is rewritten in place, so each row starts from a fresh copy and the table stays
    // usable for the byte form.
    RewriteMetaCharset(text, Widen(c.newName));
    EXPECT_EQ(text, Widen(c.expected));
  }
}

TEST(RewriteMetaCharset, ByteForm) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    std::string bytes(c.page);
    RewriteMetaCharsetBytes(bytes, c.newName);
    // For the empty page both expectations are empty, so falling back to the shared one still
    // compares with the right text.
    EXPECT_EQ(bytes, c.expectedBytes.empty() ? c.expected : c.expectedBytes);
  }
}

TEST(RewriteMetaCharset, Utf16FormAmongNonAsciiText) {
  // Pairs and ideographs around and inside the tag: the ">" search must step
  // over them.
  std::u16string text = u"\u4E2D\U0001F600<meta content=\U0001F600\u6587 charset=GBK>\U0001F600";
  // U+1F600 takes two units, so the tag starts at unit 3 and not at 2. GBK grows by one unit to
  // big5, and the pair behind the tag has to move right in one piece.
  RewriteMetaCharset(text, u"big5");
  EXPECT_EQ(text, u"\u4E2D\U0001F600<meta content=\U0001F600\u6587 charset=big5>\U0001F600");
}

TEST(RewriteMetaCharset, ByteFormLeavesDoubleByteTextAlone) {
  // GBK bytes of two ideographs before and inside the tag.
  std::string bytes = "\xD6\xD0<meta content=\"\xCE\xC4\" charset=gb2312>\xD6\xD0";
  // The bytes of these ideographs are all above 0x7F, so none can pass for <, > or a letter of a
  // name. gb2312 shrinks by two bytes to big5, and the last ideograph must follow the > unchanged.
  RewriteMetaCharsetBytes(bytes, "big5");
  EXPECT_EQ(bytes, "\xD6\xD0<meta content=\"\xCE\xC4\" charset=big5>\xD6\xD0");
}

TEST(SpliceBytes, ReplacesTheRangeAndMovesTheTail) {
  struct Row {
    std::string_view text, replacement;
    // Positions count from 1 and end is the first one kept: 2 to 4 in "abcdef" takes out "bc".
    // Equal positions remove nothing and insert before start, so size + 1 for both appends, as 4
    // and 4 do with "abc".
    size_t start, end;
    std::string_view expected;
  };
  const Row rows[] = {
      {"abcdef", "XY", 2, 4, "aXYdef"},       // same length
      {"abcdef", "XYZW", 2, 3, "aXYZWcdef"},  // grows
      {"abcdef", "X", 2, 6, "aXf"},           // shrinks
      {"abcdef", "XY", 3, 3, "abXYcdef"},     // inserts
      {"abcdef", "", 1, 7, ""},               // removes all
      {"abc", "XY", 4, 4, "abcXY"},           // appends
  };
  for (const Row& row : rows) {
    // SpliceBytes changes its argument, so it works on a copy and the message below can still show
    // the row's own text.
    std::string s(row.text);
    SpliceBytes(s, row.replacement, row.start, row.end);
    EXPECT_EQ(s, row.expected) << row.text << " " << row.start << ".." << row.end;
  }
  std::string s = "abc";
  // The three bad ranges in turn: a start below the first position, an end before the start, and
  // an end past size + 1, which is 4 for "abc".
  EXPECT_THROW(SpliceBytes(s, "x", 0, 1), std::out_of_range);
  EXPECT_THROW(SpliceBytes(s, "x", 3, 2), std::out_of_range);
  EXPECT_THROW(SpliceBytes(s, "x", 2, 5), std::out_of_range);
  // The same string went through all three failures, so this shows that a rejected range leaves
  // the text as it was.
  EXPECT_EQ(s, "abc");
}

}  // namespace
}  // namespace wenkit
