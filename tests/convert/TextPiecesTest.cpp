#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/TextPieces.h"
#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"

namespace wenkit {
namespace {

// Random bytes over several pieces, favouring what ends or splits
// characters: leads, trails, 0x7F, 0xFF, four-byte codes, UTF-8 leads and
// continuations.
std::string RandomBytes(std::mt19937& rng, size_t size) {
  const int interesting[] = {0x00, 0x0A, 0x3F, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA1,
                             0xBF, 0xC2, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xFE, 0xFF};
  std::string bytes;
  while (bytes.size() < size) {
    const unsigned r = rng() % 10;
    if (r < 2) {
      bytes.push_back(static_cast<char>(0x20 + rng() % 0x60));
    } else if (r < 4) {
      bytes.push_back(static_cast<char>(interesting[rng() % std::size(interesting)]));
    } else if (r < 5) {  // a four-byte code of GB18030, or what looks like one
      for (int k = 0; k < 4; ++k) {
        bytes.push_back(static_cast<char>(k % 2 == 0 ? 0x81 + rng() % 0x7E : 0x30 + rng() % 10));
      }
    } else if (r < 7) {  // a double-byte character, or what looks like one
      bytes.push_back(static_cast<char>(0x81 + rng() % 0x7E));
      bytes.push_back(static_cast<char>(0x40 + rng() % 0xC0));
    } else {  // a UTF-8 sequence of three or four bytes, sometimes cut short
      const int length = rng() % 4 ? 3 : 4;
      bytes.push_back(static_cast<char>(length == 3 ? 0xE0 + rng() % 0x10 : 0xF0 + rng() % 5));
      for (int k = 1; k < length && rng() % 16; ++k) {
        bytes.push_back(static_cast<char>(0x80 + rng() % 0x40));
      }
    }
  }
  return bytes;
}

std::u16string WholeDecode(const std::string& bytes, CodeKind code) {
  if (!IsUnicodeCode(code)) return CodePageToUtf16(bytes, TraitsOf(code).CodePage);
  MemoryStream stream;
  stream.Assign(bytes);
  return DecodeUnicodeStream(stream, code);
}

std::u16string PieceByPiece(const std::string& bytes, CodeKind code) {
  PieceDecoder decoder(bytes, code);
  std::u16string text;
  for (std::span<char16_t> piece = decoder.Next(); !piece.empty(); piece = decoder.Next()) {
    EXPECT_LE(piece.size(), kPieceUnits);
    text.append(piece.data(), piece.size());
  }
  return text;
}

// Inputs of several pieces, with and without a mark, of even and odd
// length, ending anywhere: the pieces join to the whole decoding.
TEST(PieceDecoder, PiecesJoinToTheWholeDecoding) {
  std::mt19937 rng(16384);
  const std::string marks[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
  for (CodeKind code : kCodes) {
    for (int round = 0; round < 12; ++round) {
      const size_t size = kPieceUnits * (1 + round % 3) + rng() % 7;
      const std::string bytes = marks[round % 4] + RandomBytes(rng, size);
      ASSERT_EQ(PieceByPiece(bytes, code), WholeDecode(bytes, code))
          << "code " << code << " round " << round;
    }
  }
}

// An odd last byte of UTF-16 gives one U+FFFD, also when it is all that is
// left after a full piece.
TEST(PieceDecoder, OddLastByteOfUtf16IsOneReplacement) {
  for (const size_t units : {size_t{0}, size_t{1}, kPieceUnits - 1, kPieceUnits, 2 * kPieceUnits}) {
    for (CodeKind code : {ULE, UBE}) {
      const std::string bytes(2 * units + 1, 'a');
      const std::u16string text = PieceByPiece(bytes, code);
      ASSERT_EQ(text.size(), units + 1) << units << " units";
      EXPECT_EQ(text.back(), u'\xFFFD') << units << " units";
      EXPECT_EQ(text, WholeDecode(bytes, code)) << units << " units";
    }
  }
}

TEST(PieceDecoder, BoundsTheUnitsLeft) {
  const std::string bytes(101, 'a');
  EXPECT_EQ(PieceDecoder(bytes, ULE).MaxUnits(), 51u);  // the odd last byte gives one unit
  EXPECT_EQ(PieceDecoder(bytes, GBK).MaxUnits(), 101u);
  EXPECT_EQ(PieceDecoder("\xEF\xBB\xBF"
                         "ab",
                         UTF8)
                .MaxUnits(),
            2u);
  EXPECT_TRUE(PieceDecoder("", UTF8).Next().empty());
}

std::string WholeEncode(const std::u16string& text, CodeKind code) {
  std::string out;
  switch (code) {
    case ULE:
    case UBE:
      for (char16_t u : text) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += code == ULE ? std::string{low, high} : std::string{high, low};
      }
      return out;
    case UTF8:
      out.resize(3 * text.size());
      out.resize(Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
      return out;
    default:
      return Utf16ToCodePage(text, TraitsOf(code).CodePage);
  }
}

// Surrogate pairs split between two pieces stay pairs in UTF-8; a high
// surrogate at the very end is a lone one. Every split point is tried.
TEST(PieceEncoder, SplitsAnywhereGiveTheWholeEncoding) {
  const std::u16string text(u"a\xD840\xDC00\x4E2D\xD840\xD840\xDC01?\x0000\xDC00\xAC00\xD841", 13);
  for (CodeKind code : kCodes) {
    for (size_t first = 0; first <= text.size(); ++first) {
      for (size_t second = first; second <= text.size(); ++second) {
        StringSink out;
        out.Append("mark");
        PieceEncoder encoder(code, out);
        encoder.Write(std::u16string_view(text).substr(0, first));
        encoder.Write(std::u16string_view(text).substr(first, second - first));
        encoder.Write(std::u16string_view(text).substr(second));
        encoder.Finish();
        ASSERT_EQ(out.Bytes(), "mark" + WholeEncode(text, code))
            << "code " << code << " split " << first << "," << second;
      }
    }
  }
}

// One write longer than a piece, as the typeface step in Unicode characters
// hands on (a piece with the units the last one left, and forms beyond the
// BMP): a pair across the piece's end stays one character.
TEST(PieceEncoder, APairAcrossAPieceInOneWriteStaysAPair) {
  for (CodeKind code : kCodes) {
    for (size_t at : {kPieceUnits - 2, kPieceUnits - 1, kPieceUnits}) {
      std::u16string text(at, u'a');
      text += u"\xD872\xDFBF\x4E2D";
      text += std::u16string(kPieceUnits, u'b');
      StringSink out;
      PieceEncoder encoder(code, out);
      encoder.Write(text);
      encoder.Finish();
      ASSERT_EQ(out.Bytes(), WholeEncode(text, code)) << "code " << code << " pair at " << at;
    }
  }
}

// The one-pass GBK/Big5-to-UTF-8 writer gives the bytes of decoding and
// encoding: over piece boundaries, in ASCII runs long enough for the block
// copy (with and without U+0000 in them), and with a lead at the very end.
TEST(WriteCodePageAsUtf8, EqualsDecodingThenEncoding) {
  std::mt19937 rng(65001);
  for (CodeKind code : {GBK, BIG5}) {
    for (int round = 0; round < 12; ++round) {
      std::string bytes = RandomBytes(rng, kPieceUnits * (round % 3) + rng() % 300);
      bytes += std::string(130, 'a') + RandomBytes(rng, 200);
      bytes += std::string(70, 'b') + '\0' + std::string(70, 'c') + RandomBytes(rng, rng() % 90);
      if (round % 2) bytes += '\x81';
      StringSink out;
      WriteCodePageAsUtf8(bytes, code, out);
      ASSERT_EQ(out.Bytes(), WholeEncode(WholeDecode(bytes, code), UTF8))
          << "code " << code << " round " << round;
    }
    StringSink empty;
    WriteCodePageAsUtf8("", code, empty);
    EXPECT_EQ(empty.Bytes(), "");
  }
}

}  // namespace
}  // namespace wenkit
