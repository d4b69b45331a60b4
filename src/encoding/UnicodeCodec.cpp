#include "encoding/UnicodeCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "encoding/EncodingTraits.h"
#include "encoding/Utf16.h"
#include "encoding/constant.h"

namespace wenkit {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

char16_t ThreeByteUnit(const uint8_t* p) {
  return static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}

void WriteThreeBytes(char16_t u, uint8_t* out) {
  out[0] = static_cast<uint8_t>(0xE0 | ((u >> 12) & 0x0F));
  out[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
}

uint64_t Load8(const void* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes at p with the first one lowest, whatever the processor's order.
template <class Word>
Word LoadLittle(const uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof w == 8) {
      w = __builtin_bswap64(w);
    } else {
      w = __builtin_bswap32(w);
    }
  }
  return w;
}

constexpr uint64_t kLanes16 = 0x0001000100010001ull;

// True when one of the four 16-bit lanes of x is zero.
bool HasZeroLane16(uint64_t x) { return ((x - kLanes16) & ~x & (kLanes16 << 15)) != 0; }

// The encoder's blocks: Encode writes the UTF-8 of the kUnits units at p
// and returns its length, or returns 0 for a block left to the unit loop.

// The plain unit loop alone: the reference the blocks are tested against.
struct NoBlock {
  static constexpr size_t kUnits = 1;
  static constexpr size_t kReach = 0;
  static size_t Encode(const char16_t*, uint8_t*) { return 0; }
};

// Any processor: four units when all take three bytes or all are ASCII.
struct FourUnits {
  static constexpr size_t kUnits = 4;
  static constexpr size_t kReach = 12;  // bytes stored past out at most

  static size_t Encode(const char16_t* p, uint8_t* out) {
    const uint64_t w = Load8(p);
    const uint64_t top = w & (kLanes16 * 0xF800);
    const bool noSurrogate = !HasZeroLane16(top ^ (kLanes16 * 0xD800));
    if (noSurrogate && !HasZeroLane16(top)) {  // all four U+0800 or above
      for (size_t k = 0; k < kUnits; ++k) WriteThreeBytes(p[k], out + 3 * k);
      return 3 * kUnits;
    }
    if ((w & 0xFF80FF80FF80FF80ull) == 0) {
      for (size_t k = 0; k < kUnits; ++k) out[k] = static_cast<uint8_t>(p[k]);
      return kUnits;
    }
    return 0;
  }
};

#if defined(__x86_64__)
// For four units of one or three bytes, by which of them are ASCII (bit k
// for unit k): the shuffle that takes each unit's bytes out of its 32-bit
// lane, and their number.
struct Packing {
  alignas(16) uint8_t shuffle[16];
  size_t length;
};

struct Packings {
  Packing of[16];
};

constexpr Packings MakePackings() {
  Packings t{};
  for (int ascii = 0; ascii < 16; ++ascii) {
    Packing& p = t.of[ascii];
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < ((ascii >> k & 1) ? 1 : 3); ++j) {
        p.shuffle[p.length++] = static_cast<uint8_t>(4 * k + j);
      }
    }
    for (size_t j = p.length; j < 16; ++j) p.shuffle[j] = 0x80;  // a zero byte
  }
  return t;
}

constexpr Packings kPackings = MakePackings();

// Four units in 32-bit lanes to their three-byte forms, the first byte lowest.
__m128i ThreeByteWords(__m128i x) {
  return _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 12), _mm_set1_epi32(0x8080E0)),
                      _mm_or_si128(_mm_and_si128(_mm_slli_epi32(x, 2), _mm_set1_epi32(0x3F00)),
                                   _mm_and_si128(_mm_slli_epi32(x, 16), _mm_set1_epi32(0x3F0000))));
}

// x86-64 with SSSE3 (nearly every one since 2011): eight units when each
// takes one byte (U+0000..U+007F) or three (U+0800..U+FFFF but surrogates),
// Chinese text with its punctuation, line ends and bits of ASCII. Each unit
// gets its word in a 32-bit lane; a shuffle then packs each four units'
// bytes, with no branch on which of them are ASCII.
struct EightUnits {
  static constexpr size_t kUnits = 8;
  static constexpr size_t kReach = 28;  // 16 bytes at the second four's place, 12 at most

  // Four units in 32-bit lanes, with their ASCII masks, to their bytes.
  [[gnu::target("ssse3")]] static void Pack(__m128i lanes, __m128i asciiLanes,
                                            const Packing& packing, uint8_t* out) {
    const __m128i words = _mm_or_si128(_mm_and_si128(asciiLanes, lanes),
                                       _mm_andnot_si128(asciiLanes, ThreeByteWords(lanes)));
    const __m128i bytes =
        _mm_shuffle_epi8(words, _mm_load_si128(reinterpret_cast<const __m128i*>(packing.shuffle)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }

  [[gnu::target("ssse3")]] static size_t Encode(const char16_t* p, uint8_t* out) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i notThree =
        _mm_or_si128(_mm_cmpeq_epi16(top, zero),
                     _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    if (_mm_movemask_epi8(_mm_andnot_si128(ascii, notThree)) != 0) return 0;
    const int asciiUnits = _mm_movemask_epi8(_mm_packs_epi16(ascii, ascii)) & 0xFF;
    if (asciiUnits == 0xFF) {  // runs of markup or Latin text
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
      return kUnits;
    }
    const Packing& low = kPackings.of[asciiUnits & 15];
    const Packing& high = kPackings.of[asciiUnits >> 4];
    Pack(_mm_unpacklo_epi16(units, zero), _mm_unpacklo_epi16(ascii, ascii), low, out);
    Pack(_mm_unpackhi_epi16(units, zero), _mm_unpackhi_epi16(ascii, ascii), high, out + low.length);
    return low.length + high.length;
  }
};
#endif

// Units from count bytes, two bytes a unit, in the given byte order; an odd
// last byte, half a unit, is one U+FFFD.
std::u16string UnitsFromBytes(const uint8_t* bytes, size_t count, bool bigEndian) {
  std::u16string text(count / 2, u'\0');
  const int hi = bigEndian ? 0 : 1;
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(bytes[2 * i + hi] << 8 | bytes[2 * i + 1 - hi]);
  }
  if (count % 2 != 0) text.push_back(kReplacement);
  return text;
}

bool HasMark(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// The decoder's blocks: with at least kBytes bytes at p, Decode writes the
// units of the bytes it takes at out, moves out on past them and returns how
// many bytes it took, or returns 0 for bytes left to the sequence loop. A
// block takes only bytes that the loop would read the same way.

// The plain sequence loop alone: the reference the blocks are tested against.
struct NoDecodeBlock {
  static constexpr size_t kBytes = 1;
  static size_t Decode(const uint8_t*, char16_t*&) { return 0; }
};

// Any processor: eight ASCII bytes, or four three-byte sequences (Chinese
// text is mostly made of them), each checked in full: continuation bytes,
// no overlong form, no encoded surrogate.
struct WordBlocks {
  static constexpr size_t kBytes = 12;

  static size_t Decode(const uint8_t* p, char16_t*& out) {
    const uint64_t head = LoadLittle<uint64_t>(p);
    if ((head & 0x8080808080808080ull) == 0) {
      for (int k = 0; k < 8; ++k) out[k] = p[k];
      out += 8;
      return 8;
    }
    // Leads at 0, 3, 6 and 9 must be E0..EF, every other byte 80..BF.
    if ((head & 0xC0F0C0C0F0C0C0F0ull) != 0x80E08080E08080E0ull ||
        (LoadLittle<uint32_t>(p + 8) & 0xC0C0F0C0u) != 0x8080E080u) {
      return 0;
    }
    bool bad = false;
    for (int k = 0; k < 4; ++k) {
      const char16_t u = ThreeByteUnit(p + 3 * k);
      bad |= u < 0x800 || IsSurrogate(u);
      out[k] = u;
    }
    if (bad) return 0;
    out += 4;
    return 12;
  }
};

#if defined(__x86_64__)
// x86-64 with SSSE3: sixteen ASCII bytes, or five three-byte sequences in
// the first fifteen bytes, checked as WordBlocks checks them; a shuffle
// gathers each sequence's bytes into its unit's lane.
struct SixteenBytes {
  static constexpr size_t kBytes = 16;

  [[gnu::target("ssse3")]] static size_t Decode(const uint8_t* p, char16_t*& out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    auto* dest = reinterpret_cast<__m128i*>(out);
    if (_mm_movemask_epi8(bytes) == 0) {
      _mm_storeu_si128(dest, _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(dest + 1, _mm_unpackhi_epi8(bytes, zero));
      out += 16;
      return 16;
    }
    // Leads at 0, 3, 6, 9 and 12 must be E0..EF, bytes 1..14 between them
    // 80..BF; byte 15 is not looked at.
    const __m128i shape =
        _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0);
    const __m128i want = _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128,
                                       -128, -32, -128, -128, 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, shape), want)) != 0xFFFF) return 0;
    // Lane k: the lead of sequence k in its high byte; its second and third
    // bytes as the high and low byte.
    const __m128i leads = _mm_shuffle_epi8(
        bytes, _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1));
    const __m128i trails = _mm_shuffle_epi8(
        bytes, _mm_setr_epi8(2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1));
    const __m128i units =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(leads, _mm_set1_epi16(0x0F00)), 4),
                     _mm_or_si128(_mm_srli_epi16(_mm_and_si128(trails, _mm_set1_epi16(0x3F00)), 2),
                                  _mm_and_si128(trails, _mm_set1_epi16(0x003F))));
    // No overlong form (below U+0800), no surrogate.
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i bad =
        _mm_or_si128(_mm_cmpeq_epi16(top, zero),
                     _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
    if ((_mm_movemask_epi8(bad) & 0x3FF) != 0) return 0;
    _mm_storeu_si128(dest, units);
    out += 5;
    return 15;
  }
};
#endif

// What ReadSequence gives for an ill-formed part, and for a sequence the end
// cuts off (which, at the end of the text, is ill-formed too).
constexpr uint32_t kCutOff = 0xFFFFFFFE;
constexpr uint32_t kIllFormed = 0xFFFFFFFF;

struct Sequence {
  size_t length;       // the bytes it takes
  uint32_t codePoint;  // or kCutOff, kIllFormed
};

// The sequence that begins at p, before end. With last false the beginning
// of one of the old forms of U+0000 at end counts as cut off.
[[gnu::always_inline]] inline Sequence ReadSequence(const uint8_t* p, const uint8_t* end,
                                                    bool last) {
  const uint8_t lead = *p;
  if (lead < 0x80) return {1, lead};
  // Files written before held U+0000 in these two overlong forms.
  if (lead == 0xC0 || lead == 0xE0) {
    const size_t length = lead == 0xC0 ? 2 : 3;
    const size_t have = std::min(length, static_cast<size_t>(end - p));
    if (std::all_of(p + 1, p + have, [](uint8_t b) { return b == 0x80; })) {
      if (have == length) return {length, 0};
      if (!last) return {have, kCutOff};
    }
  }
  // The bounds of the second byte exclude overlong forms, encoded
  // surrogates and values past U+10FFFF; any later byte is 80..BF.
  size_t needed;
  uint8_t lower = 0x80, upper = 0xBF;
  uint32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    cp = lead & 0x07u;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, kIllFormed};  // a continuation byte or a byte no sequence begins with
  }
  const uint8_t* q = p + 1;
  for (; needed > 0; --needed, ++q) {
    if (q == end) return {static_cast<size_t>(q - p), kCutOff};
    if (*q < lower || *q > upper)
      return {static_cast<size_t>(q - p), kIllFormed};  // *q read afresh
    cp = cp << 6 | (*q & 0x3Fu);
    lower = 0x80;
    upper = 0xBF;
  }
  return {static_cast<size_t>(q - p), cp};
}

// Decodes from p to end; returns where it stopped. With last false a
// sequence cut off by end is left for the next piece (the return points at
// its lead); with last true it gives one U+FFFD. Inlined into each build.
template <class Block>
[[gnu::always_inline]] inline const uint8_t* DecodeBytes(const uint8_t* p, const uint8_t* const end,
                                                         bool last, char16_t*& outRef) {
  char16_t* out = outRef;
  while (p < end) {
    if (static_cast<size_t>(end - p) >= Block::kBytes) {
      if (const size_t n = Block::Decode(p, out); n != 0) {
        p += n;
        continue;
      }
    }
    const Sequence s = ReadSequence(p, end, last);
    if (s.codePoint == kCutOff && !last) break;  // the next piece ends it
    p += s.length;
    if (s.codePoint >= kCutOff) {
      *out++ = kReplacement;
    } else if (s.codePoint < 0x10000) {
      *out++ = static_cast<char16_t>(s.codePoint);
    } else {
      out[0] = HighSurrogateOf(s.codePoint);
      out[1] = LowSurrogateOf(s.codePoint);
      out += 2;
    }
  }
  outRef = out;
  return p;
}

#if defined(__x86_64__)
[[gnu::target("ssse3")]] const uint8_t* DecodeBytesSsse3(const uint8_t* p, const uint8_t* end,
                                                         bool last, char16_t*& out) {
  return DecodeBytes<SixteenBytes>(p, end, last, out);
}
#endif

const uint8_t* DecodeWith(Utf8DecodeKernel kernel, const uint8_t* p, const uint8_t* end, bool last,
                          char16_t*& out) {
  switch (kernel) {
    case Utf8DecodeKernel::Plain:
      return DecodeBytes<NoDecodeBlock>(p, end, last, out);
    case Utf8DecodeKernel::Words:
      return DecodeBytes<WordBlocks>(p, end, last, out);
    case Utf8DecodeKernel::Ssse3:
#if defined(__x86_64__)
      return DecodeBytesSsse3(p, end, last, out);
#else
      break;
#endif
  }
  throw std::invalid_argument("the kernel does not run here");
}

Utf8DecodeKernel FastestDecode() {
  static const Utf8DecodeKernel fastest =
      KernelRuns(Utf8DecodeKernel::Ssse3) ? Utf8DecodeKernel::Ssse3 : Utf8DecodeKernel::Words;
  return fastest;
}

bool HasSsse3() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

}  // namespace

bool KernelRuns(Utf8DecodeKernel kernel) {
  switch (kernel) {
    case Utf8DecodeKernel::Plain:
    case Utf8DecodeKernel::Words:
      return true;
    case Utf8DecodeKernel::Ssse3:
      return HasSsse3();
  }
  return false;
}

size_t Utf8DecodeWith(Utf8DecodeKernel kernel, const uint8_t* bytes, size_t count, char16_t* out) {
  char16_t* const start = out;
  DecodeWith(kernel, bytes, bytes + count, true, out);
  return static_cast<size_t>(out - start) * 2;
}

size_t Utf8Decode(const uint8_t* bytes, size_t count, char16_t* out) {
  return Utf8DecodeWith(FastestDecode(), bytes, count, out);
}

size_t Utf8DecodePiece(const uint8_t* bytes, size_t count, char16_t* out, size_t& consumed) {
  char16_t* const start = out;
  consumed =
      static_cast<size_t>(DecodeWith(FastestDecode(), bytes, bytes + count, false, out) - bytes);
  return static_cast<size_t>(out - start);
}

size_t Utf8FirstUnreadable(const uint8_t* bytes, size_t count) {
  const uint8_t* const end = bytes + count;
  for (const uint8_t* p = bytes; p < end;) {
    const Sequence s = ReadSequence(p, end, true);
    if (s.codePoint >= kCutOff) return static_cast<size_t>(p - bytes);
    p += s.length;
  }
  return count;
}

size_t Utf16FirstUnreadable(const uint8_t* bytes, size_t count, bool bigEndian) {
  const int hi = bigEndian ? 0 : 1;
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(bytes[i + hi] << 8 | bytes[i + 1 - hi]);
  };
  for (size_t i = 0; i + 1 < count; i += 2) {
    const char16_t u = unit(i);
    if (IsHighSurrogate(u) && i + 3 < count && IsLowSurrogate(unit(i + 2))) {
      i += 2;
    } else if (IsSurrogate(u)) {
      return i;
    }
  }
  return count % 2 != 0 ? count - 1 : count;
}

bool Utf8SequenceEndsBefore(const uint8_t* bytes, size_t size, size_t at) {
  // No sequence takes an ASCII byte, and a sequence an ASCII byte cuts off
  // gives the same U+FFFD as one the end of the text cuts off.
  return at < size && bytes[at] < 0x80;
}

namespace {

// Encodes units to end in blocks where it can, one unit at a time where not;
// returns the end of the output. Inlined into each of its builds below.
template <class Block>
[[gnu::always_inline]] inline uint8_t* EncodeUnits(const char16_t* p, const char16_t* const end,
                                                   uint8_t* out) {
  // Output so far takes at most three bytes a unit, so the room left is three
  // bytes for each unit from p on; with another block after this one, that
  // is more than the block's stores reach.
  static_assert(Block::kReach <= 3 * 2 * Block::kUnits);
  while (p < end) {
    if (static_cast<size_t>(end - p) >= 2 * Block::kUnits) {
      if (const size_t n = Block::Encode(p, out); n != 0) {
        out += n;
        p += Block::kUnits;
        continue;
      }
    }
    const char16_t u = *p++;
    if (u <= 0x7F) {
      *out++ = static_cast<uint8_t>(u);
    } else if (u >= 0x80 && u <= 0x7FF) {
      out[0] = static_cast<uint8_t>(0xC0 | ((u >> 6) & 0x1F));
      out[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
      out += 2;
    } else if (IsHighSurrogate(u) && p < end && IsLowSurrogate(*p)) {
      const uint32_t cp = CombineSurrogates(u, *p++);
      out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
      out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      out += 4;
    } else {
      // A lone surrogate has no UTF-8 form.
      WriteThreeBytes(IsSurrogate(u) ? kReplacement : u, out);
      out += 3;
    }
  }
  return out;
}

#if defined(__x86_64__)
[[gnu::target("ssse3")]] uint8_t* EncodeUnitsSsse3(const char16_t* p, const char16_t* const end,
                                                   uint8_t* out) {
  return EncodeUnits<EightUnits>(p, end, out);
}
#endif

}  // namespace

bool KernelRuns(Utf8EncodeKernel kernel) {
  switch (kernel) {
    case Utf8EncodeKernel::Plain:
    case Utf8EncodeKernel::FourUnits:
      return true;
    case Utf8EncodeKernel::Ssse3:
      return HasSsse3();
  }
  return false;
}

size_t Utf8EncodeWith(Utf8EncodeKernel kernel, const char16_t* units, size_t sizeInBytes,
                      uint8_t* out) {
  const char16_t* const end = units + sizeInBytes / 2;
  switch (kernel) {
    case Utf8EncodeKernel::Plain:
      return static_cast<size_t>(EncodeUnits<NoBlock>(units, end, out) - out);
    case Utf8EncodeKernel::FourUnits:
      return static_cast<size_t>(EncodeUnits<FourUnits>(units, end, out) - out);
    case Utf8EncodeKernel::Ssse3:
#if defined(__x86_64__)
      return static_cast<size_t>(EncodeUnitsSsse3(units, end, out) - out);
#else
      break;
#endif
  }
  throw std::invalid_argument("the kernel does not run here");
}

size_t Utf8Encode(const char16_t* units, size_t sizeInBytes, uint8_t* out) {
  static const Utf8EncodeKernel fastest =
      KernelRuns(Utf8EncodeKernel::Ssse3) ? Utf8EncodeKernel::Ssse3 : Utf8EncodeKernel::FourUnits;
  return Utf8EncodeWith(fastest, units, sizeInBytes, out);
}

void SwapUtf16(std::u16string& text) {
  for (char16_t& u : text) u = static_cast<char16_t>(u << 8 | u >> 8);
}

std::u16string DecodeUnicodeStream(MemoryStream& stream, CodeKind code) {
  const std::string_view bytes = stream.View();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::u16string text;
  const EncodingTraits& traits = TraitsOf(code);
  switch (traits.Family) {
    case CodeFamily::Utf16: {
      const size_t skip = HasMark(bytes, traits.Mark) ? 2 : 0;
      text = UnitsFromBytes(data + skip, bytes.size() - skip, traits.BigEndian);
      break;
    }
    case CodeFamily::Utf8: {
      const size_t skip = HasMark(bytes, traits.Mark) ? traits.Mark.size() : 0;
      text.resize(bytes.size() - skip);
      text.resize(Utf8Decode(data + skip, bytes.size() - skip, text.data()) / 2);
      break;
    }
    case CodeFamily::CodePage:
      throw std::invalid_argument("not a Unicode encoding");
  }
  return text;
}

void SpliceUtf16(std::u16string& text, std::u16string_view replacement, size_t start, size_t end) {
  if (start < 1 || end < start || end > text.size() + 1) {
    throw std::out_of_range("splice range outside the text");
  }
  text.replace(start - 1, end - start, replacement);
}

}  // namespace wenkit
