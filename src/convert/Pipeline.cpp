#include "convert/Pipeline.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert/ConvertRules.h"
#include "convert/HtmlCharset.h"
#include "convert/LinePieces.h"
#include "convert/NumericReferences.h"
#include "convert/TextPieces.h"
#include "convert/Typeface.h"
#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"
#include "encoding/constant.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseLookup.h"

namespace wenkit {
namespace {

// GBK to Big5 or back in the double-byte world: table, phrases, meta tags,
// in place. The meta tags are looked for in the whole text; without them, a
// large text converts in pieces cut at line feeds, which no phrase holds, on
// options.Threads threads.
void ConvertDirect(MemoryStream& stream, const ConvertOptions& options, TableDirection direction,
                   std::string_view charsetName, const ConvertTables& tables, ByteSink& output) {
  if (options.FixHtmlCharset || stream.View().size() < kThreadedMinBytes) {
    TranslateDbcsStream(stream, direction, tables.Codes());
    FixPhrases(stream, tables.PhrasesAfter(direction));
    if (options.FixHtmlCharset) RewriteMetaCharsetBytes(stream.Bytes(), charsetName);
    output.Append(stream.View());
    return;
  }
  ConvertLinePieces(
      stream.View(), options.CodeIn, options.Threads,
      [direction, &tables](std::string_view piece, ByteSink& out) {
        MemoryStream work;
        work.Assign(std::string(piece));
        TranslateDbcsStream(work, direction, tables.Codes());
        FixPhrases(work, tables.PhrasesAfter(direction));
        out.Append(work.View());
      },
      output);
}

// Decodes the whole stream and empties it, so the raw bytes are freed before
// the text is worked on.
std::u16string DecodeInput(MemoryStream& stream, CodeKind codeIn) {
  std::u16string text = IsUnicodeCode(codeIn)
                            ? DecodeUnicodeStream(stream, codeIn)
                            : CodePageToUtf16(stream.View(), TraitsOf(codeIn).CodePage);
  stream.Clear();
  return text;
}

// The mark, then the text's units low byte first.
std::string MarkedUtf16(std::string_view mark, const std::u16string& text) {
  std::string out(mark);
  out.resize(mark.size() + 2 * text.size());
  char* dest = out.data() + mark.size();
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dest, text.data(), 2 * text.size());
  } else {
    for (char16_t u : text) {
      *dest++ = static_cast<char>(u & 0xFF);
      *dest++ = static_cast<char>(u >> 8);
    }
  }
  return out;
}

std::string_view MarkOf(const ConvertOptions& options) {
  if (options.ContinuesText) return {};
  // A UTF-8 file begins with its mark only when the settings ask for it.
  if (options.CodeOut == UTF8 && !options.AddBOMtoUTF8) return {};
  return TraitsOf(options.CodeOut).Mark;
}

std::string EncodedUtf8(const std::u16string& text, std::string_view mark) {
  // Three bytes hold any unit; the buffer is cut to what was written.
  std::string out(mark);
  out.resize(mark.size() + 3 * text.size());
  const size_t written = Utf8Encode(text.data(), 2 * text.size(),
                                    reinterpret_cast<uint8_t*>(out.data() + mark.size()));
  out.resize(mark.size() + written);
  return out;
}

// GBK has no hyphenation point; the full-width full stop stands in.
void ReplaceHyphenationPoints(std::span<char16_t> text) {
  std::replace(text.begin(), text.end(), u'\x2027', u'\xFF0E');
}

// The Unicode typeface the conversion takes, or nullptr for the code pages' way.
const UnicodeFace* UnicodeFaceFor(const ConvertOptions& options, const ConvertTables& tables) {
  return UsesUnicodeFace(options) ? tables.UnicodeFaceOf(options.Face) : nullptr;
}

// Typeface step and encoding by the output code; the text is used up.
std::string EncodeOutput(std::u16string& text, const ConvertOptions& options,
                         const ConvertTables& tables) {
  const CodeKind codeOut = options.CodeOut;
  const Face face = options.Face;
  // Big5 output with any face but Traditional keeps its characters as they are.
  if (codeOut == BIG5 && face != Traditional) return EncodeBig5Default(text, tables.Codes());
  if (const UnicodeFace* unicode = UnicodeFaceFor(options, tables)) {
    text = unicode->Convert(text);
  } else if (face == Traditional || face == Simplified) {
    ConvertFace(text, face, codeOut, tables);
  }
  const EncodingTraits& traits = TraitsOf(codeOut);
  switch (traits.Family) {
    case CodeFamily::Utf16:
      if (traits.BigEndian) SwapUtf16(text);
      return MarkedUtf16(MarkOf(options), text);
    case CodeFamily::Utf8:
      return EncodedUtf8(text, MarkOf(options));
    case CodeFamily::CodePage:
      if (codeOut == GBK) ReplaceHyphenationPoints(text);
      return Utf16ToCodePage(text, traits.CodePage);
  }
  throw std::logic_error("unknown code family");
}

// Units encoded for the output code, a piece at a time, with GBK's stand-in
// for the hyphenation point.
class OutputEncoder {
 public:
  OutputEncoder(CodeKind codeOut, ByteSink& output)
      : encoder_(codeOut, output), gbkOutput_(codeOut == GBK) {}
  void Write(std::span<char16_t> units) {
    if (gbkOutput_) ReplaceHyphenationPoints(units);
    encoder_.Write(std::u16string_view(units.data(), units.size()));
  }
  void Finish() { encoder_.Finish(); }

 private:
  PieceEncoder encoder_;
  bool gbkOutput_;
};

// Bytes of codeIn, without the face step, to codeOut. A mark at their start
// is dropped; none is written.
void Transcode(std::string_view bytes, CodeKind codeIn, CodeKind codeOut, ByteSink& output) {
  if (codeOut == UTF8 && !IsUnicodeCode(codeIn)) {
    WriteCodePageAsUtf8(bytes, codeIn, output);
    return;
  }
  PieceDecoder input(bytes, codeIn);
  OutputEncoder encoder(codeOut, output);
  for (std::span<char16_t> piece = input.Next(); !piece.empty(); piece = input.Next()) {
    encoder.Write(piece);
  }
  encoder.Finish();
}

using UnitSink = std::function<void(std::span<char16_t>)>;
using FaceStep = std::function<void(PieceDecoder& input, const UnitSink& sink)>;

// The face step over the pieces of the stream cut at line feeds, which no
// phrase holds, each decoded, stepped and encoded on its own, on
// options.Threads threads.
void ConvertFaceLinePieces(const MemoryStream& stream, const ConvertOptions& options,
                           const FaceStep& step, ByteSink& output) {
  output.Append(MarkOf(options));
  ConvertLinePieces(
      stream.View(), options.CodeIn, options.Threads,
      [&](std::string_view piece, ByteSink& out) {
        PieceDecoder input(piece, options.CodeIn);
        OutputEncoder encoder(options.CodeOut, out);
        step(input, [&](std::span<char16_t> units) { encoder.Write(units); });
        encoder.Finish();
      },
      output);
}

// The general path when the text needs no step that sees all of it at once
// (meta tags, references, the default Big5 encoding): the text goes from
// the input to the output a piece at a time, never whole in UTF-16, and the
// output is handed on as it is made; a large text without a face step is
// converted on options.Threads threads. False, with the stream untouched and
// nothing written, when the typeface step needs the whole text.
bool ConvertInPieces(MemoryStream& stream, const ConvertOptions& options,
                     const ConvertTables& tables, ByteSink& output) {
  const CodeKind codeIn = options.CodeIn;
  const CodeKind codeOut = options.CodeOut;
  const std::string_view mark = MarkOf(options);
  if (options.Face != Traditional && options.Face != Simplified) {
    output.Append(mark);
    ConvertLinePieces(
        stream.View(), codeIn, options.Threads,
        [&](std::string_view piece, ByteSink& out) { Transcode(piece, codeIn, codeOut, out); },
        output);
    return true;
  }
  if (const UnicodeFace* unicode = UnicodeFaceFor(options, tables)) {
    ConvertFaceLinePieces(
        stream, options,
        [unicode](PieceDecoder& input, const UnitSink& sink) {
          ConvertFaceInUnicode(input, *unicode, sink);
        },
        output);
    return true;
  }
  if (stream.View().size() >= kThreadedMinBytes &&
      PrepareFacePieces(options.Face, codeOut, tables)) {
    ConvertFaceLinePieces(
        stream, options,
        [&](PieceDecoder& input, const UnitSink& sink) {
          if (!ConvertFacePieces(
                  input, options.Face, codeOut, tables, [] {}, sink)) {
            throw std::logic_error("a round trip the preparation passed gives other than one unit");
          }
        },
        output);
    return true;
  }
  PieceDecoder input(stream.View(), codeIn);
  OutputEncoder encoder(codeOut, output);
  // The step reads all of the input before it gives its first units.
  auto inputRead = [&] {
    stream.Clear();
    output.Append(mark);
  };
  if (!ConvertFacePieces(input, options.Face, codeOut, tables, inputRead,
                         [&](std::span<char16_t> units) { encoder.Write(units); })) {
    return false;
  }
  encoder.Finish();
  return true;
}

void ConvertGeneral(MemoryStream& stream, const ConvertOptions& options,
                    const ConvertTables& tables, ByteSink& output) {
  const bool wholeTextSteps = options.FixHtmlCharset || options.DecodeNcr ||
                              (options.CodeOut == BIG5 && options.Face != Traditional);
  if (!wholeTextSteps && ConvertInPieces(stream, options, tables, output)) return;
  std::u16string text = DecodeInput(stream, options.CodeIn);
  if (options.FixHtmlCharset) RewriteMetaCharset(text, TraitsOf(options.CodeOut).MetaCharset);
  if (options.DecodeNcr) text = DecodeNumericReferences(text);
  output.Append(EncodeOutput(text, options, tables));
}

// Raises UnreadableInput for the first byte of the input, after its own
// mark, that its decoder cannot read (where it gives U+FFFD, or a code
// page's "?" for no "?" of the input).
void RequireReadable(std::string_view bytes, CodeKind codeIn) {
  const EncodingTraits& traits = TraitsOf(codeIn);
  const size_t mark =
      bytes.starts_with(traits.Mark) && !traits.Mark.empty() ? traits.Mark.size() : 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + mark;
  const size_t count = bytes.size() - mark;
  size_t at = count;
  switch (traits.Family) {
    case CodeFamily::Utf8:
      at = Utf8FirstUnreadable(data, count);
      break;
    case CodeFamily::Utf16:
      at = Utf16FirstUnreadable(data, count, traits.BigEndian);
      break;
    case CodeFamily::CodePage:
      at = CodePageFirstUnreadable(data, count, traits.CodePage);
      break;
  }
  if (at != count) throw UnreadableInput(mark + at);
}

}  // namespace

void ConvertStream(MemoryStream& stream, const ConvertOptions& options, const ConvertTables& tables,
                   ByteSink& output) {
  if (options.Strict) RequireReadable(stream.View(), options.CodeIn);
  const CodeKind codeIn = options.CodeIn;
  const CodeKind codeOut = options.CodeOut;
  const bool ncr = options.DecodeNcr;
  if (!ncr && codeIn == GBK && codeOut == BIG5) {
    ConvertDirect(stream, options, GbkToBig5, "big5", tables, output);
  } else if (!ncr && codeIn == BIG5 && codeOut == GBK && options.Face == Simplified) {
    ConvertDirect(stream, options, Big5ToGbk, "gb2312", tables, output);
  } else if (IsUnicodeCode(codeIn) && codeOut == codeIn && options.Face == Default) {
    // A Unicode file written back as it is.
    output.Append(stream.View());
  } else {
    ConvertGeneral(stream, options, tables, output);
  }
}

void ConvertStream(MemoryStream& stream, const ConvertOptions& options,
                   const ConvertTables& tables) {
  StringSink output;
  ConvertStream(stream, options, tables, output);
  stream.Assign(std::move(output.Bytes()));
}

}  // namespace wenkit
