#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/CodePage.h"
#include "support/ByteValues.h"

#ifdef WENKIT_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/uset.h>
#endif

namespace wenkit {
namespace {

constexpr int kCodePages[] = {936, 950, 54936};

bool IsLead(int b) { return b >= 0x81 && b <= 0xFE; }
bool CanBeTrail(int b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }
bool IsDigit(int b) { return b >= 0x30 && b <= 0x39; }
bool ReadsFourBytes(int codePage) { return codePage != 950; }

// The pairs code page 950 reads as the character of another pair, which is
// the one that writes it (as Windows and ICU's windows-950-2000 read them).
struct OneWayPair {
  int code;
  char16_t unit;
  int written;
};
constexpr OneWayPair kBig5OneWay[] = {
    {0xA2A4, u'\x2550', 0xF9F9}, {0xA2A5, u'\x255E', 0xF9E9}, {0xA2A6, u'\x256A', 0xF9EA},
    {0xA2A7, u'\x2561', 0xF9EB}, {0xA2CC, u'\x5341', 0xA451}, {0xA2CE, u'\x5345', 0xA4CA},
    {0xF9FA, u'\x256D', 0xA27E}, {0xF9FB, u'\x256E', 0xA2A1}, {0xF9FC, u'\x2570', 0xA2A2},
    {0xF9FD, u'\x256F', 0xA2A3},
};

const OneWayPair* Big5OneWay(int codePage, int code) {
  if (codePage != 950) return nullptr;
  for (const OneWayPair& pair : kBig5OneWay) {
    if (pair.code == code) return &pair;
  }
  return nullptr;
}

using test::Bytes;

// Every code the table defines, found by decoding each byte and pair alone:
// (code, unit), code = byte or lead * 256 + trail.
std::vector<std::pair<int, char16_t>> DefinedCodes(int codePage) {
  std::vector<std::pair<int, char16_t>> codes;
  for (int b = 0; b < 256; ++b) {
    if (IsLead(b)) {
      for (int trail = 0x40; trail < 0xFF; ++trail) {
        std::u16string u = CodePageToUtf16(Bytes({b, trail}), codePage);
        if (u.size() == 1 && u[0] != u'?') codes.emplace_back(b << 8 | trail, u[0]);
      }
    } else {
      std::u16string u = CodePageToUtf16(Bytes({b}), codePage);
      if (u.size() == 1 && (u[0] != u'?' || b == '?')) codes.emplace_back(b, u[0]);
    }
  }
  return codes;
}

std::string CodeBytes(int code) {
  return code < 0x100 ? Bytes({code}) : Bytes({code >> 8, code & 0xFF});
}

TEST(CodePage, ValidCodePages) {
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_TRUE(IsValidCodePage(950));
  EXPECT_TRUE(IsValidCodePage(54936));
  for (int other : {0, 437, 1252, 65001}) EXPECT_FALSE(IsValidCodePage(other)) << other;
  EXPECT_THROW(CodePageToUtf16("a", 1252), std::invalid_argument);
  EXPECT_THROW(Utf16ToCodePage(u"a", 1252), std::invalid_argument);
}

TEST(CodePage, AsciiMapsToItself) {
  std::string bytes;
  std::u16string units;
  for (int c = 0; c < 0x80; ++c) {
    bytes.push_back(static_cast<char>(c));
    units.push_back(static_cast<char16_t>(c));
  }
  for (int cp : kCodePages) {
    EXPECT_EQ(CodePageToUtf16(bytes, cp), units) << cp;
    EXPECT_EQ(Utf16ToCodePage(units, cp), bytes) << cp;
  }
}

// Decoding rules for bytes the table does not define, and the single bytes
// that are no characters.
TEST(CodePage, DecodesMalformedInputToQuestionMarks) {
  struct Case {
    int codePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {936, "", u""},
      {936, Bytes({0xB0, 0xA1}), u"啊"},
      {936, Bytes({0x80}), u"€"},
      {936, Bytes({0xFF}), u"?"},
      {950, Bytes({0x80}), u"?"},
      {950, Bytes({0xFF}), u"?"},
      {950, Bytes({0xB8, 0x55}), u"萬"},
      // A lead at the end, or before a byte that cannot be a trail: "?" for
      // the lead, and the next byte is read afresh.
      {936, Bytes({'a', 0xB0}), u"a?"},
      {936, Bytes({0xB0, 0x30, 0xB0, 0xA1}), u"?0啊"},
      {936, Bytes({0xB0, 0x7F}), u"?\x7F"},
      {936, Bytes({0xB0, 0xFF}), u"??"},
      {950, Bytes({0xB0, 0x0A}), u"?\n"},
      {950, Bytes({0xA4, 0x57, 0xA4}), u"上?"},
      // An undefined pair whose second byte can be a trail is one "?".
      {950, Bytes({0x81, 0x80, 'x'}), u"?x"},
      {950, Bytes({0xFE, 0xA0}), u"?"},
      // Big5 in full: the duplicates read as their characters.
      {950, Bytes({0xA2, 0xCC, 0xA2, 0xCE, 0xF9, 0xFA}), u"十卅╭"},
      // Code page 936 reads GB18030's four-byte codes; 950 does not.
      {936, Bytes({0x81, 0x30, 0x81, 0x30, 0x95, 0x32, 0x82, 0x36}), u"\u0080\U00020000"},
      {950, Bytes({0x81, 0x30, 0x81, 0x30}), u"?0?0"},
      {54936, Bytes({0x80, 0xFF, 0xA2, 0xE3, 0xA6, 0xD9}), u"??€\uFE10"},
      // NUL passes through like any other byte.
      {936, Bytes({'a', 0, 'b'}), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToUtf16(c.bytes, c.codePage), c.text)
        << c.codePage << " case of " << c.bytes.size() << " bytes";
  }
}

TEST(CodePage, EncodesUnrepresentableUnitsToOneQuestionMarkEach) {
  struct Case {
    int codePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {936, u"", ""},
      {936, u"啊a€", Bytes({0xB0, 0xA1, 'a', 0x80})},
      {950, u"萬€", Bytes({0xB8, 0x55, 0xA3, 0xE1})},
      {950, u"这", "?"},  // a simplified form absent from Big5
      {936, u"\U00020000", "??"},
      {936, u"\u0080\uFE10", "??"},  // GBK output stays code page 936
      {54936, u"\U00020000\u0080", Bytes({0x95, 0x32, 0x82, 0x36, 0x81, 0x30, 0x81, 0x30})},
      {54936, std::u16string(1, char16_t{0xDC00}) + u"x" + char16_t{0xD800}, "?x?"},
      {950, u"\U00020000", "??"},
      {936, std::u16string(1, char16_t{0xD800}) + u"x", "?x"},
      {936, std::u16string(u"\0", 1), std::string("\0", 1)},
      {936, u"\uFFFF\uFFFE", "??"},
      {950, u"\u0080", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToCodePage(c.text, c.codePage), c.bytes)
        << c.codePage << " case of " << c.text.size() << " units";
  }
}

// Defined characters and defined codes survive a round trip in both orders,
// but for the pairs Big5 reads one way, which give the pair that writes them.
TEST(CodePage, DefinedCharactersRoundTrip) {
  for (int cp : kCodePages) {
    auto codes = DefinedCodes(cp);
    EXPECT_GT(codes.size(), 19000u) << cp;
    std::set<char16_t> seen;
    int oneWay = 0;
    for (auto [code, unit] : codes) {
      if (const OneWayPair* pair = Big5OneWay(cp, code)) {
        ++oneWay;
        EXPECT_EQ(unit, pair->unit) << std::hex << code;
        EXPECT_EQ(Utf16ToCodePage(std::u16string(1, unit), cp), CodeBytes(pair->written));
        continue;
      }
      EXPECT_TRUE(seen.insert(unit).second) << cp << " unit defined twice: " << int(unit);
      EXPECT_EQ(Utf16ToCodePage(std::u16string(1, unit), cp), CodeBytes(code))
          << cp << " code " << std::hex << code;
      EXPECT_FALSE(unit < 0x20 && code >= 0x80) << cp << " control from " << std::hex << code;
    }
    EXPECT_EQ(oneWay, cp == 950 ? 10 : 0) << cp;
  }
}

// Every unit, encoded and decoded again, comes back one unit for one unit: as
// itself when the code page represents it, otherwise as "?" (GB18030 lacks
// only unpaired surrogates: the one pair here, U+DBFF U+DC00, is U+10FC00).
TEST(CodePage, RoundTripOfEveryUnitKeepsItsLength) {
  std::u16string all;
  for (int u = 0; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  for (int cp : kCodePages) {
    std::u16string back = CodePageToUtf16(Utf16ToCodePage(all, cp), cp);
    ASSERT_EQ(back.size(), all.size()) << cp;
    for (size_t i = 0; i < all.size(); ++i) {
      const bool paired = cp == 54936 && (i == 0xDBFF || i == 0xDC00);
      bool representable = all[i] == u'?' || paired || Utf16ToCodePage(all.substr(i, 1), cp) != "?";
      EXPECT_EQ(back[i], representable ? all[i] : u'?') << cp << " unit " << std::hex << i;
    }
  }
}

// The rules one character at a time, each decoded alone: a lead and a byte
// that can be a trail make a pair, a lead, a digit, a lead and a digit a
// four-byte code where the code page reads them, any other byte stands alone.
std::u16string DecodeOneByOne(std::string_view bytes, int codePage) {
  std::u16string text;
  auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    if (IsLead(at(i)) && CanBeTrail(at(i + 1))) {
      n = 2;
    } else if (ReadsFourBytes(codePage) && IsLead(at(i)) && IsDigit(at(i + 1)) &&
               IsLead(at(i + 2)) && IsDigit(at(i + 3))) {
      n = 4;
    }
    text += CodePageToUtf16(std::string(bytes.substr(i, n)), codePage);
    i += n;
  }
  return text;
}

// Random bytes in the pieces that matter to the decoder: ASCII runs long
// enough to fill whole blocks, runs of leads of every length (pairs of leads
// and a last lead that pairs or not), leads before bytes that cannot be
// trails, ASCII that can be a trail, defined pairs, and four-byte codes
// (defined or not, whole or cut short).
std::string RandomCodePageBytes(std::mt19937& rng, size_t size) {
  const int notTrails[] = {0x00, 0x0A, 0x0D, 0x20, 0x3F, 0x7F, 0xFF};
  auto lead = [&] { return static_cast<char>(0x81 + rng() % 0x7E); };
  std::string bytes;
  while (bytes.size() < size) {
    switch (rng() % 7) {
      case 0:
        bytes.append(1 + rng() % (rng() % 4 ? 8 : 100), static_cast<char>(0x20 + rng() % 0x5F));
        break;
      case 1:
        for (unsigned n = 1 + rng() % 9; n > 0; --n) bytes.push_back(lead());
        break;
      case 2:
        bytes.push_back(lead());
        bytes.push_back(static_cast<char>(notTrails[rng() % std::size(notTrails)]));
        break;
      case 3:
        bytes.push_back(static_cast<char>(rng() % 2 ? 0x80 : 0x40 + rng() % 0x3F));
        break;
      case 4: {
        // Leads from the BMP's, the supplementary planes' and the undefined ranges.
        const int firsts[] = {0x81, 0x82, 0x84, 0x85, 0x90, 0x95, 0xE3, 0xFE};
        bytes.push_back(static_cast<char>(firsts[rng() % std::size(firsts)]));
        bytes.push_back(static_cast<char>(0x30 + rng() % 10));
        if (rng() % 8 == 0) break;  // cut short
        bytes.push_back(lead());
        if (rng() % 8 == 0) break;
        bytes.push_back(static_cast<char>(0x30 + rng() % 10));
        break;
      }
      default:
        for (unsigned n = 1 + rng() % 30; n > 0; --n) {
          bytes.push_back(static_cast<char>(0xB0 + rng() % 0x40));
          bytes.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
        }
        break;
    }
  }
  return bytes;
}

// Long inputs take the block decoder; from every alignment against its
// blocks and with every kind of end, it must agree with decoding one
// character at a time, whole or piece by piece. The buffers have exactly the
// documented sizes, so that a sanitizer sees any access past them.
TEST(CodePage, LongInputsAgreeWithOneCharacterAtATime) {
  std::mt19937 rng(950);
  for (int cp : kCodePages) {
    for (int round = 0; round < 12; ++round) {
      const std::string bytes = RandomCodePageBytes(rng, 400);
      for (size_t offset = 0; offset < 64; ++offset) {
        const std::string_view input = std::string_view(bytes).substr(offset, 200 + rng() % 150);
        const std::u16string expected = DecodeOneByOne(input, cp);
        const std::vector<uint8_t> in(input.begin(), input.end());
        std::vector<char16_t> out(in.size());
        size_t n = CodePageDecode(in.data(), in.size(), out.data(), cp);
        ASSERT_EQ(std::u16string(out.data(), n), expected)
            << cp << " round " << round << " offset " << offset;

        // A piece leaves a last byte that could pair with the next piece, or
        // up to three of a four-byte code.
        std::vector<char16_t> pieceOut(in.size());
        size_t consumed = 0;
        n = CodePageDecodePiece(in.data(), in.size(), pieceOut.data(), cp, consumed);
        ASSERT_GE(consumed + (ReadsFourBytes(cp) ? 3 : 1), in.size());
        const std::u16string rest = CodePageToUtf16(input.substr(consumed), cp);
        ASSERT_EQ(std::u16string(pieceOut.data(), n) + rest, expected)
            << cp << " round " << round << " offset " << offset;
      }
    }
  }
}

// The "?" decoding gives for bytes the code page cannot read, beyond the
// input's own (a byte 0x3F is never part of a pair or a four-byte code).
size_t UnreadMarks(std::string_view bytes, int codePage) {
  const std::u16string text = CodePageToUtf16(bytes, codePage);
  return static_cast<size_t>(std::count(text.begin(), text.end(), u'?') -
                             std::count(bytes.begin(), bytes.end(), '?'));
}

size_t FirstUnreadable(std::string_view bytes, int codePage) {
  return CodePageFirstUnreadable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 codePage);
}

// The first byte the code page cannot read: the lead of what gives the first
// "?" that is no "?" of the input.
TEST(CodePageFirstUnreadable, IsTheLeadOfTheFirstUndefinedCode) {
  const struct {
    int codePage;
    std::string bytes;
    size_t at;
  } cases[] = {
      {936, "", 0},
      {936, "a?b", 3},
      {936, Bytes({0xB0, 0xA1, 0x80, '?'}), 4},  // the euro sign
      {936, Bytes({'a', 0xFF}), 1},              // no character
      {54936, Bytes({0x80}), 0},
      {54936, Bytes({'x', 0xFF}), 1},
      {950, Bytes({'a', 'b', 0x80}), 2},
      {950, Bytes({0xFF}), 0},
      {936, Bytes({'a', 0xB0}), 1},  // a lead at the end
      {950, Bytes({0xA4, 0x57, 0xA4}), 2},
      {936, Bytes({0xB0, 0xA1, 0xB0, 0x7F}), 2},  // a lead before no trail
      {950, Bytes({0xB0, 0x0A}), 0},
      {936, Bytes({0xB0, '?'}), 0},               // the "?" after it is the input's
      {950, Bytes({'x', 0x81, 0x80, 'x'}), 1},    // an undefined pair
      {950, Bytes({0xA2, 0xCC, 0xF9, 0xFD}), 4},  // one-way pairs read
      {936, Bytes({0x81, 0x30, 0x81, 0x30, 0x95, 0x32, 0x82, 0x36}), 8},
      {54936, Bytes({0x95, 0x32, 0x82, 0x36}), 4},
      {950, Bytes({0x81, 0x30, 0x81, 0x30}), 0},         // 950 reads no four-byte code
      {54936, Bytes({'a', 0x84, 0x31, 0xA5, 0x30}), 1},  // undefined four-byte code
      {936, Bytes({0xE3, 0x32, 0x9A, 0x36}), 0},         // past U+10FFFF
      {54936, Bytes({'a', 'b', 0x95, 0x32, 0x82}), 2},   // cut off by the end
      {936, Bytes({0x95, 0x32, 0x30}), 0},               // a lead and a digit, then no code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstUnreadable(c.bytes, c.codePage), c.at)
        << c.codePage << " case of " << c.bytes.size() << " bytes";
    EXPECT_EQ(c.at == c.bytes.size(), UnreadMarks(c.bytes, c.codePage) == 0)
        << c.codePage << " case of " << c.bytes.size() << " bytes";
  }
}

// On random bytes the check and the decoder agree: readable exactly when
// decoding gives no "?" of its own, none before the offset named, and one
// for the byte there.
TEST(CodePageFirstUnreadable, AgreesWithTheDecoderOnRandomBytes) {
  std::mt19937 rng(54936);
  for (int cp : kCodePages) {
    size_t readable = 0;
    for (int round = 0; round < 20000; ++round) {
      std::string bytes;
      if (round % 2 == 0) {
        bytes = RandomCodePageBytes(rng, 1 + rng() % 24);
        bytes.resize(1 + rng() % bytes.size());
      } else {
        for (size_t n = 1 + rng() % 6; n > 0; --n) bytes.push_back(static_cast<char>(rng()));
      }
      const size_t at = FirstUnreadable(bytes, cp);
      ASSERT_LE(at, bytes.size());
      ASSERT_EQ(at == bytes.size(), UnreadMarks(bytes, cp) == 0) << cp << " round " << round;
      readable += at == bytes.size();
      if (at == bytes.size()) continue;
      const std::string_view view(bytes);
      ASSERT_EQ(UnreadMarks(view.substr(0, at), cp), 0u) << cp << " round " << round;
      ASSERT_NE(bytes[at], '?');
      ASSERT_EQ(CodePageToUtf16(view.substr(at), cp)[0], u'?') << cp << " round " << round;
    }
    // Both sides of the property are met often.
    EXPECT_GT(readable, 2000u) << cp;
    EXPECT_LT(readable, 18000u) << cp;
  }
}

// Encoding long text agrees with encoding one character at a time (a
// surrogate pair is one character of GB18030, and two "?" elsewhere).
TEST(CodePage, LongTextEncodesAsOneUnitAtATime) {
  std::mt19937 rng(936);
  for (int cp : kCodePages) {
    for (int round = 0; round < 50; ++round) {
      const std::u16string text = CodePageToUtf16(RandomCodePageBytes(rng, 300), cp);
      std::string encoded;
      for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = cp == 54936 && text[i] >= 0xD800 && text[i] <= 0xDBFF;
        encoded += Utf16ToCodePage(text.substr(i, pair ? 2 : 1), cp);
        i += pair ? 1 : 0;
      }
      std::vector<uint8_t> out(text.size() * MaxBytesPerUnit(cp));  // exactly the documented room
      size_t n = CodePageEncode(text.data(), text.size(), out.data(), cp);
      ASSERT_EQ(std::string(out.begin(), out.begin() + n), encoded) << cp << " round " << round;
    }
  }
}

#ifdef WENKIT_HAVE_ICU
constexpr int kIcuCodePages[] = {936, 950};

// ICU's converters as the independent reference: a mapping counts when ICU
// decodes the bytes to a unit that it encodes back to the same bytes, and
// for code page 950 whenever ICU reads a pair as a character.
class IcuCodePage {
 public:
  explicit IcuCodePage(int codePage) : oneWayToo_(codePage == 950) {
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open(codePage == 936 ? "windows-936-2000" : "windows-950-2000", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    set_ = uset_openEmpty();
    ucnv_getUnicodeSet(conv_, set_, UCNV_ROUNDTRIP_SET, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  ~IcuCodePage() {
    uset_close(set_);
    ucnv_close(conv_);
  }
  IcuCodePage(const IcuCodePage&) = delete;
  IcuCodePage& operator=(const IcuCodePage&) = delete;

  std::u16string Decode(const std::string& bytes) {
    UChar buf[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv_);
    int32_t n =
        ucnv_toUChars(conv_, buf, 8, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return U_SUCCESS(status) ? std::u16string(buf, buf + n) : std::u16string();
  }
  std::string Encode(char16_t unit) {
    char buf[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv_);
    UChar u = unit;
    int32_t n = ucnv_fromUChars(conv_, buf, 8, &u, 1, &status);
    return U_SUCCESS(status) ? std::string(buf, n) : std::string();
  }
  bool RoundTrips(char16_t unit) { return uset_contains(set_, unit); }
  // The round-trip unit of these bytes, or "?" when they have none.
  char16_t Expected(const std::string& bytes) {
    std::u16string u = Decode(bytes);
    if (u.size() == 1 && oneWayToo_ && bytes.size() == 2) return u[0];
    return u.size() == 1 && RoundTrips(u[0]) && Encode(u[0]) == bytes ? u[0] : u'?';
  }

 private:
  bool oneWayToo_;
  UConverter* conv_ = nullptr;
  USet* set_ = nullptr;
};

// Single bytes that the tables take as no character, though ICU maps them.
bool NoCharacterByte(int codePage, int b) { return b == 0xFF || (codePage == 950 && b == 0x80); }

// Every two-byte Big5 code that ICU reads as a character reads as that
// character here, the one-way duplicates too; none comes out as "?".
TEST(CodePageIcu, EveryByteAndPairDecodesAsIcuDoes) {
  for (int cp : kIcuCodePages) {
    IcuCodePage icu(cp);
    auto expectedSingle = [&](int b) -> std::u16string {
      if (IsLead(b) || NoCharacterByte(cp, b)) return u"?";
      return std::u16string(1, icu.Expected(Bytes({b})));
    };
    int mismatches = 0;
    for (int b = 0; b < 256; ++b) {
      if (!IsLead(b)) {
        mismatches += CodePageToUtf16(Bytes({b}), cp) != expectedSingle(b);
        continue;
      }
      for (int trail = 0; trail < 256; ++trail) {
        std::string pair = Bytes({b, trail});
        std::u16string expected(1, u'?');
        if (CanBeTrail(trail)) {
          expected[0] = icu.Expected(pair);
        } else {
          expected += expectedSingle(trail);
        }
        std::u16string got = CodePageToUtf16(pair, cp);
        if (got != expected && ++mismatches <= 10) {
          ADD_FAILURE() << cp << " pair " << std::hex << (b << 8 | trail) << " gives "
                        << (got.empty() ? -1 : int(got[0])) << ", ICU " << int(expected[0]);
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << cp;
  }
}

TEST(CodePageIcu, EveryUnitEncodesAsIcuDoes) {
  for (int cp : kIcuCodePages) {
    IcuCodePage icu(cp);
    int mismatches = 0;
    int defined = 0;
    for (int u = 0; u < 0x10000; ++u) {
      char16_t unit = static_cast<char16_t>(u);
      std::string expected = "?";
      if (icu.RoundTrips(unit)) {
        std::string bytes = icu.Encode(unit);
        if (!(bytes.size() == 1 && NoCharacterByte(cp, static_cast<uint8_t>(bytes[0])))) {
          expected = bytes;
          ++defined;
        }
      }
      uint8_t out[2];
      std::string got(reinterpret_cast<char*>(out), CodePageEncode(&unit, 1, out, cp));
      if (got != expected && ++mismatches <= 10) {
        ADD_FAILURE() << cp << " unit " << std::hex << u << " gives " << got.size() << " bytes";
      }
    }
    EXPECT_EQ(mismatches, 0) << cp;
    EXPECT_GT(defined, 19000) << cp;
  }
}
#endif

}  // namespace
}  // namespace wenkit
