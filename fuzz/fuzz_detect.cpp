// DetectEncoding must give one of its six answers for any content.
#include <cstdlib>

#include "FuzzSupport.h"
#include "detect/Detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int code =
      wenkit::DetectEncoding(std::string_view(reinterpret_cast<const char*>(data), size));
  if (code < 0 || code > 5) std::abort();
  return 0;
}
