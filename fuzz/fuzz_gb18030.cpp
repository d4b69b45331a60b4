// GB18030 and the four-byte codes code page 936 reads, on any bytes or
// units: every kernel, piece by piece and the one-pass UTF-8 writer give the
// plain decoder's result; what GB18030 decodes it writes back to bytes that
// decode the same; any units come back from GB18030 but for unpaired
// surrogates, which become "?".
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"

namespace {

// The lowest bit of the control byte picks the code page and the next one the direction. Units are
// encoded to GB18030 and decoded again, then compared with a copy whose lone surrogates are
// replaced. Bytes are decoded once by the plain kernel, and that result is the yardstick for the
// other kernels, the piecewise decode and the UTF-8 writer, so a fault in the plain decoder alone
// shows up only in the size and round-trip checks.
std::u16string Decode(wenkit::CodePageDecodeKernel kernel, const std::string& bytes, int codePage) {
  std::u16string units(bytes.size(), u'\0');
  units.resize(wenkit::CodePageDecodeWith(kernel, reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), units.data(), codePage));
  return units;
}

// Pieces of the given size, each leaving what may begin a character.
std::u16string DecodeInPieces(const std::string& bytes, size_t pieceSize, int codePage) {
  std::u16string text;
  std::u16string buffer(bytes.size() + 1, u'\0');
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    size_t consumed = 0;
    size_t n = wenkit::CodePageDecodePiece(p, std::min(left, pieceSize), buffer.data(), codePage,
                                           consumed);
    // A piece too short for the character it begins consumes nothing. All the remaining bytes are
    // then decoded in one call, not just this piece, which also guarantees that the loop ends.
    if (consumed == 0) {  // the last bytes, with the end known
      n = wenkit::CodePageDecode(p, left, buffer.data(), codePage);
      consumed = left;
    }
    text.append(buffer.data(), n);
    p += consumed;
    left -= consumed;
  }
  return text;
}

std::string Utf8(const std::u16string& text) {
  // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
  // pair needs four for its two units. The encoder takes its input length in bytes, hence the
  // doubled size.
  std::string out(3 * text.size(), '\0');
  out.resize(
      wenkit::Utf8Encode(text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

const uint32_t* Utf8Forms() {
  static const std::vector<uint32_t> forms = [] {
    std::vector<uint32_t> table(65536);
    for (uint32_t u = 0; u < table.size(); ++u) {
      const char16_t unit = static_cast<char16_t>(u);
      uint8_t bytes[3] = {};
      const size_t count = wenkit::Utf8Encode(&unit, 2, bytes);
      // The UTF-8 bytes are packed first byte lowest, with their count in the top byte: U+0041
      // gives 0x01000041, and U+4E2D (E4 B8 AD) gives 0x03ADB8E4.
      table[u] = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(count) << 24;
    }
    return table;
  }();
  return forms.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wenkit;
  fuzz::Input in(data, size);
  const uint8_t control = in.Byte();
  const int codePage = (control & 1) ? kGbkCodePage : kGb18030CodePage;
  if (control & 2) {
    const std::u16string units = in.RestAsUtf16();
    const std::string bytes = Utf16ToCodePage(units, kGb18030CodePage);
    std::u16string expected = units;
    for (size_t i = 0; i < expected.size(); ++i) {
      const bool high = expected[i] >= 0xD800 && expected[i] <= 0xDBFF;
      const bool low = expected[i] >= 0xDC00 && expected[i] <= 0xDFFF;
      if (high && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 &&
          expected[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        expected[i] = u'?';
      }
    }
    if (CodePageToUtf16(bytes, kGb18030CodePage) != expected) std::abort();
    return 0;
  }
  const std::string bytes = in.Rest();
  const std::u16string plain = Decode(CodePageDecodeKernel::Plain, bytes, codePage);
  if (plain.size() > bytes.size()) std::abort();
  for (const CodePageDecodeKernel kernel : kCodePageDecodeKernels) {
    if (KernelRuns(kernel) && Decode(kernel, bytes, codePage) != plain) std::abort();
  }
  // The upper six control bits give pieces of 1 to 64 bytes, so four-byte codes are cut at
  // different places.
  if (DecodeInPieces(bytes, 1 + control / 4, codePage) != plain) std::abort();
  std::string viaForms(3 * bytes.size() + 1, '\0');
  size_t consumed = 0;
  viaForms.resize(CodePageDecodeForms(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      reinterpret_cast<uint8_t*>(viaForms.data()), codePage,
                                      Utf8Forms(), true, consumed));
  if (consumed != bytes.size() || viaForms != Utf8(plain)) std::abort();
  // This encodes as GB18030 even when the units came from code page 936. It holds only if the
  // decoder never gives an unpaired surrogate, which would come back as "?".
  if (CodePageToUtf16(Utf16ToCodePage(plain, kGb18030CodePage), kGb18030CodePage) != plain) {
    std::abort();
  }
  return 0;
}
