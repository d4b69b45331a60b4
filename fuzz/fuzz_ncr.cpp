// Reference decoding never grows the text; only the integer conversion's
// error may escape.
#include <cstdlib>

#include "FuzzSupport.h"
#include "convert/NumericReferences.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  std::u16string text = in.RestAsUtf16();
  try {
    std::u16string out = wenkit::DecodeNumericReferences(text);
    if (out.size() > text.size()) std::abort();
  } catch (const wenkit::Error& e) {
    if (e.Kind() != "EConvertError") std::abort();
  }
  return 0;
}
