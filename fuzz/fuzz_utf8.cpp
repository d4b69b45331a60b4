// The UTF-8 codec stays inside its buffers, what it encodes it decodes back,
// and every encoder kernel the processor runs gives the plain loop's bytes.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "encoding/UnicodeCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size);
  size_t written = wenkit::Utf8Decode(data, size, units.data());
  if (written > size * 2 || written % 2 != 0) std::abort();

  wenkit::fuzz::Input in(data, size);
  std::u16string text = in.RestAsUtf16();
  std::vector<uint8_t> encoded(text.size() * 3);
  size_t bytes = wenkit::Utf8Encode(text.data(), text.size() * 2, encoded.data());
  if (bytes > encoded.size()) std::abort();
  std::vector<char16_t> back(bytes);
  size_t backBytes = wenkit::Utf8Decode(encoded.data(), bytes, back.data());
  if (backBytes != text.size() * 2 || !std::equal(text.begin(), text.end(), back.begin())) {
    std::abort();
  }
  std::vector<uint8_t> plain(text.size() * 3);
  const size_t plainBytes = wenkit::Utf8EncodeWith(wenkit::Utf8EncodeKernel::Plain, text.data(),
                                                   text.size() * 2, plain.data());
  for (const wenkit::Utf8EncodeKernel kernel : wenkit::kUtf8EncodeKernels) {
    if (!wenkit::KernelRuns(kernel)) continue;
    std::vector<uint8_t> out(text.size() * 3);
    if (wenkit::Utf8EncodeWith(kernel, text.data(), text.size() * 2, out.data()) != plainBytes ||
        !std::equal(out.begin(), out.begin() + plainBytes, plain.begin())) {
      std::abort();
    }
  }
  return 0;
}
