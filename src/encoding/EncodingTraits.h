#pragma once
// What sets the encodings apart, one row each: adding an encoding is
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
  bool BigEndian;        // UTF-16: the high byte of a unit first
  int CodePage;          // a code page's number
  bool HoldsAllUnicode;  // every character can be written, so no step gives any up for it
};

inline constexpr std::array<EncodingTraits, 6> kEncodingTraits = {{
    {ULE, "ULE", MarkULE, u"unicode", CodeFamily::Utf16, false, 0, true},
    {UBE, "UBE", MarkUBE, u"unicode", CodeFamily::Utf16, true, 0, true},
    {UTF8, "UTF8", MarkUTF8, u"utf-8", CodeFamily::Utf8, false, 0, true},
    {GBK, "GBK", {}, u"gb2312", CodeFamily::CodePage, false, kGbkCodePage, false},
    {BIG5, "BIG5", {}, u"big5", CodeFamily::CodePage, false, kBig5CodePage, false},
    {GB18030, "GB18030", {}, u"gb18030", CodeFamily::CodePage, false, kGb18030CodePage, true},
}};

// The row of each code: CodeNone has none, and the codes after it sit one lower.
constexpr size_t RowOf(CodeKind code) {
  return static_cast<size_t>(code) - (code > CodeNone ? 1 : 0);
}

constexpr bool RowsFollowTheCodes() {
  for (size_t i = 0; i < kCodes.size(); ++i) {
    if (RowOf(kCodes[i]) != i || kEncodingTraits[i].Code != kCodes[i]) return false;
  }
  return kEncodingTraits.size() == kCodes.size();
}
static_assert(RowsFollowTheCodes(), "one row per CodeKind, in its order");

// The row of code; std::invalid_argument for CodeNone or any other value
// that names no encoding, which is never taken for one of them.
constexpr const EncodingTraits& TraitsOf(CodeKind code) {
  if (code < 0 || code == CodeNone || code > GB18030) {
    throw std::invalid_argument("not an encoding");
  }
  return kEncodingTraits[RowOf(code)];
}

// The name the command line uses for code.
constexpr std::string_view CodeName(CodeKind code) { return TraitsOf(code).Name; }

}  // namespace wenkit
