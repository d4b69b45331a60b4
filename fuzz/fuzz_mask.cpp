// Compiling and matching any mask: only EMaskError may escape.
#include "FuzzSupport.h"
#include "files/MasksEx.h"

// The first byte modulo 32 gives the mask's length, up to 31 bytes; what follows is the text,
// empty when the rest is no longer than that.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const size_t maskLength = in.Byte() % 32;
  std::string rest = in.Rest();
  const std::string mask = rest.substr(0, maskLength);
  const std::string text = rest.size() > maskLength ? rest.substr(maskLength) : std::string();
  try {
    wenkit::TMaskEx compiled(mask);
    compiled.Matches(text);
  } catch (const wenkit::EMaskError&) {
  }
  return 0;
}
