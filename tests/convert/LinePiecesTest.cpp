#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LinePieces.h"
#include "convert/Pipeline.h"
#include "convert/TinyTables.h"
#include "encoding/EncodingTraits.h"
#include "encoding/constant.h"

namespace wenkit {
namespace {

void AppendUnit(std::string& bytes, CodeKind code, char16_t unit) {
  const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  bytes += code == UBE ? std::string{hi, lo} : std::string{lo, hi};
}

// Random bytes and, three times in four, one of the pieces.
template <size_t N>
std::string PiecesAndBytes(std::mt19937& rng, std::string bytes, const char* const (&pieces)[N],
                           size_t size) {
  while (bytes.size() < size) {
    if (rng() % 4 == 0) {
      bytes.push_back(static_cast<char>(rng() % 256));
    } else {
      bytes += pieces[rng() % N];
    }
  }
  return bytes;
}

// Text whose line feeds sit where a careless cut would change the result:
// right after a lead byte, inside UTF-8 sequences of every length, after a
// high surrogate, before a byte-order mark; the text may begin with a mark.
std::string AwkwardText(std::mt19937& rng, CodeKind code, size_t size) {
  if (code == ULE || code == UBE) {
    std::string bytes;
    if (rng() % 2) AppendUnit(bytes, code, 0xFEFF);
    // 0x0A41 and 0x4E00 put the byte pair of a line feed across two units.
    const char16_t units[] = {u'\n',  u'\n',  u'a',   u'\r',  0x2027, 0xD840,
                              0xDC00, 0xFEFF, 0x4E00, 0x0A41, 0x0A00};
    while (bytes.size() < size) {
      const char16_t u = rng() % 3 ? units[rng() % std::size(units)]
                                   : static_cast<char16_t>(0x4E00 + rng() % 0x5000);
      AppendUnit(bytes, code, u);
    }
    if (rng() % 2) bytes.push_back('\x41');  // an odd last byte
    return bytes;
  }
  if (code == UTF8) {
    const char* const pieces[] = {"\n",
                                  "\n\xEF\xBB\xBF",
                                  "a\n",
                                  "\xE4\n",
                                  "\xE4\xB8\n",
                                  "\xE4\xB8\xAD",
                                  "\xF0\x90\x80\n",
                                  "\xF0\xA0\x80\x80",
                                  "\xC3\n",
                                  "\xC3\xA9",
                                  "\x80\n",
                                  "\xBF\xE4\n",
                                  "\xFF\n",
                                  "\xE2\x80\xA7"};
    return PiecesAndBytes(rng, rng() % 2 ? "\xEF\xBB\xBF" : "", pieces, size);
  }
  // GBK and Big5: leads before line feeds, pairs, bytes that are no trail.
  const char* const pieces[] = {"\n",  "\x81\n",   "\xB0\xA1\x81\n", "\xB0\xA1",  "\xA4\x40",
                                "a\n", "\xFE\n\n", "\x80\xFF\n",     "\xA1\x7F\n"};
  return PiecesAndBytes(rng, "", pieces, size);
}

// Through the tiny code tables and phrase sets, for the passes that translate.
std::string Converted(std::string_view bytes, const ConvertOptions& options) {
  static const ConvertTables tables = fixtures::TablesOf(fixtures::TinyCodeTables(), true);
  MemoryStream stream;
  stream.Assign(std::string(bytes));
  ConvertStream(stream, options, tables);
  return std::string(stream.View());
}

// Where two results first differ, or npos: a failure names the offset
// instead of printing texts of megabytes.
size_t FirstDifference(std::string_view a, std::string_view b) {
  const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return pa == a.end() && pb == b.end() ? std::string_view::npos
                                        : static_cast<size_t>(pa - a.begin());
}

struct CodePair {
  CodeKind in, out;
};

// Every input code, to each output code on the transcoding path.
const CodePair kTranscodings[] = {
    {GBK, UTF8}, {GBK, ULE},  {GBK, UBE},  {BIG5, UTF8}, {BIG5, ULE}, {BIG5, GBK},
    {UTF8, GBK}, {UTF8, ULE}, {UTF8, UBE}, {ULE, UTF8},  {ULE, GBK},  {ULE, UBE},
    {UBE, UTF8}, {UBE, ULE},  {UBE, GBK},  {GBK, GBK},   {GBK, BIG5},  // the table and phrase
                                                                       // passes, which take any
                                                                       // byte after a lead
};

std::string Name(CodeKind code) { return std::string(CodeName(code)); }

using LinePieces = ::testing::Test;

// Each piece converted on its own gives exactly its part of the whole
// text's result, wherever the cuts fall; a piece after the first begins with
// a line feed.
TEST_F(LinePieces, PiecesConvertOnTheirOwnToTheirPartOfTheWhole) {
  std::mt19937 rng(1729);
  for (const CodePair pair : kTranscodings) {
    for (const size_t pieceBytes : {size_t{1}, size_t{7}, size_t{300}}) {
      SCOPED_TRACE(Name(pair.in) + " to " + Name(pair.out) + ", pieces of " +
                   std::to_string(pieceBytes));
      const std::string text = AwkwardText(rng, pair.in, 20000);
      const ConvertOptions options{.CodeIn = pair.in, .CodeOut = pair.out};
      const std::vector<size_t> starts = LinePieceStarts(text, pair.in, pieceBytes);
      // A mark is written once, before the first piece.
      const size_t markSize = pair.out == ULE || pair.out == UBE ? 2 : 0;
      ASSERT_GT(starts.size(), 40u);
      std::string joined;
      for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        if (k > 0) {
          ASSERT_LT(starts[k - 1], starts[k]);
          const std::string_view lineFeed = pair.in == ULE   ? std::string_view("\n\0", 2)
                                            : pair.in == UBE ? std::string_view("\0\n", 2)
                                                             : "\n";
          ASSERT_EQ(text.substr(starts[k], lineFeed.size()), lineFeed) << "at " << starts[k];
        }
        const std::string piece = Converted(text.substr(starts[k], end - starts[k]), options);
        joined += k == 0 ? piece : piece.substr(markSize);
      }
      EXPECT_EQ(FirstDifference(joined, Converted(text, options)), std::string_view::npos);
    }
  }
}

// A text of a lead and then a block four times, large enough to be cut into
// pieces, with the bytes the whole text gives when converted at once: the
// block, converted at once on its own, ends in a line end that every reading
// of the bytes takes as a character of its own.
struct RepeatedText {
  std::string text, whole;
};
RepeatedText Repeated(std::string lead, std::string block, const ConvertOptions& options) {
  const CodeKind code = options.CodeIn;
  if (code == ULE || code == UBE) {
    if (lead.size() % 2) lead.pop_back();
    if (block.size() % 2) block.pop_back();
    AppendUnit(block, code, u'a');
    AppendUnit(block, code, u'\n');
  } else {
    block += "aaaa\n";  // no sequence reaches past four bytes
  }
  const size_t markSize = options.CodeOut == ULE || options.CodeOut == UBE  ? 2
                          : options.CodeOut == UTF8 && options.AddBOMtoUTF8 ? 3
                                                                            : 0;
  RepeatedText r{lead + block, Converted(lead + block, options)};
  const std::string again = Converted(block, options).substr(markSize);
  for (int k = 1; k < 4; ++k) {
    r.text += block;
    r.whole += again;
  }
  EXPECT_GE(r.text.size(), kThreadedMinBytes);
  return r;
}

// Converted in pieces, on one thread or several, a large text gives the bytes
// of converting it at once.
void ExpectPiecesGiveTheWhole(const RepeatedText& r, ConvertOptions options) {
  for (const unsigned threads : {1u, 2u, 5u, 16u}) {
    options.Threads = threads;
    EXPECT_EQ(FirstDifference(Converted(r.text, options), r.whole), std::string_view::npos)
        << threads << " threads";
  }
}

constexpr size_t kBlockBytes = (kThreadedMinBytes + kThreadedMinBytes / 8) / 4;

// Large texts with the mark, the HTML flag and the references option as well.
TEST_F(LinePieces, LargeTranscodingInPiecesGivesTheWholeResult) {
  std::mt19937 rng(31);
  struct Case {
    CodePair pair;
    bool html, ncr, utf8Mark;
  };
  const Case cases[] = {
      {{GBK, UTF8}, false, false, false}, {{GBK, UTF8}, false, false, true},
      {{BIG5, ULE}, false, false, false}, {{UTF8, GBK}, false, false, false},
      {{UTF8, UBE}, false, false, false}, {{ULE, UTF8}, false, false, false},
      {{UBE, GBK}, false, false, false},  {{GBK, UTF8}, true, false, false},
      {{UTF8, GBK}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.pair.in) + " to " + Name(c.pair.out));
    const std::string lead =
        c.html ? "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                 "charset=gb2312\"></head>\n"
               : "";
    const ConvertOptions options{.CodeIn = c.pair.in,
                                 .CodeOut = c.pair.out,
                                 .FixHtmlCharset = c.html,
                                 .DecodeNcr = c.ncr,
                                 .AddBOMtoUTF8 = c.utf8Mark};
    // The generator may begin a text with a mark: only the first block does.
    ExpectPiecesGiveTheWhole(Repeated(lead + AwkwardText(rng, c.pair.in, 16),
                                      AwkwardText(rng, c.pair.in, kBlockBytes).substr(4), options),
                             options);
  }
}

// GBK to Big5 and back: phrases before, after and between line feeds, and
// leads that take the line feed after them as their trail.
TEST_F(LinePieces, LargeDirectConversionInPiecesGivesTheWholeResult) {
  const char* const gbk[] = {"\xCD\xB7\xB7\xA2\n",          // 头发: a phrase before a line feed
                             "\n\xCD\xB7\xB7\xA2",          // and after one
                             "\xC3\xC7\xC3\xC7\n\xC3\xC7",  // 们们, then 们 past the line feed
                             "\xB9\xFA\xB9\n",              // a lead before the line feed
                             "\x81\n",
                             "\xB9\xFA\n",
                             "a\r\n",
                             "\xFE\xFE\xFE\n\n"};
  const char* const big5[] = {
      "\xC0\x59\xB5\x6F\n", "\n\xC0\x59\xB5\x6F", "\xAD\xCC\n", "\xB0\xEA\xB0\n", "\x81\n", "a\r\n",
      "\xFE\xFE\xFE\n\n"};
  std::mt19937 rng(99);
  struct Case {
    CodeKind in, out;
    Face face;
    std::string block;
    std::string_view phraseResult;  // a replacement the phrase pass makes
  };
  const Case cases[] = {
      {GBK, BIG5, Traditional, PiecesAndBytes(rng, "", gbk, kBlockBytes), "\xC0\x59\xBE\x76\n"},
      {BIG5, GBK, Simplified, PiecesAndBytes(rng, "", big5, kBlockBytes), "\n\xB7\xA2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.in) + " to " + Name(c.out));
    const ConvertOptions options{.CodeIn = c.in, .CodeOut = c.out, .Face = c.face};
    const RepeatedText r = Repeated("", c.block, options);
    ASSERT_NE(r.whole.find(c.phraseResult), std::string::npos);
    ExpectPiecesGiveTheWhole(r, options);
  }
}

// The typeface step: phrases at line feeds, a stand-in that is saved and put
// back, the marker's own unit in the text, marks.
TEST_F(LinePieces, LargeTypefaceConversionInPiecesGivesTheWholeResult) {
  const char* const simplified[] = {
      "\xE5\xA4\xB4\xE5\x8F\x91\n",  // 头发, a phrase before a line feed
      "\n\xE5\xA4\xB4\xE5\x8F\x91",  // and after one
      "\xE3\x80\x87",                // 〇, a stand-in
      "\x1F",
      "\n\xEF\xBB\xBF",
      "\xE4\xBB\xAC\xE4\xBB\xAC\n\xE4\xBB\xAC",
      "a\r\n",
      "\xE4\xB8\n"};
  std::mt19937 rng(5);
  const std::string block = PiecesAndBytes(rng, "", simplified, kBlockBytes);
  for (const CodeKind out : {UTF8, GBK, ULE}) {
    SCOPED_TRACE(Name(out));
    const ConvertOptions options{.CodeIn = UTF8, .CodeOut = out, .Face = Traditional};
    const RepeatedText r = Repeated("\xEF\xBB\xBF", block, options);
    if (out == UTF8) {
      ASSERT_NE(r.whole.find("\xE9\xA0\xAD\xE9\xAB\xAE\n"), std::string::npos);  // 頭髮
    }
    ExpectPiecesGiveTheWhole(r, options);
  }
}

// Each line of text (from its line feed on) zero to three times over, by
// where it lies in the text: neighbouring pieces' results differ in size,
// some are empty, and the whole does not depend on where the cuts fall.
PieceConversion Uneven(std::string_view text) {
  return [text](std::string_view piece, ByteSink& out) {
    for (size_t at = 0; at < piece.size();) {
      const size_t end = std::min(piece.find('\n', at + 1), piece.size());
      const size_t offset = static_cast<size_t>(piece.data() + at - text.data());
      for (size_t i = 0; i < offset / 200000 % 4; ++i) out.Append(piece.substr(at, end - at));
      at = end;
    }
  };
}

// The pieces' results in the text's order, as one thread gives them.
std::string Serially(std::string_view text, const PieceConversion& convert) {
  StringSink sink;
  ConvertLinePieces(text, GBK, 1, convert, sink);
  return std::move(sink.Bytes());
}

// The threads' result buffers are reused from piece to piece: a short result
// after a long one in the same buffer keeps nothing of the long one, and
// the results still come out in the text's order.
TEST_F(LinePieces, ResultsOfEverySizeComeOutInOrder) {
  std::mt19937 rng(11);
  const std::string text = AwkwardText(rng, GBK, 3 * kThreadedMinBytes);
  const std::string expected = Serially(text, Uneven(text));
  ASSERT_GT(expected.size(), text.size());
  for (const unsigned threads : {2u, 3u, 16u}) {
    StringSink sink;
    ConvertLinePieces(text, GBK, threads, Uneven(text), sink);
    EXPECT_EQ(FirstDifference(sink.Bytes(), expected), std::string_view::npos)
        << threads << " threads";
  }
}

// Appends some pieces, then fails as a full disk would.
class FailingSink final : public ByteSink {
 public:
  void Append(std::string_view bytes) override {
    if (++appends_ > 3) throw std::runtime_error("disk full");
    written_ += bytes.size();
  }

 private:
  int appends_ = 0;
  size_t written_ = 0;
};

// A failing output ends the threaded run with its error; no thread is left
// running (the test would hang or crash otherwise).
TEST_F(LinePieces, OutputFailureEndsTheThreadedRun) {
  std::mt19937 rng(7);
  const std::string text = AwkwardText(rng, GBK, kThreadedMinBytes + 1000);
  const PieceConversion copy = [](std::string_view piece, ByteSink& out) { out.Append(piece); };
  FailingSink sink;
  EXPECT_THROW(ConvertLinePieces(text, GBK, 8, copy, sink), std::runtime_error);
}

// A piece whose conversion fails ends the run with that error.
TEST_F(LinePieces, ConversionFailureReachesTheCaller) {
  std::mt19937 rng(8);
  const std::string text = AwkwardText(rng, GBK, kThreadedMinBytes + 1000);
  const PieceConversion failing = [](std::string_view piece, ByteSink& out) {
    if (piece.size() > 0 && piece.data()[0] == '\n') throw std::length_error("no room");
    out.Append(piece);
  };
  StringSink sink;
  EXPECT_THROW(ConvertLinePieces(text, GBK, 4, failing, sink), std::length_error);
}

// One piece in the middle fails: its error ends the run, and what was
// written before it is the results of the pieces before it, in order.
TEST_F(LinePieces, AFailingPieceInTheMiddleEndsTheRunAfterThePiecesBeforeIt) {
  std::mt19937 rng(9);
  const std::string text = AwkwardText(rng, GBK, 3 * kThreadedMinBytes);
  const std::string expected = Serially(text, Uneven(text));
  const char* const middle = text.data() + text.size() / 2;
  const PieceConversion uneven = Uneven(text);
  const PieceConversion failing = [middle, &uneven](std::string_view piece, ByteSink& out) {
    if (piece.data() <= middle && middle < piece.data() + piece.size()) {
      throw std::length_error("no room");
    }
    uneven(piece, out);
  };
  for (const unsigned threads : {2u, 16u}) {
    StringSink sink;
    EXPECT_THROW(ConvertLinePieces(text, GBK, threads, failing, sink), std::length_error);
    EXPECT_GT(sink.Bytes().size(), text.size() / 4) << threads << " threads";
    EXPECT_EQ(expected.compare(0, sink.Bytes().size(), sink.Bytes()), 0) << threads << " threads";
  }
}

}  // namespace
}  // namespace wenkit
