#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/CodePage.h"

namespace wenkit {
namespace {

// Forms other than UTF-8 go through the table too, ASCII included: here each
// unit's form is its two bytes, low first, so the result is the UTF-16LE of
// the decoding. The text has a long ASCII run and ends on a lone lead.
TEST(CodePageDecodeForms, EveryUnitTakesItsFormFromTheTable) {
  std::vector<uint32_t> forms(65536);
  for (uint32_t u = 0; u < forms.size(); ++u) forms[u] = u | 2u << 24;
  std::string bytes = std::string(100, 'x') + "\xD6\xD0\x81\x30\xCE\xC4" + std::string(70, 'y');
  bytes += "\x81";
  for (int codePage : {kGbkCodePage, kBig5CodePage}) {
    std::string expected;
    for (char16_t u : CodePageToUtf16(bytes, codePage)) {
      expected += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    }
    std::string out(3 * bytes.size() + 1, '\0');
    size_t consumed = 0;
    const size_t written = CodePageDecodeForms(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), reinterpret_cast<uint8_t*>(out.data()),
                                               codePage, forms.data(), true, consumed);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(out.substr(0, written), expected) << codePage;
    // Not the end of the text: the lone lead waits for the next piece.
    CodePageDecodeForms(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                        reinterpret_cast<uint8_t*>(out.data()), codePage, forms.data(), false,
                        consumed);
    EXPECT_EQ(consumed, bytes.size() - 1);
  }
}

}  // namespace
}  // namespace wenkit
