#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/UnicodeCodec.h"

#ifdef WENKIT_HAVE_ICU
#include <unicode/ustring.h>
#endif

namespace wenkit {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::u16string Units(std::initializer_list<int> values) {
  std::u16string s;
  for (int v : values) s.push_back(static_cast<char16_t>(v));
  return s;
}

std::u16string Decode(const std::string& bytes) {
  std::vector<char16_t> out(bytes.size());  // exactly the documented room
  size_t n = Utf8Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
  EXPECT_EQ(n % 2, 0u);
  EXPECT_LE(n / 2, bytes.size());
  return std::u16string(out.data(), n / 2);
}

std::string Encode(const std::u16string& text) {
  std::vector<uint8_t> out(text.size() * 3);
  size_t n = Utf8Encode(text.data(), text.size() * 2, out.data());
  EXPECT_LE(n, text.size() * 3);
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

TEST(Utf8Decode, ReadsByTheLeadByteAlone) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "Az", u"Az"},
      {"two bytes", Bytes({0xC3, 0xA9}), u"\u00E9"},
      {"three bytes", Bytes({0xE4, 0xB8, 0xAD}), u"中"},
      {"U+0000 as three bytes", Bytes({0xE0, 0x80, 0x80}), Units({0})},
      {"overlong U+0000", Bytes({0xC0, 0x80}), Units({0})},
      {"overlong A", Bytes({0xC1, 0x81}), u"A"},
      {"trail not checked", Bytes({0xC3, 0x41}), u"\u00C1"},
      {"lone continuation as a lead", Bytes({0x80, 0x41, 0x42}), u"B"},
      {"lone 0x80 at the end dropped", Bytes({0x41, 0x80}), u"A"},
      {"cut-off two bytes", Bytes({0x41, 0xC3}), u"A"},
      {"cut-off three bytes", Bytes({0xE4, 0xB8}), u""},
      {"no mark here", Bytes({0xEF, 0xBB, 0x41}), u"\uFEC1"},
      {"encoded surrogates", Bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}), Units({0xD800, 0xDC00})},
      // Four-byte sequences: well-formed ones give a surrogate pair.
      {"U+20000", Bytes({0xF0, 0xA0, 0x80, 0x80}), Units({0xD840, 0xDC00})},
      {"U+10000", Bytes({0xF0, 0x90, 0x80, 0x80}), Units({0xD800, 0xDC00})},
      {"U+10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Units({0xDBFF, 0xDFFF})},
      {"pair between ascii", Bytes({'x', 0xF0, 0x9F, 0x98, 0x80, 'y'}),
       Units({'x', 0xD83D, 0xDE00, 'y'})},
      {"cut-off four bytes dropped", Bytes({'a', 0xF0, 0xA0, 0x80}), u"a"},
      // Anything else led by F0..FF is a three-byte sequence and a new start.
      {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), Units({0x4400})},
      {"overlong four bytes", Bytes({0xF0, 0x80, 0x80, 0x80, 'A', 'B'}), Units({0, 'B'})},
      {"lead F5", Bytes({0xF5, 0x80, 0x80, 'A'}), Units({0x5000, 'A'})},
      {"fourth byte no continuation", Bytes({0xF0, 0xA0, 0x80, 'A'}), Units({0x0800, 'A'})},
      {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Units({0x8200})},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.units) << c.what;
}

TEST(Utf8Encode, WritesUnitsAndSurrogatePairs) {
  struct Case {
    const char* what;
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {"empty", u"", ""},
      {"ascii", u"Az", "Az"},
      {"U+0000", Units({0}), Bytes({0x00})},
      {"U+0080", Units({0x80}), Bytes({0xC2, 0x80})},
      {"U+07FF", Units({0x7FF}), Bytes({0xDF, 0xBF})},
      {"U+0800", Units({0x800}), Bytes({0xE0, 0xA0, 0x80})},
      {"U+FFFF", Units({0xFFFF}), Bytes({0xEF, 0xBF, 0xBF})},
      {"U+20000", u"\U00020000", Bytes({0xF0, 0xA0, 0x80, 0x80})},
      {"U+10FFFF", u"\U0010FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      {"lone high", Units({0xD800, 'A'}), Bytes({0xED, 0xA0, 0x80, 'A'})},
      {"high at the end", Units({'A', 0xDBFF}), Bytes({'A', 0xED, 0xAF, 0xBF})},
      {"lone low", Units({0xDC00}), Bytes({0xED, 0xB0, 0x80})},
      {"low before high", Units({0xDC00, 0xD800}), Bytes({0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80})},
      {"two highs, then a low", Units({0xD800, 0xD840, 0xDC00}),
       Bytes({0xED, 0xA0, 0x80, 0xF0, 0xA0, 0x80, 0x80})},
      {"U+0000 inside ascii", Units({'a', 'b', 'c', 0, 'd', 'e', 'f', 'g'}),
       Bytes({'a', 'b', 'c', 0x00, 'd', 'e', 'f', 'g'})},
      {"U+0000 among ideographs", Units({0x4E2D, 0, 0x6587, 0, 0, 0x4E2D, 'a', 0, 0x6587}),
       Bytes({0xE4, 0xB8, 0xAD, 0x00, 0xE6, 0x96, 0x87, 0x00, 0x00, 0xE4, 0xB8, 0xAD, 'a', 0x00,
              0xE6, 0x96, 0x87})},
      {"a run of U+0000", std::u16string(20, u'\0'), std::string(20, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.units), c.bytes) << c.what;
}

TEST(Utf8Encode, SizeIsInBytes) {
  std::u16string text = u"abc";
  uint8_t out[9];
  EXPECT_EQ(Utf8Encode(text.data(), 5, out), 2u);  // an odd last byte is no unit
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ab");
}

// Random text mixing every kind of unit, ASCII runs of every length included
// so the fast paths start and stop everywhere.
std::u16string RandomText(size_t units, unsigned seed) {
  std::mt19937 rng(seed);
  std::u16string text;
  while (text.size() < units) {
    switch (rng() % 6) {
      case 0:
        text.append(rng() % 20, static_cast<char16_t>('a' + rng() % 26));
        break;
      case 1:
        text.push_back(static_cast<char16_t>(0x80 + rng() % 0x780));
        break;
      case 2:
        text.push_back(static_cast<char16_t>(0x4E00 + rng() % 0x5000));
        break;
      case 3:
        text.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
        text.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
        break;
      case 4:
        text.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800));  // lone half
        break;
      default:
        text.push_back(static_cast<char16_t>(rng() % 0x10000));
        break;
    }
  }
  return text;
}

TEST(Utf8Codec, RoundTripKeepsEveryUnit) {
  std::u16string all;
  for (int u = 0; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  EXPECT_EQ(Decode(Encode(all)), all);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::u16string text = RandomText(1000, seed);
    EXPECT_EQ(Decode(Encode(text)), text) << "seed " << seed;
  }
}

// Long inputs take the multi-unit fast paths; they must agree with coding one
// sequence at a time. The bytes favour leads, continuation bytes and ASCII,
// malformed mixes included.
TEST(Utf8Codec, LongInputsAgreeWithOneSequenceAtATime) {
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    while (bytes.size() < 80) {
      switch (rng() % 5) {
        case 0:
          bytes.push_back(static_cast<char>(0x20 + rng() % 0x60));
          break;
        case 1:
          bytes.push_back(static_cast<char>(0x80 + rng() % 0x40));
          break;
        case 2:
          bytes.push_back(static_cast<char>(0xC0 + rng() % 0x40));
          break;
        default:  // a lead of E0.. (or up to FF), mostly followed by continuations
          bytes.push_back(static_cast<char>(0xE0 + rng() % (round % 3 ? 0x10 : 0x20)));
          bytes.push_back(static_cast<char>(0x80 + rng() % (round % 2 ? 0x40 : 0x80)));
          bytes.push_back(static_cast<char>(0x80 + rng() % 0x40));
          break;
      }
    }
    std::u16string expected;
    for (size_t i = 0; i < bytes.size();) {
      const auto lead = static_cast<uint8_t>(bytes[i]);
      size_t n = lead < 0x80 ? 1 : lead >= 0xC0 && lead <= 0xDF ? 2 : 3;
      std::string piece = bytes.substr(i, n);
      std::u16string units = Decode(piece);
      if (lead >= 0xF0 && i + 3 < bytes.size()) {
        // Four bytes when they make a surrogate pair; three otherwise, which
        // alone could look like a cut-off four-byte sequence, so they are
        // decoded before a byte of ASCII.
        std::string four = bytes.substr(i, 4);
        std::u16string asFour = Decode(four);
        if (asFour.size() == 2 && asFour[0] >= 0xD800 && asFour[0] <= 0xDBFF) {
          piece = four;
          units = asFour;
        } else {
          units = Decode(piece + "A");
          units.pop_back();
        }
      }
      expected += units;
      i += piece.size();
    }
    std::u16string text = Decode(bytes);
    ASSERT_EQ(text, expected) << "round " << round;

    std::string encoded;
    for (size_t i = 0; i < text.size(); ++i) {
      bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                  text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      encoded += Encode(text.substr(i, pair ? 2 : 1));
      i += pair;
    }
    ASSERT_EQ(Encode(text), encoded) << "round " << round;
  }
}

// The encoding rules one unit at a time, written out plainly.
std::string EncodeOneByOne(std::u16string_view text) {
  std::string out;
  auto put = [&](uint32_t b) { out.push_back(static_cast<char>(b)); };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
      put(0xF0 | cp >> 18);
      put(0x80 | (cp >> 12 & 0x3F));
      put(0x80 | (cp >> 6 & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else if (u <= 0x7F) {
      put(u);
    } else if (u >= 0x80 && u <= 0x7FF) {
      put(0xC0 | u >> 6);
      put(0x80 | (u & 0x3F));
    } else {
      put(0xE0 | u >> 12);
      put(0x80 | (u >> 6 & 0x3F));
      put(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Long text shaped like Chinese prose, with everything that breaks a block
// of units of three bytes: ASCII runs and line ends, U+0000, units of two
// bytes, surrogate pairs and lone halves, the edges of each range.
std::u16string RandomChineseText(std::mt19937& rng, size_t units) {
  const char16_t edges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                            0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  std::u16string text;
  while (text.size() < units) {
    const unsigned r = rng() % 100;
    if (r < 70) {
      text.push_back(static_cast<char16_t>(0x4E00 + rng() % 0x5200));
    } else if (r < 75) {
      text.push_back(rng() % 2 ? u'，' : u'。');
    } else if (r < 80) {
      text += u"\r\n";
    } else if (r < 85) {
      text.append(1 + rng() % 20, static_cast<char16_t>(0x20 + rng() % 0x5F));
    } else if (r < 90) {
      text.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
      text.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
    } else if (r < 95) {
      text.push_back(edges[rng() % std::size(edges)]);
    } else {
      text.push_back(static_cast<char16_t>(0x80 + rng() % 0x780));
    }
  }
  return text;
}

// The encoder takes blocks of units at once; from every alignment against
// them and with every end it must agree with the plain rules, the output
// buffer holding exactly the documented room.
TEST(Utf8Encode, LongTextAgreesWithOneUnitAtATime) {
  std::mt19937 rng(65001);
  for (int round = 0; round < 40; ++round) {
    const std::u16string text = RandomChineseText(rng, 400);
    for (size_t offset = 0; offset < 16; ++offset) {
      const std::u16string_view input = std::u16string_view(text).substr(offset, 100 + rng() % 250);
      const std::vector<char16_t> in(input.begin(), input.end());
      std::vector<uint8_t> out(3 * in.size());
      const size_t n = Utf8Encode(in.data(), 2 * in.size(), out.data());
      ASSERT_EQ(std::string(out.begin(), out.begin() + n), EncodeOneByOne(input))
          << "round " << round << " offset " << offset;
    }
  }
}

#ifdef WENKIT_HAVE_ICU
// Well-formed text without U+0000 is plain UTF-8, so ICU's converter must
// agree in both directions.
TEST(Utf8Codec, AgreesWithIcuOnWellFormedText) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::u16string text = RandomText(2000, seed);
    std::u16string clean;
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t u = text[i];
      bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        clean += text.substr(i++, 2);
      } else if (!high && !low && u != 0) {
        clean.push_back(u);
      }
    }
    std::string icu(clean.size() * 3, '\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(icu.data(), static_cast<int32_t>(icu.size()), &n, clean.data(),
                static_cast<int32_t>(clean.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu.resize(n);
    EXPECT_EQ(Encode(clean), icu) << "seed " << seed;
    EXPECT_EQ(Decode(icu), clean) << "seed " << seed;
  }
}
#endif

TEST(SwapUtf16, SwapsEveryUnit) {
  std::u16string text = Units({0x4100, 0, 0x0042, 0xFEFF});
  SwapUtf16(text);
  EXPECT_EQ(text, Units({0x0041, 0, 0x4200, 0xFFFE}));
}

TEST(DecodeUnicodeStream, DropsItsOwnMarkOnly) {
  struct Case {
    CodeKind code;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {ULE, "", u""},
      {ULE, "A", u""},
      {ULE, Bytes({0xFF, 0xFE}), u""},
      {ULE, Bytes({0xFF, 0xFE, 0x41}), u""},
      {ULE, Bytes({0xFF, 0xFE, 0x41, 0x00}), u"A"},
      {ULE, Bytes({0x41, 0x00, 0x2D, 0x4E, 0x42}), u"A中"},
      {ULE, Bytes({0xFE, 0xFF, 0x41, 0x00}), u"\uFFFEA"},
      {UBE, Bytes({0xFE}), u""},
      {UBE, Bytes({0xFE, 0xFF, 0x4E, 0x2D}), u"中"},
      {UBE, Bytes({0x00, 0x41, 0x00, 0x00, 0x00, 0x42}), Units({'A', 0, 'B'})},
      {UBE, Bytes({0xFF, 0xFE, 0x00, 0x41}), u"\uFFFEA"},
      {UTF8, "", u""},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF}), u""},
      {UTF8, Bytes({0xEF, 0xBB}), u""},
      {UTF8, Bytes({0xEF, 0xBB, 0x41}), u"\uFEC1"},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD, 0xF0, 0xA0, 0x80, 0x80}), u"中\U00020000"},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}), u"\uFEFF"},
  };
  for (const auto& c : cases) {
    MemoryStream stream;
    stream.Assign(c.bytes);
    EXPECT_EQ(DecodeUnicodeStream(stream, c.code), c.text)
        << CodeNames[c.code] << " of " << c.bytes.size() << " bytes";
    EXPECT_EQ(stream.Bytes(), c.bytes);
  }
  MemoryStream stream;
  EXPECT_THROW(DecodeUnicodeStream(stream, GBK), std::invalid_argument);
}

TEST(SpliceUtf16, KeepsTheTail) {
  struct Case {
    std::u16string replacement;
    size_t start, end;
    std::u16string result;
  } cases[] = {
      {u"WXYZ", 2, 4, u"aWXYZdef"},  // longer
      {u"X", 2, 5, u"aXef"},         // shorter
      {u"XY", 2, 4, u"aXYdef"},      // as long
      {u"", 3, 5, u"abef"},         {u"", 1, 7, u""},
      {u"Q", 1, 1, u"Qabcdef"},     {u"Q", 7, 7, u"abcdefQ"},
  };
  for (const auto& c : cases) {
    std::u16string text = u"abcdef";
    SpliceUtf16(text, c.replacement, c.start, c.end);
    EXPECT_EQ(text, c.result) << c.start << ".." << c.end;
  }
  std::u16string text = u"abcdef";
  for (auto [start, end] : {std::pair<size_t, size_t>{0, 1}, {3, 2}, {1, 8}}) {
    EXPECT_THROW(SpliceUtf16(text, u"x", start, end), std::out_of_range) << start << ".." << end;
  }
  EXPECT_EQ(text, u"abcdef");
}

}  // namespace
}  // namespace wenkit
