// The library's feed on every path: the first bytes choose the input code
// (or detection), the output code, the face and the options, and seed the
// sizes of the pieces (1 byte to a few KB); the joined outputs of the feeds
// and of the finish must be the bytes of one conversion of the whole input,
// or both must fail.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "FuzzSupport.h"
#include "wenkit/wenkit.h"

namespace {

// One call's bytes; false when it failed.
bool Take(char* output, const size_t& length, std::string& into) {
  if (output == nullptr) return false;
  into.append(output, length);
  wenkit_free(output);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  static const char* const kCodes[] = {"ULE", "UBE", "UTF8", "GBK", "BIG5", "GB18030", nullptr};
  static const char* const kFaces[] = {"T", "S", "D"};
  const uint8_t a = in.Byte();
  const uint8_t b = in.Byte();
  const uint8_t seed = in.Byte();
  const std::string text = in.Rest();
  wenkit_converter* c =
      wenkit_open_with(kCodes[a % 7], kCodes[(a / 7) % 6], kFaces[b % 3], (b >> 2) & 7, nullptr);
  if (c == nullptr) std::abort();

  std::string whole;
  size_t n = 0;
  const bool wholeDone = Take(wenkit_convert(c, text.data(), text.size(), &n), n, whole);

  std::minstd_rand random(seed);
  std::string fed;
  bool fedDone = true;
  for (size_t at = 0; fedDone && at < text.size();) {
    const unsigned bits = random() % 13;
    const size_t piece = std::min(text.size() - at, size_t{1} + (random() & ((1u << bits) - 1)));
    fedDone = Take(wenkit_feed(c, text.data() + at, piece, &n), n, fed);
    at += piece;
  }
  if (fedDone) fedDone = Take(wenkit_finish(c, &n), n, fed);
  if (wholeDone != fedDone || (wholeDone && whole != fed)) std::abort();
  wenkit_close(c);
  return 0;
}
