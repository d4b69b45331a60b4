// DetectEncoding must give one of its six answers for any content and leave
// the stream as it was.
#include <cstdlib>

#include "FuzzSupport.h"
#include "detect/Detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::MemoryStream stream;
  stream.Write(data, size);
  const std::string before = stream.Bytes();
  int code = wenkit::DetectEncoding(stream);
  if (code < 0 || code > 5 || stream.Bytes() != before) std::abort();
  return 0;
}
