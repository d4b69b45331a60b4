#include "tables/PhraseFix.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/MemoryAdvice.h"
#include "tables/CodeTables.h"

namespace wenkit {

namespace {

constexpr size_t kBlock = 64;

// Bit i set where block[i] is 0x81 or more.
uint64_t HighByteMask(const unsigned char* block) {
  uint64_t mask = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: bit 7 of a byte from 0x80 up, and of one whose
    // low seven bits are not all zero; then the eight flags packed into a
    // byte by one multiplication.
    constexpr uint64_t kHigh = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full;
    for (size_t i = 0; i < kBlock; i += 8) {
      uint64_t w;
      std::memcpy(&w, block + i, 8);
      const uint64_t flags = w & kHigh & ((w & kLow) + kLow);
      mask |= (((flags >> 7) * 0x0102040810204080ull) >> 56) << i;
    }
  } else {
    for (size_t i = 0; i < kBlock; ++i) mask |= uint64_t{block[i] > 0x80} << i;
  }
  return mask;
}

// The second bytes of double-byte characters in a 64-byte block, given its
// high bytes and whether its first byte is the second byte of a character
// begun in the block before. A byte below 0x81 always ends a character, so
// every run of high bytes begins a character: its lead bytes stand at even
// offsets from the run's start, and the byte after a run of odd length is
// the second byte of the run's last character. Adding the run starts of
// even position carries through those runs, which tells them from the runs
// of odd start. *leadsOver is set when the last byte is a lead byte.
uint64_t SecondByteMask(uint64_t high, bool firstIsSecond, bool* leadsOver) {
  constexpr uint64_t kEvenBits = 0x5555555555555555ull;
  const uint64_t carry = firstIsSecond ? 1 : 0;
  const uint64_t leads = high & ~carry;
  const uint64_t runStarts = leads & ~(leads << 1);
  const uint64_t evenRuns = leads & ~(leads + (runStarts & kEvenBits));
  const uint64_t oddRuns = leads & ~evenRuns;
  const uint64_t second = ((evenRuns << 1) & ~kEvenBits) | ((oddRuns << 1) & kEvenBits) | carry;
  *leadsOver = ((leads & ~second) >> 63) != 0;
  return second;
}

}  // namespace

void FixPhrases(MemoryStream& stream, const PhraseLookup& lookup) {
  const PhraseSet set = lookup.Set();
  std::string& bytes = stream.Bytes();
  const std::string_view input = bytes;
  auto* text = reinterpret_cast<unsigned char*>(bytes.data());
  const size_t size = bytes.size();

  // A replacement as long as its phrase is written over it in place: the
  // scan never looks back, so the text before it is free to change. Only
  // replacements of other lengths build a new text, from runs of the text
  // up to them; a text without such a match is never copied.
  std::string output;
  size_t copied = 0;
  // Looks up the character b0 b1 at at; on a match, emits the replacement
  // and returns the phrase's length, else 0.
  auto tryMatch = [&](size_t at, uint32_t b0, uint32_t b1) __attribute__((always_inline))->size_t {
    const int slot = PhraseLookup::LookupSlot(set, b0, b1);
    if (slot < 0) return 0;
    const PhraseLookup::Entry* e = lookup.Match(slot, text + at, size - at);
    if (e == nullptr) return 0;
    if (e->Kept()) return e->PhraseLength;
    if (e->ReplacementLength == e->PhraseLength) {
      std::memcpy(text + at, lookup.Replacement(*e), e->PhraseLength);
      return e->PhraseLength;
    }
    if (copied == 0) {
      output.reserve(size);
      AdviseHugePages(output.data(), size);
    }
    output.append(input, copied, at - copied);
    output.append(lookup.Replacement(*e), e->ReplacementLength);
    copied = at + e->PhraseLength;
    return e->PhraseLength;
  };

  // Blocks of 64 bytes, with room after them for the four-byte filter test
  // of their last character. The characters that begin in a block are found
  // from its bytes at once, so that the scan does not wait on each byte to
  // know where the next character begins; each is then told from a phrase
  // beginning by the filter, and only candidates are looked up (one-byte
  // characters not at all when no phrase begins with one). After a match the
  // scan goes on right after the phrase.
  const bool shortEntries = lookup.HasShortEntries();
  const PhraseLookup::Filter filter = lookup.LongEntryFilter();
  const uint64_t oneByteStarts = lookup.HasOneByteFirst() ? ~uint64_t{0} : 0;
  size_t p = 0;
  bool firstIsSecond = false;
  while (size - p >= kBlock + 3) {
    bool leadsOver;
    const uint64_t high = HighByteMask(text + p);
    const uint64_t second = SecondByteMask(high, firstIsSecond, &leadsOver);
    // The candidates of the whole block first, and their cells fetched
    // together, so that their cache misses overlap.
    uint64_t candidates = 0;
    for (uint64_t starts = ~second & (high | oneByteStarts); starts != 0; starts &= starts - 1) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(starts));
      const unsigned char* c = text + p + at;
      candidates |=
          uint64_t{filter.MayBegin(c) || (shortEntries && lookup.MayBeginShortEntry(c[0], c[1]))}
          << at;
    }
    for (uint64_t c = candidates; c != 0; c &= c - 1) {
      lookup.Prefetch(text + p + static_cast<size_t>(std::countr_zero(c)));
    }
    size_t resume = 0;
    while (candidates != 0) {
      const size_t at = p + static_cast<size_t>(std::countr_zero(candidates));
      candidates &= candidates - 1;
      if (const size_t matched = tryMatch(at, text[at], text[at + 1])) {
        // A phrase that ends where a character of the block begins lets the
        // scan go on in the block; any other end starts it afresh.
        const size_t next = at + matched - p;
        if (next < kBlock && (second >> next & 1) == 0) {
          candidates &= ~uint64_t{0} << next;
          continue;
        }
        resume = at + matched;
        break;
      }
    }
    if (resume != 0) {
      p = resume;
      firstIsSecond = false;
    } else {
      p += kBlock;
      firstIsSecond = leadsOver;
    }
  }
  // The second byte of a character already looked up in the last block.
  if (firstIsSecond) ++p;

  // The last bytes, one character at a time.
  while (p < size) {
    const uint32_t b0 = text[p];
    const size_t left = size - p;
    if (b0 >= 0x81 && left == 1) break;  // a lone lead byte at the end is copied as it is
    const uint32_t b1 = left > 1 ? text[p + 1] : 0;
    const bool candidate = (shortEntries && lookup.MayBeginShortEntry(b0, b1)) ||
                           (left >= 4 && filter.MayBegin(text + p));
    if (candidate) {
      if (const size_t matched = tryMatch(p, b0, b1)) {
        p += matched;
        continue;
      }
    }
    p += 1 + (b0 >= 0x81);
  }
  if (copied == 0) return;
  output.append(input, copied, size - copied);
  stream.Assign(std::move(output));
}

void FixPhrasesPlain(MemoryStream& stream, PhraseSet set, const PhraseLists& lists) {
  const std::string_view text = stream.View();
  const size_t size = text.size();
  const size_t count = std::min(lists.PhraseList.size(), lists.ReplacementList.size());
  std::string output;
  size_t copied = 0;  // the text before this is in output
  size_t p = 0;
  while (p < size) {
    const auto b0 = static_cast<unsigned char>(text[p]);
    int slot = -1;
    size_t length = 1;
    if (b0 < 0x81) {
      slot = KeySlot(set, b0);
    } else if (p + 1 == size) {
      break;  // a lone lead byte at the end stays as it is
    } else {
      length = 2;
      const uint32_t code = b0 << 8 | static_cast<unsigned char>(text[p + 1]);
      if (set == PhraseSet::Big5 ? IsBig5Code(code) : IsGbCode(code, 1)) slot = KeySlot(set, code);
    }
    const KeyRange range = lists.Range(slot);
    if (range.First >= 0 && range.Last >= range.First) {
      const size_t last = std::min(static_cast<size_t>(range.Last) + 1, count);
      for (size_t k = static_cast<size_t>(range.First); k < last; ++k) {
        const std::string_view phrase = lists.PhraseList[k];
        // An empty phrase would match everywhere without moving on.
        if (phrase.empty() || !text.substr(p).starts_with(phrase)) continue;
        if (copied == 0) output.reserve(size);
        output.append(text, copied, p - copied).append(lists.ReplacementList[k]);
        copied = p + phrase.size();
        length = phrase.size();
        break;
      }
    }
    p += length;
  }
  if (copied == 0) return;
  output.append(text, copied);
  stream.Assign(std::move(output));
}

PhrasePass::PhrasePass(PhrasePass&& other) noexcept
    : set_(other.set_),
      lists_(std::move(other.lists_)),
      lookup_(other.lookup_.exchange(nullptr)),
      plainBytes_(other.plainBytes_.load()) {}

bool PhrasePass::LookupPays(size_t textSize) const {
  if (lookup_.load(std::memory_order_acquire) != nullptr) return true;
  return plainBytes_.fetch_add(textSize, std::memory_order_relaxed) + textSize >= kLookupWorthBytes;
}

const PhraseLookup& PhrasePass::Lookup() const {
  const PhraseLookup* lookup = lookup_.load(std::memory_order_acquire);
  if (lookup == nullptr) {
    // Two threads may both build one; the first to store it wins.
    auto* built = new PhraseLookup(set_, lists_);
    if (lookup_.compare_exchange_strong(lookup, built, std::memory_order_acq_rel)) {
      lookup = built;
    } else {
      delete built;
    }
  }
  return *lookup;
}

void FixPhrases(MemoryStream& stream, const PhrasePass& pass) {
  if (pass.Lists().PhraseList.empty()) return;  // a set not loaded changes nothing
  if (pass.LookupPays(stream.Size())) {
    FixPhrases(stream, pass.Lookup());
  } else {
    FixPhrasesPlain(stream, pass.Set(), pass.Lists());
  }
}

}  // namespace wenkit
