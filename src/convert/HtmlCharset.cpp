#include "convert/HtmlCharset.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "convert/constant.h"
#include "encoding/UnicodeCodec.h"
#include "platform/ByteSearch.h"
#include "search/USearch.h"

namespace wenkit {
namespace {

constexpr size_t NoEnd = static_cast<size_t>(-1);

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

void RewriteMetaCharset(std::u16string& text, std::u16string_view newName) {
  TUTBMSearch engine;
  engine.PreparePattern(u"<Meta", 0);
  if (!engine.SearchAll(text)) return;

  // Every tag is located before anything is replaced; replacements then shift
  // the tags after them.
  const size_t tagCount = engine.ResultCount();
  std::vector<size_t> starts(tagCount);
  std::vector<size_t> ends(tagCount);
  for (size_t i = 0; i < tagCount; ++i) {
    size_t matchEnd;
    engine.ResultAt(i, starts[i], matchEnd);
  }
  for (size_t i = 0; i < tagCount; ++i) {
    engine.Reset();
    engine.PreparePattern(u">", 0);
    size_t ms;
    size_t me;
    const bool found = engine.SearchFirst(text.data() + starts[i], text.size() - starts[i], ms, me);
    ends[i] = found ? starts[i] + me : NoEnd;
  }

  std::array<std::u16string, CharsetNameTable.size()> names;
  for (size_t n = 0; n < names.size(); ++n) names[n] = Widen(CharsetNameTable[n]);

  for (size_t i = 0; i < tagCount; ++i) {
    if (ends[i] == NoEnd) continue;
    for (const std::u16string& name : names) {
      engine.Reset();
      engine.PreparePattern(name, 0);
      size_t ms;
      size_t me;
      if (!engine.SearchFirst(text.data() + starts[i], ends[i] - starts[i], ms, me)) continue;
      SpliceUtf16(text, newName, starts[i] + ms + 1, starts[i] + me + 1);
      const ptrdiff_t delta =
          static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(me - ms);
      for (size_t later = i + 1; later < tagCount; ++later) {
        starts[later] += delta;
        if (ends[later] != NoEnd) ends[later] += delta;
      }
      break;
    }
  }
}

void RewriteMetaCharsetBytes(std::string& bytes, std::string_view newName) {
  size_t position = 1;
  for (;;) {
    ptrdiff_t delta = 0;
    const size_t p = FindNoCase("<meta", bytes, position);
    if (p == 0) return;
    size_t g = FindNoCase(">", bytes, p);
    if (g == 0) g = bytes.size();
    // Valid until the splice, after which it is no longer read.
    const std::string_view tag = std::string_view(bytes).substr(p - 1, g - p + 1);
    for (std::string_view name : CharsetNameTable) {
      const size_t q = FindNoCase(name, tag, 1);
      if (q == 0) continue;
      SpliceBytes(bytes, newName, p + q - 1, p + q - 1 + name.size());
      delta = static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(name.size());
      break;
    }
    // On at the tag's ">" (or its last byte) as it stands after the splice.
    position = g + delta;
    if (bytes.size() < g) return;
  }
}

void SpliceBytes(std::string& bytes, std::string_view replacement, size_t start, size_t end) {
  if (start < 1 || end < start || end > bytes.size() + 1) {
    throw std::out_of_range("splice range outside the text");
  }
  bytes.replace(start - 1, end - start, replacement);
}

}  // namespace wenkit
