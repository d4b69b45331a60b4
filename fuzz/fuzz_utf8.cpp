// The UTF-8 codec stays inside its buffers; every decoder kernel the
// processor runs gives the plain loop's units, whole and in pieces; what it
// encodes it decodes back (a lone surrogate as U+FFFD); and every encoder
// kernel gives the plain loop's bytes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "encoding/UnicodeCodec.h"
#include "support/LoneSurrogates.h"

namespace {

using wenkit::Utf8DecodeKernel;
using wenkit::Utf8EncodeKernel;

std::u16string Decoded(Utf8DecodeKernel kernel, const uint8_t* data, size_t size) {
  std::u16string out(size, u'\0');
  const size_t written = wenkit::Utf8DecodeWith(kernel, data, size, out.data());
  if (written > size * 2 || written % 2 != 0) std::abort();
  out.resize(written / 2);
  return out;
}

void CheckDecoders(const uint8_t* data, size_t size) {
  const std::u16string plain = Decoded(Utf8DecodeKernel::Plain, data, size);
  for (const Utf8DecodeKernel kernel : wenkit::kUtf8DecodeKernels) {
    if (wenkit::KernelRuns(kernel) && Decoded(kernel, data, size) != plain) std::abort();
  }
  // Cut in two where the first byte says, the second piece after what the
  // first left over.
  const size_t cut = size == 0 ? 0 : data[0] * size / 256;
  std::u16string pieces(size, u'\0');
  size_t consumed = 0;
  size_t units = wenkit::Utf8DecodePiece(data, cut, pieces.data(), consumed);
  if (consumed > cut || cut - consumed > 3) std::abort();
  units += wenkit::Utf8Decode(data + consumed, size - consumed, pieces.data() + units) / 2;
  pieces.resize(units);
  if (pieces != plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDecoders(data, size);

  wenkit::fuzz::Input in(data, size);
  std::u16string text = in.RestAsUtf16();
  std::vector<uint8_t> encoded(text.size() * 3);
  size_t bytes = wenkit::Utf8Encode(text.data(), text.size() * 2, encoded.data());
  if (bytes > encoded.size()) std::abort();
  if (Decoded(Utf8DecodeKernel::Plain, encoded.data(), bytes) !=
      wenkit::test::WithoutLoneSurrogates(text)) {
    std::abort();
  }
  std::vector<uint8_t> plain(text.size() * 3);
  const size_t plainBytes =
      wenkit::Utf8EncodeWith(Utf8EncodeKernel::Plain, text.data(), text.size() * 2, plain.data());
  for (const Utf8EncodeKernel kernel : wenkit::kUtf8EncodeKernels) {
    if (!wenkit::KernelRuns(kernel)) continue;
    std::vector<uint8_t> out(text.size() * 3);
    if (wenkit::Utf8EncodeWith(kernel, text.data(), text.size() * 2, out.data()) != plainBytes ||
        !std::equal(out.begin(), out.begin() + plainBytes, plain.begin())) {
      std::abort();
    }
  }
  return 0;
}
