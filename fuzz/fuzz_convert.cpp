// ConvertStream on every path: the first bytes choose codes, face and flags,
// and whether filler puts the rest across the boundary of the first piece of
// the piecewise path. Where the text holds no reference, converting with
// reference decoding on (which takes the whole text at once) must give the
// same bytes as the piecewise path. A bit of the second byte gives the
// tables the Unicode typefaces, so that a face with UTF-8, UTF-16 or GB18030
// output takes the typeface step in Unicode characters.
#include <cstdlib>

#include "FuzzSupport.h"
#include "convert/Pipeline.h"
#include "convert/TextPieces.h"
#include "encoding/EncodingTraits.h"
#include "platform/Error.h"

namespace {

// units one-byte characters in the input code.
std::string Filler(wenkit::CodeKind code, size_t units) {
  if (code == wenkit::ULE || code == wenkit::UBE) {
    std::string filler(units * 2, '\0');
    for (size_t i = code == wenkit::ULE ? 0 : 1; i < filler.size(); i += 2) filler[i] = 'a';
    return filler;
  }
  return std::string(units, 'a');
}

// A general path converts either in pieces or whole; the direct paths and
// the untouched one never do (GBK to Big5 is taken for direct, though a
// four-byte code sends it the general way).
bool IsGeneralPath(wenkit::CodeKind codeIn, wenkit::CodeKind codeOut, wenkit::Face face) {
  using namespace wenkit;
  if (codeIn == GBK && codeOut == BIG5) return false;
  if (codeIn == BIG5 && codeOut == GBK && face == Simplified) return false;
  return !(codeIn <= UTF8 && codeOut == codeIn && face == Default);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wenkit::fuzz::DefaultTables();
  wenkit::fuzz::DefaultTablesWithFaces();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wenkit;
  fuzz::Input in(data, size);
  const uint8_t a = in.Byte();
  const uint8_t b = in.Byte();
  const uint8_t c = in.Byte();
  const CodeKind codeIn = kCodes[a % kCodes.size()];
  const CodeKind codeOut = kCodes[a / kCodes.size() % kCodes.size()];
  const auto face = static_cast<Face>(b % 3);
  ConvertOptions options{.CodeIn = codeIn,
                         .CodeOut = codeOut,
                         .Face = face,
                         .FixHtmlCharset = (b & 0x20) != 0,
                         .DecodeNcr = (b & 0x08) != 0,
                         .AddBOMtoUTF8 = (b & 0x10) != 0};
  const ConvertTables& tables =
      (b & 0x40) ? fuzz::DefaultTablesWithFaces() : fuzz::DefaultTables();
  std::string bytes = (c & 0x80) ? Filler(codeIn, kPieceUnits - (c & 0x7F)) : std::string();
  bytes += in.Rest();

  MemoryStream stream;
  stream.Assign(bytes);
  try {
    ConvertStream(stream, options, tables);
  } catch (const Error& e) {
    if (e.Kind() != "EConvertError") std::abort();
    return 0;
  }
  if (options.DecodeNcr || options.FixHtmlCharset || !IsGeneralPath(codeIn, codeOut, face) ||
      bytes.find('&') != std::string::npos) {
    return 0;
  }
  MemoryStream whole;
  whole.Assign(bytes);
  options.DecodeNcr = true;
  ConvertStream(whole, options, tables);
  if (whole.Bytes() != stream.Bytes()) std::abort();
  return 0;
}
