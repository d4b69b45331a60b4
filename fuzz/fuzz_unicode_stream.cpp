// Decoding a whole ULE, UBE or UTF8 stream never fails and gives no more
// units than the stream has bytes.
#include <cstdlib>

#include "FuzzSupport.h"
#include "encoding/UnicodeCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const auto code = static_cast<wenkit::CodeKind>(in.Byte() % 3);
  wenkit::MemoryStream stream;
  stream.Assign(in.Rest());
  std::u16string text = wenkit::DecodeUnicodeStream(stream, code);
  if (text.size() > stream.Size()) std::abort();
  return 0;
}
