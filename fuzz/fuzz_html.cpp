// Both forms of the meta charset rewrite handle any text, give the bytes of
// the plain in-place model, and stay linear: with both repeat bits set a short
// input is repeated into a page of up to two megabytes, which a quadratic
// rewrite cannot finish within the run's time limit.
#include <cstdlib>

#include "FuzzSupport.h"
#include "HtmlCharsetModel.h"
#include "convert/HtmlCharset.h"

namespace {

// Pages up to this size are also rewritten by the model.
constexpr size_t ModelLimit = 16 * 1024;
constexpr size_t PageLimit = 2 * 1024 * 1024;

template <typename String>
String Repeated(const String& unit, uint8_t power) {
  String page;
  if (unit.empty()) return page;
  const size_t count = std::min<size_t>(size_t{1} << (power % 22), PageLimit / unit.size());
  page.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) page += unit;
  return page;
}

template <typename String, typename Fast, typename Model>
void Check(String page, const String& name, Fast fast, Model model) {
  String expected = page;
  fast(page, name);
  if (expected.size() > ModelLimit) return;
  model(expected, name);
  if (page != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const uint8_t choice = in.Byte();
  const uint8_t power = (choice & 0x60) == 0x60 ? in.Byte() : 0;
  static const char* const names[] = {"big5", "gb2312", "utf-8", "unicode"};
  const std::string name = names[choice % 4];
  if (choice & 0x80) {
    Check(
        Repeated(in.Rest(), power), name,
        [](std::string& s, const std::string& n) { wenkit::RewriteMetaCharsetBytes(s, n); },
        [](std::string& s, const std::string& n) {
          wenkit::fuzz::ModelRewriteMetaCharsetBytes(s, n);
        });
  } else {
    Check(
        Repeated(in.RestAsUtf16(), power), std::u16string(name.begin(), name.end()),
        [](std::u16string& s, const std::u16string& n) { wenkit::RewriteMetaCharset(s, n); },
        [](std::u16string& s, const std::u16string& n) {
          wenkit::fuzz::ModelRewriteMetaCharset(s, n);
        });
  }
  return 0;
}
