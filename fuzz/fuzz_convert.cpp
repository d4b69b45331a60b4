// ConvertStream on every path: the first bytes choose codes, face and flags.
#include <cstdlib>

#include "FuzzSupport.h"
#include "convert/Pipeline.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wenkit::fuzz::LoadDefaultTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const uint8_t a = in.Byte();
  const uint8_t b = in.Byte();
  const auto codeIn = static_cast<wenkit::CodeKind>(a % 5);
  const auto codeOut = static_cast<wenkit::CodeKind>((a / 5) % 5);
  const auto face = static_cast<wenkit::Face>(b % 3);
  wenkit::RunOptions.DecodeNcr = b & 0x08;
  wenkit::RunOptions.AddBOMtoUTF8 = b & 0x10;
  const bool html = b & 0x20;
  wenkit::MemoryStream stream;
  stream.Write(in.Rest());
  try {
    wenkit::ConvertStream(stream, codeIn, codeOut, face, html);
  } catch (const wenkit::Error& e) {
    if (e.Kind() != "EConvertError") std::abort();
  }
  return 0;
}
