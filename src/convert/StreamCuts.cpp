#include "convert/StreamCuts.h"

#include <cstdint>

#include "convert/LinePieces.h"
#include "encoding/EncodingTraits.h"

namespace wenkit {
namespace {

// A line feed is judged with the bytes just after it in view.
constexpr size_t kLookAhead = 4;

}  // namespace

StreamCuts::StreamCuts(const ConvertOptions& options)
    : code_(options.CodeIn), tags_(options.FixHtmlCharset), references_(options.DecodeNcr) {}

size_t StreamCuts::Find(std::string_view held) {
  if (held.size() < kLookAhead) return cut_;
  const auto* p = reinterpret_cast<const uint8_t*>(held.data());
  const size_t end = held.size() - kLookAhead;
  const EncodingTraits& traits = TraitsOf(code_);
  const bool utf16 = traits.Family == CodeFamily::Utf16;
  const bool codePage = traits.Family == CodeFamily::CodePage;
  // Every character that matters here is ASCII. In UTF-8 and UTF-16 it is
  // always a character of its own; in a code page the decoders read a byte
  // below 0x40 afresh, while the table and phrase passes take any byte after
  // a lead as its trail, so a ">" there closes a tag only as a character of
  // its own, and a "<" anywhere may open one.
  for (; seen_ < end; seen_ += utf16 ? 2 : 1) {
    const size_t at = seen_;
    unsigned unit = p[at];
    bool alone = true;
    if (utf16) {
      unit = traits.BigEndian ? p[at] << 8 | p[at + 1] : p[at + 1] << 8 | p[at];
    } else if (codePage) {
      alone = !leadPending_ && unit < 0x81;
      leadPending_ = !leadPending_ && unit >= 0x81;
    }
    switch (unit) {
      case '<':
        tagOpen_ = true;
        break;
      case '>':
        if (alone) tagOpen_ = false;
        break;
      case '#':
        if (afterAmpersand_) referenceOpen_ = true;
        break;
      case ';':
        referenceOpen_ = false;
        break;
      case '\n': {
        const bool open = (tags_ && tagOpen_) || (references_ && referenceOpen_);
        const size_t feedByte = utf16 && traits.BigEndian ? at + 1 : at;
        if (at > 0 && !open && CanBeginLinePiece(held, code_, feedByte)) {
          cut_ = at;
        }
        break;
      }
      default:
        break;
    }
    afterAmpersand_ = unit == '&';
  }
  return cut_;
}

void StreamCuts::Take(size_t cut) {
  seen_ -= cut;
  cut_ = 0;
}

}  // namespace wenkit
