#include "tables/PhraseFix.h"

#include "tables/PhraseLookup.h"
#include "tables/PhraseTables.h"

namespace wenkit {

void FixPhrases(MemoryStream& stream, TableDirection direction) {
  const PhraseSet set = direction == GbkToBig5 ? PhraseSet::Big5 : PhraseSet::Gbk;
  const PhraseLookup& lookup = CurrentPhraseLookup(set);
  const std::string& input = stream.Bytes();
  const auto* text = reinterpret_cast<const unsigned char*>(input.data());
  const size_t size = input.size();

  std::string output;
  output.reserve(size);
  // Unchanged bytes are copied in runs, up to the next match.
  size_t copied = 0;
  size_t p = 0;
  // Looks up the character b0 b1 at at; on a match, emits the replacement
  // and returns the phrase's length, else 0. (at is passed by value so that
  // the scan position stays in a register.)
  auto tryMatch = [&](size_t at, uint32_t b0, uint32_t b1) -> size_t {
    const int slot = KeySlot(set, b0 >= 0x81 ? b0 << 8 | b1 : b0);
    const PhraseLookup::Entry* e = lookup.Match(slot, text + at, size - at);
    if (e == nullptr) return 0;
    output.append(input, copied, at - copied);
    output.append(lookup.Bytes(e->ReplacementOffset), e->ReplacementLength);
    copied = at + e->PhraseLength;
    return e->PhraseLength;
  };

  // While four bytes are left, most characters are told from phrase
  // beginnings without a branch on the text; only candidates are looked up.
  while (size - p >= 4) {
    const uint32_t b0 = text[p];
    const uint32_t b1 = text[p + 1];
    const uint32_t content = lookup.ContentOf(b0, b1);
    const uint32_t candidate = (content & PhraseLookup::kShortEntries) |
                               ((content >> 1) & lookup.MayBeginLongEntry(text + p));
    if (candidate != 0) {
      if (const size_t matched = tryMatch(p, b0, b1)) {
        p += matched;
        continue;
      }
    }
    p += 1 + (b0 >= 0x81);
  }
  // The last bytes: only entries shorter than four bytes can fit.
  while (p < size) {
    const uint32_t b0 = text[p];
    if (b0 >= 0x81 && p + 1 == size) break;  // a lone lead byte at the end is copied as it is
    const uint32_t b1 = p + 1 < size ? text[p + 1] : 0;
    if (lookup.ContentOf(b0, b1) & PhraseLookup::kShortEntries) {
      if (const size_t matched = tryMatch(p, b0, b1)) {
        p += matched;
        continue;
      }
    }
    p += 1 + (b0 >= 0x81);
  }
  output.append(input, copied, size - copied);
  stream.Assign(std::move(output));
}

}  // namespace wenkit
