// GB18030 (code page 54936) and the four-byte codes that code page 936 reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "support/ByteValues.h"

#ifdef WENKIT_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#endif

namespace wenkit {
namespace {

using test::Bytes;

std::string Utf8Of(char32_t c) {
  const std::u16string units = c < 0x10000
                                   ? std::u16string(1, static_cast<char16_t>(c))
                                   : std::u16string{static_cast<char16_t>(0xD7C0 + (c >> 10)),
                                                    static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
  uint8_t out[4];
  return std::string(reinterpret_cast<char*>(out), Utf8Encode(units.data(), 2 * units.size(), out));
}

// The bytes of four-byte linear number n, counted from 81 30 81 30.
std::string FourByteCode(int n) {
  return Bytes({0x81 + n / 12600, 0x30 + n / 1260 % 10, 0x81 + n / 10 % 126, 0x30 + n % 10});
}

std::u16string Units(const std::string& utf8) {
  std::u16string text(utf8.size(), u'\0');
  text.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), text.data()) /
              2);
  return text;
}

std::string Utf8(const std::u16string& text) {
  std::string out(3 * text.size(), '\0');
  out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

// All 1,112,064 scalar values, UTF-8 to GB18030 and back, unchanged, through
// every decoding kernel and through the one-pass UTF-8 writer's decoder.
TEST(Gb18030, EveryScalarValueRoundTripsThroughUtf8) {
  std::string utf8;
  size_t scalars = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    utf8 += Utf8Of(c);
    ++scalars;
  }
  ASSERT_EQ(scalars, 1112064u);
  const std::u16string text = Units(utf8);
  const std::string gb = Utf16ToCodePage(text, kGb18030CodePage);
  EXPECT_EQ(std::count(gb.begin(), gb.end(), '?'), 1);  // only "?" itself
  EXPECT_EQ(Utf8(CodePageToUtf16(gb, kGb18030CodePage)), utf8);
  const auto* raw = reinterpret_cast<const uint8_t*>(gb.data());
  for (const CodePageDecodeKernel kernel : kCodePageDecodeKernels) {
    if (!KernelRuns(kernel)) continue;
    std::u16string units(gb.size(), u'\0');
    units.resize(CodePageDecodeWith(kernel, raw, gb.size(), units.data(), kGb18030CodePage));
    EXPECT_TRUE(units == text) << "kernel " << static_cast<int>(kernel);
  }
  std::vector<uint32_t> forms(65536);
  for (uint32_t u = 0; u < forms.size(); ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    uint8_t bytes[3] = {};
    const size_t count = Utf8Encode(&unit, 2, bytes);
    forms[u] = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(count) << 24;
  }
  std::string viaForms(3 * gb.size() + 1, '\0');
  size_t consumed = 0;
  viaForms.resize(CodePageDecodeForms(raw, gb.size(), reinterpret_cast<uint8_t*>(viaForms.data()),
                                      kGb18030CodePage, forms.data(), true, consumed));
  EXPECT_EQ(consumed, gb.size());
  EXPECT_TRUE(viaForms == utf8);
}

// Code page 936 reads the four-byte codes as GB18030 does, and writes only
// its own codes: what it lacks becomes "?".
TEST(Gb18030, GbkReadsFourByteCodesAndWritesItsOwn) {
  const std::string codes = Bytes({0x81, 0x30, 0x81, 0x30, 0x84, 0x31, 0xA4, 0x39, 0x90, 0x30, 0x81,
                                   0x30, 0xE3, 0x32, 0x9A, 0x35, 0xB0, 0xA1});
  const std::u16string text = u"\u0080\uFFFF\U00010000\U0010FFFF啊";
  EXPECT_EQ(CodePageToUtf16(codes, kGbkCodePage), text);
  EXPECT_EQ(CodePageToUtf16(codes, kGb18030CodePage), text);
  EXPECT_EQ(Utf16ToCodePage(text, kGb18030CodePage), codes);
  EXPECT_EQ(Utf16ToCodePage(text, kGbkCodePage), Bytes({'?', '?', '?', '?', '?', '?', 0xB0, 0xA1}));
  EXPECT_EQ(MaxBytesPerUnit(kGbkCodePage), 2u);
  EXPECT_EQ(MaxBytesPerUnit(kGb18030CodePage), 4u);
}

// What is no four-byte code: a lead before a digit is "?" alone and the
// next bytes are read afresh; a well-formed code that names nothing is one
// "?"; at the end of the text a code cut short is its lead's "?" and the
// bytes after it.
TEST(Gb18030, MalformedFourByteCodes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"third byte no lead", Bytes({0x81, 0x30, 0x20, 0x30}), u"?0 0"},
      {"fourth byte no digit", Bytes({0x81, 0x30, 0x81, 0x41, 'x'}), u"?0\u4E04x"},
      {"past the BMP's codes", Bytes({0x84, 0x31, 0xA5, 0x30}), u"?"},
      {"before the supplementary planes", Bytes({0x8F, 0x39, 0xFE, 0x39}), u"?"},
      {"past U+10FFFF", Bytes({0xE3, 0x32, 0x9A, 0x36}), u"?"},
      {"the last code of all", Bytes({0xFE, 0x39, 0xFE, 0x39}), u"?"},
      {"cut after the digit", Bytes({'a', 0x81, 0x30}), u"a?0"},
      {"cut after the third byte", Bytes({0x81, 0x30, 0x81}), u"?0?"},
      {"a digit after a code's trail", Bytes({0xD6, 0xD0, 0x31, 0x81, 0x30}), u"中1?0"},
      {"single bytes that are no characters", Bytes({0x80, 0xFF}), u"??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToUtf16(c.bytes, kGb18030CodePage), c.text) << c.what;
    if (c.bytes[0] != '\x80') {
      EXPECT_EQ(CodePageToUtf16(c.bytes, kGbkCodePage), c.text) << c.what;  // 936 reads 0x80 as €
    }
  }
}

// A piece keeps back the start of a four-byte code that its end cuts off
// (and, as ever, a last byte alone).
TEST(Gb18030, PiecesKeepBackACutCode) {
  const std::string bytes = Bytes({'a', 0x95, 0x32, 0x82, 0x36});
  for (size_t cut = 2; cut <= bytes.size(); ++cut) {
    std::u16string out(bytes.size(), u'\0');
    size_t consumed = 0;
    const size_t n = CodePageDecodePiece(reinterpret_cast<const uint8_t*>(bytes.data()), cut,
                                         out.data(), kGb18030CodePage, consumed);
    EXPECT_EQ(consumed, cut == bytes.size() ? cut : 1) << cut;
    EXPECT_EQ(out.substr(0, n), cut == bytes.size() ? u"a\U00020000" : u"a") << cut;
  }
}

#ifdef WENKIT_HAVE_ICU
// GB18030-2022 gives these two-byte codes the characters Unicode has since
// encoded, where ICU's 2005 mapping has private-use code points; each
// private-use code point takes the four-byte code its character had. These
// 36 code points are all that may differ from ICU.
struct Changed2022 {
  int code;
  char16_t character;
  char16_t privateUse;
};
constexpr Changed2022 kChanged2022[] = {
    {0xA6D9, u'\xFE10', u'\xE78D'}, {0xA6DA, u'\xFE12', u'\xE78E'}, {0xA6DB, u'\xFE11', u'\xE78F'},
    {0xA6DC, u'\xFE13', u'\xE790'}, {0xA6DD, u'\xFE14', u'\xE791'}, {0xA6DE, u'\xFE15', u'\xE792'},
    {0xA6DF, u'\xFE16', u'\xE793'}, {0xA6EC, u'\xFE17', u'\xE794'}, {0xA6ED, u'\xFE18', u'\xE795'},
    {0xA6F3, u'\xFE19', u'\xE796'}, {0xFE59, u'\x9FB4', u'\xE81E'}, {0xFE61, u'\x9FB5', u'\xE826'},
    {0xFE66, u'\x9FB6', u'\xE82B'}, {0xFE67, u'\x9FB7', u'\xE82C'}, {0xFE6D, u'\x9FB8', u'\xE832'},
    {0xFE7E, u'\x9FB9', u'\xE843'}, {0xFE90, u'\x9FBA', u'\xE854'}, {0xFEA0, u'\x9FBB', u'\xE864'},
};

class IcuGb18030 {
 public:
  IcuGb18030() {
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open("gb18030", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(conv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~IcuGb18030() { ucnv_close(conv_); }
  IcuGb18030(const IcuGb18030&) = delete;
  IcuGb18030& operator=(const IcuGb18030&) = delete;

  std::string Encode(const std::u16string& units) {
    char out[16];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv_);
    const int32_t n = ucnv_fromUChars(conv_, out, sizeof out, units.data(),
                                      static_cast<int32_t>(units.size()), &status);
    return U_SUCCESS(status) ? std::string(out, n) : "(none)";
  }
  // The units, or "?" where ICU reads the bytes as no character.
  std::u16string Decode(const std::string& bytes) {
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv_);
    const int32_t n =
        ucnv_toUChars(conv_, out, 8, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return U_SUCCESS(status) ? std::u16string(out, out + n) : u"?";
  }

 private:
  UConverter* conv_ = nullptr;
};

std::u16string UnitsOf(char32_t c) {
  return c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                     : std::u16string{static_cast<char16_t>(0xD7C0 + (c >> 10)),
                                      static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

TEST(Gb18030Icu, The2022ChangesTradeCodesWithIcusMapping) {
  IcuGb18030 icu;
  for (const Changed2022& c : kChanged2022) {
    const std::string twoByte = Bytes({c.code >> 8, c.code & 0xFF});
    const std::string fourByte = icu.Encode(std::u16string(1, c.character));
    ASSERT_EQ(fourByte.size(), 4u) << std::hex << c.code;
    EXPECT_EQ(icu.Encode(std::u16string(1, c.privateUse)), twoByte);
    EXPECT_EQ(CodePageToUtf16(twoByte, kGb18030CodePage), std::u16string(1, c.character));
    EXPECT_EQ(CodePageToUtf16(fourByte, kGb18030CodePage), std::u16string(1, c.privateUse));
    EXPECT_EQ(Utf16ToCodePage(std::u16string(1, c.character), kGb18030CodePage), twoByte);
    EXPECT_EQ(Utf16ToCodePage(std::u16string(1, c.privateUse), kGb18030CodePage), fourByte);
  }
}

bool Changed(char32_t c) {
  for (const Changed2022& change : kChanged2022) {
    if (c == change.character || c == change.privateUse) return true;
  }
  return false;
}

// Every scalar value outside those 36 encodes as ICU encodes it.
TEST(Gb18030Icu, EveryOtherScalarValueEncodesAsIcuDoes) {
  IcuGb18030 icu;
  int mismatches = 0, changed = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string units = UnitsOf(c);
    const std::string ours = Utf16ToCodePage(units, kGb18030CodePage);
    const std::string theirs = icu.Encode(units);
    if (Changed(c)) {
      changed += ours != theirs;
    } else if (ours != theirs && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(changed, 36);
}

// Every one-, two- and four-byte code decodes as ICU decodes it (a code ICU
// reads as no character is "?" here), the 36 aside.
TEST(Gb18030Icu, EveryCodeDecodesAsIcuDoes) {
  IcuGb18030 icu;
  int mismatches = 0, codes = 0;
  auto compare = [&](const std::string& bytes) {
    const std::u16string ours = CodePageToUtf16(bytes, kGb18030CodePage);
    const std::u16string theirs = icu.Decode(bytes);
    ++codes;
    if (ours == theirs) return;
    const char32_t c = ours[0];
    if (ours.size() == 1 && Changed(c)) return;
    if (++mismatches <= 10) {
      ADD_FAILURE() << "code of " << bytes.size() << " bytes, U+" << std::hex
                    << static_cast<uint32_t>(c);
    }
  };
  for (int b = 0; b < 0x80; ++b) compare(Bytes({b}));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) compare(Bytes({lead, trail}));
    }
  }
  for (int n = 0; n < 126 * 10 * 126 * 10; ++n) compare(FourByteCode(n));
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(codes, 128 + 126 * 190 + 126 * 10 * 126 * 10);
}
#endif

}  // namespace
}  // namespace wenkit
