/*
 * Pins down how DecodeNumericReferences treats decimal references in UTF-16 text, by value in and
 * value out. One table-driven suite covers input that yields text, whether decoded, dropped or
 * left as it stands; a separate test covers bodies that raise an Error instead. The cases share no
 * state, so a new one can go anywhere in its table.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert/NumericReferences.h"
#include "platform/Error.h"

namespace wenkit {
namespace {

struct DecodeCase {
  std::u16string input;
  // Compared unit by unit, so a character beyond U+FFFF counts as two. An expected U+0000 has to
  // be built with a length, since a plain literal would stop at the zero and give an empty string.
  std::u16string expected;
};

class DecodeNumericReferencesCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeNumericReferencesCases, DecodesAsExpected) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeNumericReferences(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    References, DecodeNumericReferencesCases,
    ::testing::Values(
        DecodeCase{u"&#20013;", u"\x4E2D"}, DecodeCase{u"&#65;", u"A"}, DecodeCase{u"&#+65;", u"A"},
        DecodeCase{u"&#00065;", u"A"}, DecodeCase{u"&#127;", u"\x7F"},
        // 128 .. 255 are dropped from the text.
        DecodeCase{u"a&#128;b", u"ab"}, DecodeCase{u"a&#255;b", u"ab"},
        DecodeCase{u"&#256;", u"\x0100"}, DecodeCase{u"&#65535;", u"\xFFFF"},
        DecodeCase{u"&#0;", std::u16string(1, u'\0')},
        DecodeCase{u"&#-0;", std::u16string(1, u'\0')},
        // Beyond U+FFFF a surrogate pair; at the end of the text too.
        DecodeCase{u"&#65536;", u"\xD800\xDC00"}, DecodeCase{u"&#131072;x", u"\xD840\xDC00x"},
        DecodeCase{u"&#128512;", u"\U0001F600"}, DecodeCase{u"&#1114111;", u"\U0010FFFF"},
        DecodeCase{u"a&#65536", u"a\xD800\xDC00"},
        // Values no character has stay as they stand: surrogates, values
        // past U+10FFFF, below 0.
        DecodeCase{u"&#55296;", u"&#55296;"}, DecodeCase{u"&#57343;x", u"&#57343;x"},
        DecodeCase{u"&#55295;&#57344;", u"\xD7FF\xE000"}, DecodeCase{u"&#1114112;", u"&#1114112;"},
        DecodeCase{u"&#2147483647;", u"&#2147483647;"}, DecodeCase{u"&#-1;", u"&#-1;"},
        DecodeCase{u"&#-2147483648;", u"&#-2147483648;"}, DecodeCase{u"x&#55296", u"x&#55296"},
        // Not numbers: kept as they stand.
        DecodeCase{u"&#x4E2D;", u"&#x4E2D;"}, DecodeCase{u"&#;", u"&#;"},
        DecodeCase{u"&amp;", u"&amp;"}, DecodeCase{u"&#\xFF11;", u"&#\xFF11;"},
        DecodeCase{u"&#65;&#66;", u"AB"}, DecodeCase{u"&&#65;", u"&A"}, DecodeCase{u"x&#65", u"xA"},
        DecodeCase{u"&#ab", u"&#ab"}, DecodeCase{u"&#65 more text; tail", u"&#65 more text; tail"},
        DecodeCase{u"tail &", u"tail &"}, DecodeCase{u"tail &#", u"tail &#"}, DecodeCase{u"", u""},
        // Text around references and the units of other scripts pass unchanged.
        DecodeCase{u"\x4E2D&#25991;\xD840\xDC00", u"\x4E2D\x6587\xD840\xDC00"}));

// Bodies made up of digits, signs and dots but not readable as a signed 32-bit integer raise,
// whereas "65 more text" or "ab" in the table above is merely kept. The limit is exact: 2147483647
// is an integer and stays as text, 2147483648 raises.
TEST(DecodeNumericReferences, BodiesThatAreNoIntegerEndTheRun) {
  struct FailCase {
    std::u16string input;
    // Quotes the body alone, without "&#" and ";". In the last case the body runs to the end of
    // the text, giving '1.', and the valid &#65; before it does not prevent the error.
    std::string message;
  };
  const FailCase cases[] = {
      {u"&#1.5;", "'1.5' is not a valid integer value"},
      {u"&#+;", "'+' is not a valid integer value"},
      {u"&#--5;", "'--5' is not a valid integer value"},
      {u"&#5-;", "'5-' is not a valid integer value"},
      {u"&#2147483648;", "'2147483648' is not a valid integer value"},
      {u"&#-2147483649;", "'-2147483649' is not a valid integer value"},
      {u"&#99999999999999999999;", "'99999999999999999999' is not a valid integer value"},
      {u"ok &#65; then &#1.", "'1.' is not a valid integer value"},
  };
  for (const FailCase& c : cases) {
    try {
      DecodeNumericReferences(c.input);
      // Reached only when the call returns; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.Kind(), "EConvertError");
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace wenkit
