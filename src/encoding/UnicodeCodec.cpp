#include "encoding/UnicodeCodec.h"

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

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// True when lead and second can begin a sequence for U+10000..U+10FFFF.
bool StartsFourByteSequence(uint8_t lead, uint8_t second) {
  if (lead < 0xF0 || lead > 0xF4 || !IsContinuation(second)) return false;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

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

// Units from count bytes, two bytes a unit, in the given byte order.
std::u16string UnitsFromBytes(const uint8_t* bytes, size_t count, bool bigEndian) {
  std::u16string text(count / 2, u'\0');
  const int hi = bigEndian ? 0 : 1;
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(bytes[2 * i + hi] << 8 | bytes[2 * i + 1 - hi]);
  }
  return text;
}

bool HasMark(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// Decodes while more than keep bytes are left; returns the position of what
// is left. With keep 3 or more every sequence it starts is complete.
const uint8_t* DecodeUtf8(const uint8_t* p, const uint8_t* const end, size_t keep,
                          char16_t*& outRef) {
  char16_t* out = outRef;
  while (static_cast<size_t>(end - p) > keep) {
    if (end - p >= 12) {
      // Chinese text is mostly three-byte sequences led by E0..EF; four of
      // them take one test. Only the lead decides the length.
      const uint8_t leads = p[0] & p[3] & p[6] & p[9];
      const uint8_t anyLead = p[0] | p[3] | p[6] | p[9];
      if ((leads & 0xF0) == 0xE0 && (anyLead & 0xF0) == 0xE0) {
        for (int k = 0; k < 4; ++k) out[k] = ThreeByteUnit(p + 3 * k);
        out += 4;
        p += 12;
        continue;
      }
    }
    const uint8_t lead = *p;
    const size_t left = static_cast<size_t>(end - p);
    if (lead < 0x80) {
      // ASCII runs (markup, line ends) go eight bytes at a time.
      if (left >= 8 && (Load8(p) & 0x8080808080808080ull) == 0) {
        for (int k = 0; k < 8; ++k) out[k] = p[k];
        out += 8;
        p += 8;
      } else {
        *out++ = lead;
        p += 1;
      }
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      if (left < 2) break;
      *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else {
      if (left < 3) break;
      if (StartsFourByteSequence(lead, p[1]) && IsContinuation(p[2])) {
        // A well-formed four-byte sequence is one code point; cut off by the
        // end, it is dropped like any other cut-off sequence.
        if (left < 4) break;
        if (IsContinuation(p[3])) {
          const uint32_t cp =
              (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
          out[0] = HighSurrogateOf(cp);
          out[1] = LowSurrogateOf(cp);
          out += 2;
          p += 4;
          continue;
        }
      }
      *out++ = ThreeByteUnit(p);
      p += 3;
    }
  }
  outRef = out;
  return p;
}

}  // namespace

size_t Utf8Decode(const uint8_t* bytes, size_t count, char16_t* out) {
  char16_t* const start = out;
  DecodeUtf8(bytes, bytes + count, 0, out);
  return static_cast<size_t>(out - start) * 2;
}

size_t Utf8DecodePiece(const uint8_t* bytes, size_t count, char16_t* out, size_t& consumed) {
  char16_t* const start = out;
  consumed = static_cast<size_t>(DecodeUtf8(bytes, bytes + count, 3, out) - bytes);
  return static_cast<size_t>(out - start);
}

namespace {

// The bytes the decoder takes for the sequence that begins at p, with at
// least three more bytes after p.
size_t SequenceLength(const uint8_t* p) {
  if (p[0] < 0x80) return 1;
  if (p[0] >= 0xC0 && p[0] <= 0xDF) return 2;
  if (StartsFourByteSequence(p[0], p[1]) && IsContinuation(p[2]) && IsContinuation(p[3])) return 4;
  return 3;
}

}  // namespace

bool Utf8SequenceEndsBefore(const uint8_t* bytes, size_t size, size_t at) {
  // Continuation bytes are read as leads of their own where a sequence
  // begins with them, so a walk begun in the middle of a character can stay
  // out of step for a while; a line end or two brings it back in Chinese text.
  constexpr size_t kWalkBack = 256;
  if (at < 4 || size - at < 4) return false;
  const size_t from = at > kWalkBack ? at - kWalkBack : 0;
  // No sequence is longer than four bytes, so one of the four bytes from
  // from on begins one; when the sequences from each of them end at at, so
  // do the text's own.
  for (size_t first = from; first < from + 4; ++first) {
    size_t p = first;
    size_t last = first;
    while (p < at) {
      last = p;
      p += SequenceLength(bytes + p);
    }
    if (p != at) return false;
    // At the end of a text a four-byte sequence that lacks its last byte is
    // dropped; within it those three bytes are one unit.
    if (at - last == 3 && StartsFourByteSequence(bytes[last], bytes[last + 1]) &&
        IsContinuation(bytes[last + 2])) {
      return false;
    }
  }
  return true;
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
      WriteThreeBytes(u, out);  // lone surrogates too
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
#if defined(__x86_64__)
      return __builtin_cpu_supports("ssse3");
#else
      return false;
#endif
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
