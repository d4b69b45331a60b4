#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "convert/TinyTables.h"
#include "convert/Typeface.h"
#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "tables/CodeTables.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

// Hangul syllable (neither code page), CJK Extension B as a surrogate pair.
#define HANGUL u"\xD55C"
#define HANGUL2 u"\xAE00"
#define EXT_B u"\xD840\xDC00"

// Every output encoding; the typeface step tells output that holds all of
// Unicode (GB18030 too) from the code pages that do not.
constexpr CodeKind kOutputs[] = {ULE, UBE, UTF8, GBK, BIG5, GB18030};

struct FaceCase {
  const char* name;
  Face face;
  bool phrases;
  std::u16string input;
  std::u16string expected;      // for GBK and Big5 output
  std::u16string unicode = {};  // for ULE, UBE, UTF8 and GB18030 output, when it differs
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

using ConvertFaceCases = ::testing::TestWithParam<FaceCase>;

TEST_P(ConvertFaceCases, ConvertsAsExpected) {
  const FaceCase& c = GetParam();
  const ConvertTables tables = fixtures::TablesOf(fixtures::TinyCodeTables(), c.phrases);
  for (const CodeKind out : kOutputs) {
    SCOPED_TRACE(CodeName(out));
    std::u16string text = c.input;
    ConvertFace(text, c.face, out, tables);
    EXPECT_EQ(text, TraitsOf(out).HoldsAllUnicode && !c.unicode.empty() ? c.unicode : c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Traditional, ConvertFaceCases,
    ::testing::Values(FaceCase{"TableEntry", Traditional, false, u"国", u"國"},
                      FaceCase{"FirstOfSeveralForms", Traditional, false, u"发", u"發"},
                      FaceCase{"NoPhraseApplies", Traditional, false, u"头发", u"頭發"},
                      FaceCase{"PhraseApplies", Traditional, true, u"头发", u"頭髮"},
                      FaceCase{"NoTableEntryKept", Traditional, false, u"中国", u"中國"},
                      FaceCase{"CharactersGbkLacksKeptInPlace", Traditional, false,
                               HANGUL u"国" HANGUL2 EXT_B u"a" HANGUL,
                               HANGUL u"國" HANGUL2 EXT_B u"a" HANGUL},
                      FaceCase{"QuestionMarkStays", Traditional, false, u"?国?", u"?國?"},
                      FaceCase{"EuroSurvives", Traditional, false, u"€国€", u"€國€"},
                      FaceCase{"TraditionalInputUnchanged", Traditional, false, u"國發", u"國發"},
                      FaceCase{"Empty", Traditional, false, u"", u""},
                      // A unit equal to the marker must come back as itself, and the saved
                      // characters after it must not shift, even where phrases change length.
                      FaceCase{"OwnMarkerUnitsKept", Traditional, false,
                               u"\x1F" HANGUL u"\x1F国\x1F", u"\x1F" HANGUL u"\x1F國\x1F"},
                      FaceCase{"OwnMarkerUnitsAndPhrases", Traditional, true,
                               HANGUL u"们们\x1F" HANGUL2 u"头发" EXT_B,
                               HANGUL u"們\x1F" HANGUL2 u"頭髮" EXT_B},
                      // A stand-in is what Big5 output shows; Unicode keeps the character.
                      FaceCase{"StandInOnlyForCodePages", Traditional, false, u"二〇国〇",
                               u"二○國○", u"二〇國〇"},
                      FaceCase{"StandInsAndPhrases", Traditional, true, u"〇们们" HANGUL u"头发〇",
                               u"○們" HANGUL u"頭髮○", u"〇們" HANGUL u"頭髮〇"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Simplified, ConvertFaceCases,
    ::testing::Values(FaceCase{"TableEntry", Simplified, false, u"國", u"国"},
                      FaceCase{"SeveralFormsBecomeOne", Simplified, false, u"發髮", u"发发"},
                      FaceCase{"SimplifiedBig5LacksStays", Simplified, false, u"们国", u"们国"},
                      FaceCase{"NoTableEntryKept", Simplified, false, u"體", u"體"},
                      // What neither code page holds is "?" in code-page output and
                      // itself, at its place, in Unicode output.
                      FaceCase{"NeitherCodePageHolds", Simplified, false, HANGUL u"國" EXT_B,
                               u"?国??", HANGUL u"国" EXT_B},
                      FaceCase{"NeitherCodePageHoldsAroundPhrases", Simplified, true,
                               HANGUL u"頭髮" EXT_B u"國" HANGUL2, u"?发??国?",
                               HANGUL u"发" EXT_B u"国" HANGUL2},
                      FaceCase{"OwnMarkerUnitsKept", Simplified, true,
                               u"\x1F" HANGUL u"\x1F頭髮\x1F" EXT_B, u"\x1F?\x1F发\x1F??",
                               u"\x1F" HANGUL u"\x1F发\x1F" EXT_B},
                      FaceCase{"QuestionMarkStays", Simplified, false, u"?國?", u"?国?"},
                      FaceCase{"EuroSurvives", Simplified, false, u"€國", u"€国"},
                      FaceCase{"NoPhraseApplies", Simplified, false, u"頭髮國", u"头发国"},
                      FaceCase{"PhraseApplies", Simplified, true, u"頭髮國", u"发国"},
                      FaceCase{"Empty", Simplified, false, u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Big5Case {
  const char* name;
  std::u16string input;
  std::string expected;
};

void PrintTo(const Big5Case& c, std::ostream* os) { *os << c.name; }

// The phrase sets are loaded to show that no phrase pass runs here.
using EncodeBig5DefaultCases = ::testing::TestWithParam<Big5Case>;

TEST_P(EncodeBig5DefaultCases, EncodesAsExpected) {
  EXPECT_EQ(EncodeBig5Default(GetParam().input, fixtures::TinyCodeTables()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeBig5DefaultCases,
    ::testing::Values(Big5Case{"GbkOnlyTakesTableCounterpart", u"国们", "\xB0\xEA\xAD\xCC"},
                      Big5Case{"Big5CharactersUnchanged", u"國發髮中",
                               "\xB0\xEA\xB5\x6F\xBE\x76\xA4\xA4"},
                      Big5Case{"NoPhrasePass", u"頭發", "\xC0\x59\xB5\x6F"},
                      Big5Case{"DefaultEntryGivesWhiteSquare", u"专", "\xA1\xBC"},
                      Big5Case{"RepeatedCharactersKeepTheirCounterparts", u"国专国专们",
                               "\xB0\xEA\xA1\xBC\xB0\xEA\xA1\xBC\xAD\xCC"},
                      Big5Case{"NeitherCodePageGivesQuestionMark", HANGUL u"a" EXT_B, "?a??"},
                      Big5Case{"QuestionMarkStays", u"?国", "?\xB0\xEA"},
                      Big5Case{"Empty", u"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The shipped table gives the same as the tiny one for the telling lines,
// and marks its look-alikes, radicals and variants as stand-ins.
TEST(ConvertFaceWithShippedTables, TellingLinesWithoutPhrases) {
  const ConvertTables tables = fixtures::TablesOf(LoadCodeTables(), false);
  struct Case {
    Face face;
    std::u16string input, codePages, unicode;
  };
  const Case cases[] = {
      {Traditional, u"国发" HANGUL, u"國發" HANGUL, u"國發" HANGUL},
      {Simplified, u"國發髮", u"国发发", u"国发发"},
      {Traditional, u"〇钅饣亊国", u"○金食事國", u"〇钅饣亊國"},
      {Simplified, u"國" HANGUL EXT_B, u"国???", u"国" HANGUL EXT_B},
  };
  for (const Case& c : cases) {
    for (const CodeKind out : kOutputs) {
      SCOPED_TRACE(CodeName(out));
      std::u16string text = c.input;
      ConvertFace(text, c.face, out, tables);
      EXPECT_EQ(text, TraitsOf(out).HoldsAllUnicode ? c.unicode : c.codePages);
    }
  }
  EXPECT_EQ(EncodeBig5Default(u"国", tables.Codes()), "\xB0\xEA");
}

bool Represents(char16_t unit, int codePage) {
  return unit == u'?' || Utf16ToCodePage(std::u16string_view(&unit, 1), codePage) != "?";
}

bool IsStandInUnit(char16_t unit, const CodeTables& codes) {
  const std::string bytes = Utf16ToCodePage(std::u16string_view(&unit, 1), 936);
  return bytes.size() == 2 &&
         codes.IsStandIn(static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                               static_cast<unsigned char>(bytes[1])));
}

// Mixed random text through the shipped table, no phrases: every unit maps to
// one unit at its place, and what a code page cannot carry is kept or made "?"
// as each face says. The text is long enough to be worked on in several pieces.
TEST(ConvertFaceWithShippedTables, UnitsStayAtTheirPlaces) {
  const ConvertTables tables = fixtures::TablesOf(LoadCodeTables(), false);
  std::mt19937 rng(950);
  const char16_t starts[] = {u'\x01', u'\x4E00', u'\xAC00', u'\xD800', u'\x2000', u'\x3000'};
  std::u16string input;
  for (int i = 0; i < 40000; ++i) {
    input += static_cast<char16_t>(starts[rng() % 6] + rng() % 0x400);
  }
  input += u"?\x1F\x25A1\x20AC";

  const std::u16string big5 = CodePageToUtf16(EncodeBig5Default(input, tables.Codes()), 950);
  ASSERT_EQ(big5.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    const char16_t u = input[i];
    if (Represents(u, 950)) {
      EXPECT_EQ(big5[i], u) << "at " << i;
    } else if (!Represents(u, 936)) {
      EXPECT_EQ(big5[i], u'?') << "at " << i;
    }
  }
  int standIns = 0;
  for (const CodeKind out : {GBK, UTF8}) {
    SCOPED_TRACE(CodeName(out));
    const bool unicode = TraitsOf(out).HoldsAllUnicode;
    std::u16string traditional = input;
    ConvertFace(traditional, Traditional, out, tables);
    ASSERT_EQ(traditional.size(), input.size());
    std::u16string simplified = input;
    ConvertFace(simplified, Simplified, out, tables);
    ASSERT_EQ(simplified.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      const char16_t u = input[i];
      if (!Represents(u, 936) || (unicode && IsStandInUnit(u, tables.Codes()))) {
        EXPECT_EQ(traditional[i], u) << "at " << i;
      } else if (IsStandInUnit(u, tables.Codes())) {
        EXPECT_NE(traditional[i], u) << "at " << i;
        ++standIns;
      }
      if (!Represents(u, 950)) {
        EXPECT_EQ(simplified[i], Represents(u, 936) || unicode ? u : u'?') << "at " << i;
      }
    }
  }
  EXPECT_GT(standIns, 0);
}

// The text in pieces (read from its UTF-16LE bytes) converts as the whole
// text does, phrases, markers and gaps included, over several pieces.
TEST(ConvertFacePieces, AgreesWithTheWholeText) {
  const ConvertTables tables = fixtures::TablesOf(LoadCodeTables(), true);
  std::mt19937 rng(1561);
  const std::u16string words[] = {u"们们", u"头发",   u"國發",   u"?", u"\x1F", HANGUL,
                                  EXT_B,   u"\x25A1", u"\x2027", u"a", u"〇钅"};
  std::u16string input;
  while (input.size() < 3 * kPieceUnits) {
    input += rng() % 2 ? words[rng() % std::size(words)]
                       : std::u16string(1, static_cast<char16_t>(0x4E00 + rng() % 0x5200));
  }
  const std::string bytes(reinterpret_cast<const char*>(input.data()), 2 * input.size());
  for (const auto& [face, out] : {std::pair{Traditional, GBK}, std::pair{Traditional, UTF8},
                                  std::pair{Simplified, GBK}, std::pair{Simplified, UTF8}}) {
    SCOPED_TRACE(CodeName(out));
    std::u16string expected = input;
    ConvertFace(expected, face, out, tables);
    PieceDecoder decoder(bytes, ULE);
    bool released = false;
    std::u16string result;
    ASSERT_TRUE(ConvertFacePieces(
        decoder, face, out, tables, [&] { released = true; },
        [&](std::span<char16_t> piece) {
          EXPECT_TRUE(released);
          result.append(piece.data(), piece.size());
        }));
    EXPECT_TRUE(released);
    EXPECT_EQ(result, expected) << "face " << face;
  }
}

// A table code whose bytes are no Big5 character (trail 0x7F) gives two units
// in the round trip: the pieces cannot stand in for the whole text, and say so
// before using anything.
TEST(ConvertFacePieces, RefusesTablesWhoseRoundTripIsNotOneUnit) {
  const ConvertTables odd = fixtures::TablesOf(LoadCodeTablesFrom("\xB9\xFA\xA1\x7F\n"), false);
  const ConvertTables shipped = fixtures::TablesOf(LoadCodeTables(), false);
  const std::u16string input = u"中国";
  const std::string bytes(reinterpret_cast<const char*>(input.data()), 2 * input.size());
  // Each value of the tables keeps what it works out to itself, so the two
  // used in turn give each their own answer.
  for (int round = 0; round < 2; ++round) {
    PieceDecoder decoder(bytes, ULE);
    int calls = 0;
    EXPECT_FALSE(ConvertFacePieces(
        decoder, Traditional, UTF8, odd, [&] { ++calls; }, [&](std::span<char16_t>) { ++calls; }));
    EXPECT_EQ(calls, 0);
    PieceDecoder again(bytes, ULE);
    std::u16string result;
    EXPECT_TRUE(ConvertFacePieces(
        again, Traditional, UTF8, shipped, [] {},
        [&](std::span<char16_t> piece) { result.append(piece.data(), piece.size()); }));
    EXPECT_EQ(result, u"中國");
  }
}

}  // namespace
}  // namespace wenkit
