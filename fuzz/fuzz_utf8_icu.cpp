// The UTF-8 decoder against ICU's, on any bytes: ICU substitutes U+FFFD for
// maximal ill-formed parts as we do, so every kernel must give ICU's units
// (C0 80 and E0 80 80 aside, which we read as U+0000). And what the encoder
// writes ICU reads as well-formed UTF-8.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "encoding/UnicodeCodec.h"
#include "support/IcuUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string icu;
  int32_t substitutions = 0;
  if (!wenkit::test::IcuUtf8Units(std::string(reinterpret_cast<const char*>(data), size), icu,
                                  substitutions)) {
    std::abort();
  }
  for (const wenkit::Utf8DecodeKernel kernel : wenkit::kUtf8DecodeKernels) {
    if (!wenkit::KernelRuns(kernel)) continue;
    std::u16string ours(size, u'\0');
    ours.resize(wenkit::Utf8DecodeWith(kernel, data, size, ours.data()) / 2);
    if (ours != icu) std::abort();
  }

  wenkit::fuzz::Input in(data, size);
  const std::u16string text = in.RestAsUtf16();
  std::string encoded(text.size() * 3, '\0');
  encoded.resize(
      wenkit::Utf8Encode(text.data(), text.size() * 2, reinterpret_cast<uint8_t*>(encoded.data())));
  std::u16string back;
  if (!wenkit::test::IcuUtf8Units(encoded, back, substitutions) || substitutions != 0) {
    std::abort();
  }
  return 0;
}
