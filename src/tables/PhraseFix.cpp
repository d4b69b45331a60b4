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
  while (p < size) {
    const unsigned char b0 = text[p];
    int slot;
    size_t length;
    if (b0 < 0x81) {
      slot = KeySlot(set, b0);
      length = 1;
    } else {
      if (p + 1 == size) break;  // a lone lead byte at the end is copied as it is
      const unsigned char b1 = text[p + 1];
      // The character test: a code of the set's range with a trail byte of 0x40 or more.
      slot = b1 >= 0x40 ? KeySlot(set, uint32_t{b0} << 8 | b1) : -1;
      length = 2;
    }
    if (slot >= 0 && lookup.SlotUsed(slot)) {
      if (const PhraseLookup::Entry* e = lookup.Match(slot, text + p, size - p)) {
        output.append(input, copied, p - copied);
        output.append(lookup.Bytes(e->ReplacementOffset), e->ReplacementLength);
        p += e->PhraseLength;
        copied = p;
        continue;
      }
    }
    p += length;
  }
  output.append(input, copied, size - copied);
  stream.Assign(std::move(output));
}

}  // namespace wenkit
