// Code-page round trips keep the number of units and never fail, and every
// decoder kernel the processor runs gives the plain decoder's units.
#include <cstdlib>

#include "FuzzSupport.h"
#include "encoding/CodePage.h"

// The low bits of the first two bytes pick the code page and whether the rest is read as bytes or
// as UTF-16 units, and any broken check aborts. A round trip compares only the number of units, so
// a character replaced by another passes as long as it still takes one unit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const int codePage = (in.Byte() & 1) ? 950 : 936;
  const bool fromBytes = in.Byte() & 1;
  if (fromBytes) {
    std::string bytes = in.Rest();
    std::u16string text = wenkit::CodePageToUtf16(bytes, codePage);
    if (text.size() > bytes.size()) std::abort();
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    // One unit per byte is room enough, since a decode gives at most that many; resize then cuts
    // the buffer to the count returned.
    std::u16string plain(bytes.size(), u'\0');
    plain.resize(wenkit::CodePageDecodeWith(wenkit::CodePageDecodeKernel::Plain, raw, bytes.size(),
                                            plain.data(), codePage));
    if (plain != text) std::abort();
    for (const wenkit::CodePageDecodeKernel kernel : wenkit::kCodePageDecodeKernels) {
      if (!wenkit::KernelRuns(kernel)) continue;
      std::u16string units(bytes.size(), u'\0');
      units.resize(wenkit::CodePageDecodeWith(kernel, raw, bytes.size(), units.data(), codePage));
      if (units != plain) std::abort();
    }
    std::string again = wenkit::Utf16ToCodePage(text, codePage);
    if (wenkit::CodePageToUtf16(again, codePage).size() != text.size()) std::abort();
  } else {
    std::u16string text = in.RestAsUtf16();
    std::string bytes = wenkit::Utf16ToCodePage(text, codePage);
    if (wenkit::CodePageToUtf16(bytes, codePage).size() != text.size()) std::abort();
  }
  return 0;
}
