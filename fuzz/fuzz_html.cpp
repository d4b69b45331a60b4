// Both forms of the meta charset rewrite handle any text.
#include <cstdlib>

#include "FuzzSupport.h"
#include "convert/HtmlCharset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const uint8_t choice = in.Byte();
  static const char* const names[] = {"big5", "gb2312", "utf-8", "unicode"};
  const std::string name = names[choice % 4];
  if (choice & 0x80) {
    std::string bytes = in.Rest();
    wenkit::RewriteMetaCharsetBytes(bytes, name);
  } else {
    std::u16string text = in.RestAsUtf16();
    wenkit::RewriteMetaCharset(text, std::u16string(name.begin(), name.end()));
  }
  return 0;
}
