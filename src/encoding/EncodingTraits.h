#pragma once
// What sets the five encodings apart, one row each: adding an encoding is
// adding a row (and a family, if it is read and written in a new way; every
// switch over the families then fails to compile cleanly until it has a case).
#include <array>
#include <stdexcept>
#include <string_view>

#include "encoding/CodePage.h"
#include "encoding/constant.h"

namespace wenkit {

// How an encoding's units are read and written.
enum class CodeFamily { Utf16, Utf8, CodePage };

struct EncodingTraits {
  CodeKind Code;
  std::string_view Name;            // on the command line
  std::string_view Mark;            // its byte-order mark; none for a code page
  std::u16string_view MetaCharset;  // what a page converted to it names in its meta tags
  CodeFamily Family;
  bool BigEndian;  // UTF-16: the high byte of a unit first
  int CodePage;    // a code page's number
};

inline constexpr std::array<EncodingTraits, 5> kEncodingTraits = {{
    {ULE, CodeNames[ULE], MarkULE, u"unicode", CodeFamily::Utf16, false, 0},
    {UBE, CodeNames[UBE], MarkUBE, u"unicode", CodeFamily::Utf16, true, 0},
    {UTF8, CodeNames[UTF8], MarkUTF8, u"utf-8", CodeFamily::Utf8, false, 0},
    {GBK, CodeNames[GBK], {}, u"gb2312", CodeFamily::CodePage, false, kGbkCodePage},
    {BIG5, CodeNames[BIG5], {}, u"big5", CodeFamily::CodePage, false, kBig5CodePage},
}};

constexpr bool RowsFollowTheCodes() {
  for (size_t i = 0; i < kEncodingTraits.size(); ++i) {
    if (kEncodingTraits[i].Code != static_cast<CodeKind>(i)) return false;
  }
  return kEncodingTraits.size() == CodeNone && CodeNames.size() == CodeNone;
}
static_assert(RowsFollowTheCodes(), "one row per CodeKind, in its order");

// The row of code; std::invalid_argument for CodeNone or any other value
// that names no encoding, which is never taken for one of them.
constexpr const EncodingTraits& TraitsOf(CodeKind code) {
  if (code < 0 || code >= CodeNone) throw std::invalid_argument("not an encoding");
  return kEncodingTraits[static_cast<size_t>(code)];
}

}  // namespace wenkit
