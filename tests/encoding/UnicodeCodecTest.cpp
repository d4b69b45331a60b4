/*
 * Tests the conversion between UTF-8 bytes and UTF-16 units, and the stream decoding, swapping and
 * splicing around it, against answers reached in other ways. One hand-written table of bytes and
 * expected units feeds the decoder kernels, the piecewise decoder and the search for the first
 * unreadable byte, so a new row is tried by all of them. Two plain converters, one led by a table
 * of well-formed sequences and one working unit by unit, judge long random inputs drawn from fixed
 * seeds. Where ICU is built in, it judges the same codec independently. Small helpers turn the
 * codec's pointers and byte counts into strings, giving it output buffers with no room to spare.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"
#include "support/ByteValues.h"
#include "support/LoneSurrogates.h"

#ifdef WENKIT_HAVE_ICU
#include <unicode/ustring.h>

#include "support/IcuUtf8.h"
#endif

namespace wenkit {
namespace {

using test::Bytes;

// Takes plain ints so that a case can spell units no string literal may hold, such as a lone
// 0xD800, and can embed zeros without ending the text.
std::u16string Units(std::initializer_list<int> values) {
  std::u16string s;
  for (int v : values) s.push_back(static_cast<char16_t>(v));
  return s;
}

// Utf8Decode returns the bytes it wrote, not the units, so the result is halved: "Az" gives 4 and
// yields two units. One unit per input byte is enough room, since ASCII gives one unit for one
// byte and longer sequences give fewer units than they have bytes. The checks are EXPECT because
// gtest's ASSERT macros need a function that returns void.
std::u16string Decode(const std::string& bytes) {
  std::vector<char16_t> out(bytes.size());  // exactly the documented room
  size_t n = Utf8Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
  EXPECT_EQ(n % 2, 0u);
  EXPECT_LE(n / 2, bytes.size());
  return std::u16string(out.data(), n / 2);
}

// The input length goes in as bytes, twice the number of units. Three bytes per unit is the worst
// case: a surrogate pair takes four bytes for two units, below the six reserved, and a lone half
// becomes the three bytes of U+FFFD.
std::string Encode(const std::u16string& text) {
  std::vector<uint8_t> out(text.size() * 3);
  size_t n = Utf8Encode(text.data(), text.size() * 2, out.data());
  EXPECT_LE(n, text.size() * 3);
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// The same as Decode but with the kernel named by the caller, who must first ask KernelRuns
// whether this processor can run it.
std::u16string DecodeWith(Utf8DecodeKernel kernel, const std::string& bytes) {
  std::vector<char16_t> out(bytes.size());  // exactly the documented room
  const size_t n = Utf8DecodeWith(kernel, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size(), out.data());
  return std::u16string(out.data(), n / 2);
}

constexpr char16_t R = 0xFFFD;

// The name is printed when a case fails. The bytes are a std::string, so a case holding zero bytes
// must be built with its length known, as Bytes does, and not from a literal that would stop at
// the zero.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u16string units;
};

// Well-formed and ill-formed UTF-8 with the units each gives: one U+FFFD for
// each maximal ill-formed part, as the Unicode standard's own examples have
// it, and the two forms of U+0000 that files written before hold.
const DecodeCase kDecodeCases[] = {
    {"empty", "", u""},
    {"ascii", "Az", u"Az"},
    {"U+0080", Bytes({0xC2, 0x80}), Units({0x80})},
    {"U+07FF", Bytes({0xDF, 0xBF}), Units({0x7FF})},
    {"U+0800", Bytes({0xE0, 0xA0, 0x80}), Units({0x800})},
    {"three bytes", Bytes({0xE4, 0xB8, 0xAD}), u"中"},
    {"U+D7FF", Bytes({0xED, 0x9F, 0xBF}), Units({0xD7FF})},
    {"U+E000", Bytes({0xEE, 0x80, 0x80}), Units({0xE000})},
    {"U+FFFF", Bytes({0xEF, 0xBF, 0xBF}), Units({0xFFFF})},
    {"U+10000", Bytes({0xF0, 0x90, 0x80, 0x80}), Units({0xD800, 0xDC00})},
    {"U+20000", Bytes({0xF0, 0xA0, 0x80, 0x80}), Units({0xD840, 0xDC00})},
    {"U+10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Units({0xDBFF, 0xDFFF})},
    {"pair between ascii", Bytes({'x', 0xF0, 0x9F, 0x98, 0x80, 'y'}),
     Units({'x', 0xD83D, 0xDE00, 'y'})},
    // U+0000 as files written before have it, and only those two forms.
    {"U+0000 as three bytes", Bytes({0xE0, 0x80, 0x80}), Units({0})},
    {"U+0000 as two bytes", Bytes({0xC0, 0x80}), Units({0})},
    {"U+0000 forms between text", Bytes({'a', 0xC0, 0x80, 0xE4, 0xB8, 0xAD, 0xE0, 0x80, 0x80, 'b'}),
     Units({'a', 0, 0x4E2D, 0, 'b'})},
    {"C0 80 and one more", Bytes({0xC0, 0x80, 0x80}), Units({0, R})},
    {"E0 80 and another byte", Bytes({0xE0, 0x80, 0x81}), Units({R, R, R})},
    {"E0 80 cut off", Bytes({0xE0, 0x80}), Units({R, R})},
    {"C0 cut off", Bytes({'a', 0xC0}), Units({'a', R})},
    {"overlong four-byte U+0000", Bytes({0xF0, 0x80, 0x80, 0x80}), Units({R, R, R, R})},
    // The cases that lost text before.
    {"lead before a quote", "x\xE4\"<y", Units({'x', R, '"', '<', 'y'})},
    {"FF inside ascii",
     "abc\xFF"
     "def",
     Units({'a', 'b', 'c', R, 'd', 'e', 'f'})},
    {"overlong slash", "x\xC0\xAFy", Units({'x', R, R, 'y'})},
    {"overlong A", Bytes({0xC1, 0x81}), Units({R, R})},
    {"encoded high surrogate", Bytes({0xED, 0xA0, 0x80}), Units({R, R, R})},
    {"encoded surrogate pair", Bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}),
     Units({R, R, R, R, R, R})},
    {"trail is ascii", Bytes({0xC3, 0x41}), Units({R, 'A'})},
    {"lone continuation", Bytes({0x80, 0x41, 0x42}), Units({R, 'A', 'B'})},
    {"continuation at the end", Bytes({0x41, 0x80}), Units({'A', R})},
    {"cut-off two bytes", Bytes({0x41, 0xC3}), Units({'A', R})},
    {"cut-off three bytes", Bytes({0xE4, 0xB8}), Units({R})},
    {"cut-off four bytes", Bytes({'a', 0xF0, 0xA0, 0x80}), Units({'a', R})},
    {"cut-off lead alone", Bytes({'a', 0xF0}), Units({'a', R})},
    {"no mark here", Bytes({0xEF, 0xBB, 0x41}), Units({R, 'A'})},
    {"fourth byte ascii", Bytes({0xF0, 0xA0, 0x80, 'A'}), Units({R, 'A'})},
    {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), Units({R, R, R, R})},
    {"lead F5", Bytes({0xF5, 0x80, 0x80, 'A'}), Units({R, R, R, 'A'})},
    {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Units({R, R, R, R, R})},
    {"cut by a new lead", Bytes({0xE4, 0xB8, 0xE4, 0xB8, 0xAD}), Units({R, 0x4E2D})},
    // The Unicode standard's examples of U+FFFD for maximal subparts.
    {"standard: maximal subparts",
     Bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}),
     Units({0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64})},
    {"standard: non-shortest forms", Bytes({0xC0, 0xAF, 0xE0, 0x80, 0xBF, 0xF0, 0x81, 0x82, 0x41}),
     Units({R, R, R, R, R, R, R, R, 0x41})},
    {"standard: ill-formed sequences for surrogates",
     Bytes({0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF, 0xED, 0xAF, 0x41}),
     Units({R, R, R, R, R, R, R, R, 0x41})},
    {"standard: other ill-formed sequences",
     Bytes({0xF4, 0x91, 0x92, 0x93, 0xFF, 0x41, 0x80, 0xBF, 0x42}),
     Units({R, R, R, R, R, 0x41, R, R, 0x42})},
    {"standard: truncated sequences", Bytes({0xE1, 0x80, 0xE2, 0xF0, 0x91, 0x92, 0xF1, 0xBF, 0x41}),
     Units({R, R, R, R, 0x41})},
};

class Utf8DecodeCases : public ::testing::TestWithParam<Utf8DecodeKernel> {};

// Each case alone, and inside text that makes each kernel's blocks run up
// to it, over it and after it: sixteen bytes of ASCII before, hanzi from
// every alignment after (a lead, which cannot continue a cut-off sequence).
TEST_P(Utf8DecodeCases, EachKernelGivesEachCaseItsUnits) {
  // GTEST_SKIP leaves the test body, so nothing below runs a kernel whose instructions the
  // processor lacks.
  if (!KernelRuns(GetParam())) GTEST_SKIP() << "this processor cannot run the kernel";
  const std::string hanzi =
      "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";
  for (const DecodeCase& c : kDecodeCases) {
    EXPECT_EQ(DecodeWith(GetParam(), c.bytes), c.units) << c.what;
    // Each further hanzi moves the case by three bytes: it starts at offset 16, 19, 22, 25, 28 or
    // 31, which is 0, 3, 6, 9, 12 or 15 within a block of sixteen.
    for (size_t lead = 0; lead < 6; ++lead) {
      const std::string before = std::string(16, 'a') + hanzi.substr(0, 3 * lead);
      const std::string bytes = before + c.bytes + hanzi;
      // The expected text can simply be joined, because everything before the case is complete and
      // the byte after it is a lead. Neither side can merge with the case and change its number of
      // U+FFFD.
      const std::u16string want = std::u16string(16, u'a') +
                                  std::u16string(u"中文字中文字").substr(0, lead) + c.units +
                                  u"中文字中文字";
      EXPECT_EQ(DecodeWith(GetParam(), bytes), want) << c.what << " after " << lead << " hanzi";
    }
  }
}

// Pieces cut anywhere, each decoded with what the one before left over,
// give the units of the whole.
TEST(Utf8DecodePiece, PiecesCutAnywhereGiveTheUnitsOfTheWhole) {
  // The hanzi after each case keeps the cases apart. Without it, a case ending in a cut-off
  // sequence could be completed by the first bytes of the next one, and the joined units would be
  // wrong.
  std::string all;
  std::u16string units;
  for (const DecodeCase& c : kDecodeCases) {
    all += c.bytes + "\xE4\xB8\xAD";
    units += c.units + u"中";
  }
  // Both ends are included, so the first piece is empty once and the rest is empty once.
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    std::vector<char16_t> out(all.size());
    size_t consumed = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
    size_t n = Utf8DecodePiece(bytes, cut, out.data(), consumed);
    // A sequence has at most four bytes, so an unfinished one leaves at most three. Both values
    // are unsigned, so a consumed count beyond the cut wraps to a huge number and fails here too,
    // before it is used as an offset.
    ASSERT_LE(cut - consumed, 3u);
    // Utf8DecodePiece counts units while Utf8Decode counts bytes, hence the division here alone.
    // If the cut falls after E4 B8 of E4 B8 AD, the first call must leave those two bytes, and
    // this one starts again at E4 and gives one unit rather than replacements.
    n += Utf8Decode(bytes + consumed, all.size() - consumed, out.data() + n) / 2;
    ASSERT_EQ(std::u16string(out.data(), n), units) << "cut at " << cut;
  }
}

// The enumerator's value is the index, so the names must stay in the order of the enum and a new
// kernel needs its own entry. gtest accepts only letters, digits and underscores in these names,
// and they must differ from each other.
std::string DecodeKernelName(const ::testing::TestParamInfo<Utf8DecodeKernel>& info) {
  const char* const names[] = {"Plain", "Words", "Ssse3"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, Utf8DecodeCases, ::testing::ValuesIn(kUtf8DecodeKernels),
                         DecodeKernelName);

// U+0000 is written as the single byte 00, so the two longer forms the decoder accepts are never
// produced. In D800 D840 DC00 the first high half is followed by another high, so it alone becomes
// EF BF BD, and D840 DC00 still pairs up as U+20000, F0 A0 80 80.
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
      // A lone surrogate has no UTF-8 form: U+FFFD stands for it.
      {"lone high", Units({0xD800, 'A'}), Bytes({0xEF, 0xBF, 0xBD, 'A'})},
      {"high at the end", Units({'A', 0xDBFF}), Bytes({'A', 0xEF, 0xBF, 0xBD})},
      {"lone low", Units({0xDC00}), Bytes({0xEF, 0xBF, 0xBD})},
      {"low before high", Units({0xDC00, 0xD800}), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
      {"two highs, then a low", Units({0xD800, 0xD840, 0xDC00}),
       Bytes({0xEF, 0xBF, 0xBD, 0xF0, 0xA0, 0x80, 0x80})},
      {"lone halves among hanzi",
       Units({0x4E2D, 0xDC00, 0x6587, 0x4E2D, 0xD800, 0x6587, 0x4E2D, 0x6587}),
       Bytes({0xE4, 0xB8, 0xAD, 0xEF, 0xBF, 0xBD, 0xE6, 0x96, 0x87, 0xE4, 0xB8, 0xAD,
              0xEF, 0xBF, 0xBD, 0xE6, 0x96, 0x87, 0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87})},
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
  // Five bytes hold two whole units and one byte over, so only "ab" is written.
  EXPECT_EQ(Utf8Encode(text.data(), 5, out), 2u);  // an odd last byte is no unit
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ab");
}

// Random text mixing every kind of unit, ASCII runs of every length included
// so the fast paths start and stop everywhere.
std::u16string RandomText(size_t units, unsigned seed) {
  // The seed fixes the generator's output, so a seed named in a failure can be run again.
  std::mt19937 rng(seed);
  std::u16string text;
  // The length is a minimum: a run of up to 19 letters or a surrogate pair may carry the text past
  // it.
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
        // A half drawn here may still land beside a fitting one and form a pair, as may the
        // arbitrary units below. Tests must therefore work out what is lone from the finished
        // text, not from how it was drawn.
        text.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800));  // lone half
        break;
      default:
        text.push_back(static_cast<char16_t>(rng() % 0x10000));
        break;
    }
  }
  return text;
}

TEST(Utf8Codec, RoundTripKeepsEveryUnitButLoneSurrogates) {
  std::u16string all;
  // The counter is an int because a char16_t would wrap to zero and never reach 0x10000. In
  // ascending order DBFF stands directly before DC00, so these two form one real pair, U+10FC00,
  // and the other 2046 surrogates are lone.
  for (int u = 0; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  // The encoder replaces lone surrogates, so the round trip cannot return the input itself. The
  // helper makes the same change to the expected text.
  EXPECT_EQ(Decode(Encode(all)), test::WithoutLoneSurrogates(all));
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::u16string text = RandomText(1000, seed);
    EXPECT_EQ(Decode(Encode(text)), test::WithoutLoneSurrogates(text)) << "seed " << seed;
  }
}

// The well-formed byte sequences, as the Unicode standard tabulates them:
// the bytes each position may hold.
struct SequenceRow {
  // Only the first length positions count; the rest are zero and are not compared.
  uint8_t low[4], high[4];
  size_t length;
};
// The narrowed second bytes carry the rules: A0 after E0 and 90 after F0 shut out overlong forms,
// 9F after ED shuts out surrogates, and 8F after F4 shuts out anything above U+10FFFF. No lead
// byte belongs to two rows, so at most one row can match at any place.
const SequenceRow kWellFormed[] = {
    {{0x00}, {0x7F}, 1},
    {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
    {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
    {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
    {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
    {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
    {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
};

// Decoding by that table: at each place the longest run of bytes that some
// row begins with; all of a row is its code point, a shorter run (at least
// one byte) one U+FFFD. The two old forms of U+0000 come first.
std::u16string DecodeByTheTable(std::string_view text) {
  std::u16string out;
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(std::string_view("\xC0\x80", 2)) ||
        rest.starts_with(std::string_view("\xE0\x80\x80", 3))) {
      out.push_back(0);
      // These forms must be taken before the table is consulted, which has no row for either and
      // would give two or three U+FFFD.
      i += rest[0] == '\xC0' ? 2 : 3;
      continue;
    }
    size_t best = 0;
    const SequenceRow* whole = nullptr;
    for (const SequenceRow& row : kWellFormed) {
      size_t n = 0;
      // Counts how many bytes fit this row from its start, stopping at the end of the text, so a
      // cut-off sequence counts as a shorter run.
      while (n < row.length && i + n < text.size() && b[i + n] >= row.low[n] &&
             b[i + n] <= row.high[n])
        ++n;
      best = std::max(best, n);
      if (n == row.length) whole = &row;
    }
    if (whole == nullptr) {
      out.push_back(R);
      // F1 80 80 before E1 fits three bytes of a row, so all three are passed for one U+FFFD. For
      // C0 AF no row starts with C0, the best run is 0, and the step of at least one keeps the
      // loop moving.
      i += std::max<size_t>(best, 1);
      continue;
    }
    // The shift leaves just the lead's payload bits: 1F, 0F or 07 for two, three or four bytes.
    // ASCII is taken whole, since 7F >> 1 would lose a bit. For E4 B8 AD the value grows from 4 to
    // 0x138 to 0x4E2D.
    uint32_t cp = whole->length == 1 ? b[i] : b[i] & (0x7F >> whole->length);
    for (size_t k = 1; k < whole->length; ++k) cp = cp << 6 | (b[i + k] & 0x3F);
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D. The low half needs no
      // subtraction, because 0x10000 has no bits among the lower ten, and 0x200 gives DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += whole->length;
  }
  return out;
}

// Long inputs take the blocks of the fastest kernel; they must agree with
// the table of well-formed sequences. The bytes favour leads, continuation
// bytes and ASCII, malformed mixes included.
TEST(Utf8Codec, LongInputsAgreeWithTheTableOfSequences) {
  // The table decoder is itself held to the hand-written cases first, so that its verdict on
  // random bytes below carries weight.
  for (const DecodeCase& c : kDecodeCases) EXPECT_EQ(DecodeByTheTable(c.bytes), c.units) << c.what;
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
          // Two rounds in three keep the lead within E0 to EF, the three-byte leads; the others go
          // up to FF and bring in four-byte leads and bytes that start nothing.
          bytes.push_back(static_cast<char>(0xE0 + rng() % (round % 3 ? 0x10 : 0x20)));
          // In odd rounds the second byte is always a continuation byte. In even rounds it may be
          // anything from 80 up, so another lead can cut the sequence short.
          bytes.push_back(static_cast<char>(0x80 + rng() % (round % 2 ? 0x40 : 0x80)));
          bytes.push_back(static_cast<char>(0x80 + rng() % 0x40));
          break;
      }
    }
    const std::u16string text = Decode(bytes);
    ASSERT_EQ(text, DecodeByTheTable(bytes)) << "round " << round;

    std::string encoded;
    // Encodes the decoded text one character at a time, which gives the encoder inputs of one or
    // two units, and joins the results. The whole text encoded at once must match. A pair has to
    // stay together, since each half alone would come out as U+FFFD.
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
    // The test for a pair comes first, and it checks that a next unit exists before reading it. A
    // high half at the end of the text falls through to the branch for lone halves.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Stepping i inside the expression consumes the low half, so the loop does not meet it again
      // as a lone one. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, written as F0 9F 98 80.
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
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // This branch must stand before the last one, which would otherwise write a surrogate as
      // three bytes beginning with ED, a form UTF-8 does not allow.
      out += "\xEF\xBF\xBD";  // a lone half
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
  // The first and last units of each encoded length, and both ends of the high and low surrogate
  // ranges, where a comparison that is off by one would show.
  const char16_t edges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                            0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  std::u16string text;
  while (text.size() < units) {
    // Of a hundred draws about seventy give an ideograph, so long stretches of three-byte units
    // form, and the rest interrupt them at irregular places. The generator belongs to the caller,
    // so successive calls give different texts.
    const unsigned r = rng() % 100;
    if (r < 70) {
      text.push_back(static_cast<char16_t>(0x4E00 + rng() % 0x5200));
    } else if (r < 75) {
      // Both marks take three bytes as the ideographs do but lie outside their range, at U+FF0C
      // and U+3002.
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
      // The largest offset and length come to 15 + 349 = 364, below the 400 units the text has at
      // least, so the slice is never shortened. Either end may split a pair, which leaves a lone
      // half at the edge.
      const std::u16string_view input = std::u16string_view(text).substr(offset, 100 + rng() % 250);
      // The copy is exactly as long as the input, so a block read past the last unit leaves the
      // allocation, where a memory checker can notice it, instead of landing in the rest of the
      // text.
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
    // Builds the text both sides can agree on by dropping lone halves and U+0000. Every half that
    // stays is part of a pair, so leaving units out cannot bring two strangers together as a new
    // pair.
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t u = text[i];
      bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // The increment skips the low half just copied; without it the next round would look at
        // that half by itself.
        clean += text.substr(i++, 2);
      } else if (!high && !low && u != 0) {
        clean.push_back(u);
      }
    }
    std::string icu(clean.size() * 3, '\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reports the length through n and only warns when no room is left for a terminating zero,
    // which U_SUCCESS still accepts. The string is then cut to n bytes.
    u_strToUTF8(icu.data(), static_cast<int32_t>(icu.size()), &n, clean.data(),
                static_cast<int32_t>(clean.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu.resize(n);
    EXPECT_EQ(Encode(clean), icu) << "seed " << seed;
    EXPECT_EQ(Decode(icu), clean) << "seed " << seed;
  }
}
#endif

#ifdef WENKIT_HAVE_ICU
std::u16string DecodeWithIcu(const std::string& bytes) {
  std::u16string units;
  int32_t substitutions = 0;
  EXPECT_TRUE(test::IcuUtf8Units(bytes, units, substitutions));
  return units;
}

TEST(Utf8Codec, AgreesWithIcuOnIllFormedBytes) {
  // The table also holds the two old forms of U+0000, so the ICU helper is expected to give a zero
  // unit for them and not replacements.
  for (const DecodeCase& c : kDecodeCases) EXPECT_EQ(DecodeWithIcu(c.bytes), c.units) << c.what;
  // Bytes of every kind, the leads and bounds that decide most often.
  const uint8_t often[] = {0x00, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                           0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(65001);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    // The length is drawn once per round, from 0 to 63, so empty input occurs as well.
    for (size_t n = rng() % 64; n > 0; --n) {
      bytes.push_back(static_cast<char>(rng() % 2 ? often[rng() % std::size(often)] : rng() % 256));
    }
    for (const Utf8DecodeKernel kernel : kUtf8DecodeKernels) {
      // Passes over just this kernel. GTEST_SKIP would end the whole test and leave the kernels
      // that do run untried.
      if (!KernelRuns(kernel)) continue;
      ASSERT_EQ(DecodeWith(kernel, bytes), DecodeWithIcu(bytes)) << "round " << round;
    }
  }
}
#endif

// The first byte the decoder gives U+FFFD for: none of the text before it
// gives one, and the text from it on begins with one.
TEST(Utf8FirstUnreadable, IsWhereTheFirstReplacementComesFrom) {
  // A result equal to the size means that nothing is unreadable. EF BF BD is a properly encoded
  // U+FFFD and so gives 3, its full length, while E0 80 81 fails at its first byte.
  const struct {
    std::string bytes;
    size_t at;
  } cases[] = {
      {"x\xE4\"<y", 1},
      {"abc\xFF"
       "def",
       3},
      {"ab\xE4\xB8", 2},
      {Bytes({0xC0, 0x80}), 2},
      {Bytes({0xE0, 0x80, 0x81}), 0},
      {"\xEF\xBF\xBD", 3},
      {"", 0},
      {"\xF0\x9F\x98\x80!", 5},
      {Bytes({'a', 0xED, 0xA0, 0x80}), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8FirstUnreadable(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.at)
        << c.bytes;
  }
  for (const DecodeCase& c : kDecodeCases) {
    const auto* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const size_t at = Utf8FirstUnreadable(b, c.bytes.size());
    EXPECT_EQ(Decode(c.bytes.substr(0, at)).find(R), std::u16string::npos) << c.what;
    // When all is readable nothing follows the offset, and there would be no first unit to
    // compare.
    if (at < c.bytes.size()) {
      EXPECT_EQ(Decode(c.bytes.substr(at))[0], R) << c.what;
    }
    // This equivalence holds because no row of the table encodes U+FFFD itself. A row with EF BF
    // BD would have the replacement in its units although every byte is readable, and would fail
    // here and in the search above.
    EXPECT_EQ(at == c.bytes.size(), c.units.find(R) == std::u16string::npos) << c.what;
  }
}

TEST(Utf16FirstUnreadable, IsALoneSurrogateOrAnOddLastByte) {
  // Offsets are in bytes, not units. In little-endian order 3D D8 00 DE reads as D83D DE00, a
  // pair, so the answer is the size, 4. The high half in 41 00 00 D8 41 00 is followed by a plain
  // letter and is reported at byte 2.
  const struct {
    std::string bytes;
    bool bigEndian;
    size_t at;
  } cases[] = {
      {Bytes({0x41, 0x00, 0x2D, 0x4E}), false, 4},
      {Bytes({0x41, 0x00, 0x42}), false, 2},
      {Bytes({0x41, 0x00, 0x00, 0xD8, 0x41, 0x00}), false, 2},  // high alone
      {Bytes({0x3D, 0xD8, 0x00, 0xDE}), false, 4},              // a pair
      {Bytes({0x00, 0xDC, 0x41, 0x00}), false, 0},              // low alone
      {Bytes({0xD8, 0x3D, 0xDE, 0x00, 0x00}), true, 4},
      {Bytes({0x00, 0x41, 0xD8, 0x3D}), true, 2},  // high at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16FirstUnreadable(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                   c.bigEndian),
              c.at);
  }
}

TEST(SwapUtf16, SwapsEveryUnit) {
  std::u16string text = Units({0x4100, 0, 0x0042, 0xFEFF});
  SwapUtf16(text);
  EXPECT_EQ(text, Units({0x0041, 0, 0x4200, 0xFFFE}));
}

TEST(DecodeUnicodeStream, DropsItsOwnMarkOnly) {
  // Only a mark in the stream's own byte order is dropped, and only once. FE FF read as
  // little-endian is the unit FFFE and stays in the text, and of two UTF-8 marks the second stays
  // as U+FEFF. An odd byte at the end of UTF-16 gives one U+FFFD.
  struct Case {
    CodeKind code;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {ULE, "", u""},
      {ULE, "A", u"\uFFFD"},  // half a unit
      {ULE, Bytes({0xFF, 0xFE}), u""},
      {ULE, Bytes({0xFF, 0xFE, 0x41}), u"\uFFFD"},
      {ULE, Bytes({0xFF, 0xFE, 0x41, 0x00}), u"A"},
      {ULE, Bytes({0x41, 0x00, 0x2D, 0x4E, 0x42}), u"A中\uFFFD"},
      {ULE, Bytes({0xFE, 0xFF, 0x41, 0x00}), u"\uFFFEA"},
      {UBE, Bytes({0xFE}), u"\uFFFD"},
      {UBE, Bytes({0xFE, 0xFF, 0x4E, 0x2D, 0x41}), u"中\uFFFD"},
      {UBE, Bytes({0xFE, 0xFF, 0x4E, 0x2D}), u"中"},
      {UBE, Bytes({0x00, 0x41, 0x00, 0x00, 0x00, 0x42}), Units({'A', 0, 'B'})},
      {UBE, Bytes({0xFF, 0xFE, 0x00, 0x41}), u"\uFFFEA"},
      {UTF8, "", u""},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF}), u""},
      {UTF8, Bytes({0xEF, 0xBB}), u"\uFFFD"},
      {UTF8, Bytes({0xEF, 0xBB, 0x41}), u"\uFFFDA"},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD, 0xF0, 0xA0, 0x80, 0x80}), u"中\U00020000"},
      {UTF8, Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}), u"\uFEFF"},
  };
  for (const auto& c : cases) {
    MemoryStream stream;
    stream.Assign(c.bytes);
    EXPECT_EQ(DecodeUnicodeStream(stream, c.code), c.text)
        << CodeName(c.code) << " of " << c.bytes.size() << " bytes";
    // Decoding must leave the stream's contents as they were, the mark included.
    EXPECT_EQ(stream.Bytes(), c.bytes);
  }
  MemoryStream stream;
  // GBK is not one of the Unicode encodings this function takes, so it is refused with an
  // exception rather than decoded.
  EXPECT_THROW(DecodeUnicodeStream(stream, GBK), std::invalid_argument);
}

TEST(SpliceUtf16, KeepsTheTail) {
  // Positions count from 1 and the end is exclusive: 2 to 4 in "abcdef" covers "bc", so WXYZ gives
  // "aWXYZdef". Equal positions insert without removing anything, and 7, one past the last unit,
  // appends.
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
  // One range for each rule: a start below 1, an end before the start, and an end beyond 7, the
  // size plus one.
  for (auto [start, end] : {std::pair<size_t, size_t>{0, 1}, {3, 2}, {1, 8}}) {
    EXPECT_THROW(SpliceUtf16(text, u"x", start, end), std::out_of_range) << start << ".." << end;
  }
  // The same string went through all three refused calls, so this shows that a range is rejected
  // before anything is changed.
  EXPECT_EQ(text, u"abcdef");
}

}  // namespace
}  // namespace wenkit
