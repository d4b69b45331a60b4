#include "encoding/CodePage.h"

#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Resources.h"

namespace wenkit {
namespace {

constexpr uint16_t kNone = 0xFFFF;  // "no character" in the resource
constexpr int kLeadFirst = 0x81;
constexpr int kLeadCount = 0xFE - kLeadFirst + 1;
constexpr size_t kResourceSize = (256 + kLeadCount * 256) * 2;
constexpr char16_t kQuestion = u'?';
// GB18030's four-byte codes by their linear number (b1 - 0x81) * 12600 +
// (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30): the BMP's through a
// table, the supplementary planes' in order from 90 30 81 30.
constexpr int32_t kFourByteBmpCodes = 39420;
constexpr int32_t kFirstSupplementary = 189000;
constexpr int32_t kFourLength = 4;  // the length of an encoding entry holding a number

// In-memory form of one code page, built once from its resources. Both
// directions take one table access per character.
struct Tables {
  // For each two bytes, indexed second * 256 + first so that a little-endian
  // load of a pair is its index, the unit they start with: the pair's unit
  // ("?" when undefined) when the first is a lead and the second can be a
  // trail; "?" for a lead before any other byte (the lead alone); otherwise
  // the first byte's own unit.
  uint16_t decode[65536];
  // For each unit: its bytes and their count; units the code page lacks give
  // the one byte "?". A four-byte code (length 4) holds its linear number,
  // low byte first, instead of its bytes.
  struct Code {
    uint8_t bytes[2];
    uint8_t length;
  } encode[65536];
  // The BMP character of each four-byte number (936 and 54936), or empty.
  std::unique_ptr<uint16_t[]> four;
};

bool IsLead(int b) { return b >= kLeadFirst && b < kLeadFirst + kLeadCount; }
bool CanBeTrail(int b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }
bool IsDigit(int b) { return b >= 0x30 && b <= 0x39; }
bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point of the four-byte code at p (a lead, a digit, a lead, a
// digit), or -1 when it names none.
int32_t FourByteCodePoint(const uint8_t* p, const uint16_t* four) {
  const int32_t n =
      (p[0] - kLeadFirst) * 12600 + (p[1] - 0x30) * 1260 + (p[2] - kLeadFirst) * 10 + (p[3] - 0x30);
  if (n < kFourByteBmpCodes) return four[n];
  if (n >= kFirstSupplementary && n < kFirstSupplementary + 0x100000) {
    return 0x10000 + (n - kFirstSupplementary);
  }
  return -1;
}

uint8_t* PutFourByteCode(uint8_t* out, int32_t n) {
  out[0] = static_cast<uint8_t>(kLeadFirst + n / 12600);
  out[1] = static_cast<uint8_t>(0x30 + n / 1260 % 10);
  out[2] = static_cast<uint8_t>(kLeadFirst + n / 10 % 126);
  out[3] = static_cast<uint8_t>(0x30 + n % 10);
  return out + 4;
}

uint16_t ValueAt(std::string_view data, size_t index) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[2 * index]) |
                               static_cast<uint8_t>(data[2 * index + 1]) << 8);
}

// The resources of a code page: its table, and those read beside it (see
// tools/gen_codepages.cpp for their formats).
struct Sources {
  const char* table;
  const char* oneWay;    // pairs it reads but does not write, or null
  const char* fourByte;  // GB18030's four-byte ranges when it reads them, or null
  bool writesFourBytes;  // GB18030 itself
};

const Sources* SourcesOf(int codePage) {
  static constexpr Sources k936{"CP936", nullptr, "GB18030R", false};
  static constexpr Sources k950{"CP950", "CP950X", nullptr, false};
  static constexpr Sources k54936{"GB18030", nullptr, "GB18030R", true};
  return codePage == kGbkCodePage       ? &k936
         : codePage == kBig5CodePage    ? &k950
         : codePage == kGb18030CodePage ? &k54936
                                        : nullptr;
}

std::runtime_error Malformed(const char* name) {
  return std::runtime_error(std::string("malformed ") + name);
}

// The four-byte table from its ranges; each number's unit is written to the
// encoding table too when the code page writes four-byte codes.
void AddFourByteCodes(Tables& t, const char* name, bool encodes) {
  const std::string_view data = ResourceBytes(name);
  const size_t rows = data.size() / 4;
  if (data.size() % 4 != 0 || rows == 0 || ValueAt(data, 0) != 0) throw Malformed(name);
  t.four = std::make_unique<uint16_t[]>(kFourByteBmpCodes);
  for (size_t row = 0; row < rows; ++row) {
    const int32_t first = ValueAt(data, 2 * row);
    const int32_t end = row + 1 < rows ? ValueAt(data, 2 * row + 2) : kFourByteBmpCodes;
    const int32_t unit = ValueAt(data, 2 * row + 1);
    if (end <= first || end > kFourByteBmpCodes || unit + (end - first) > 0x10000) {
      throw Malformed(name);
    }
    for (int32_t n = first; n < end; ++n) {
      const auto u = static_cast<uint16_t>(unit + (n - first));
      t.four[n] = u;
      if (encodes) {
        t.encode[u] = {{static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)}, kFourLength};
      }
    }
  }
}

// Pairs read as a character that another code writes: decoding only.
void AddOneWayPairs(Tables& t, const char* name) {
  const std::string_view data = ResourceBytes(name);
  if (data.size() % 6 != 0) throw Malformed(name);
  for (size_t row = 0; row < data.size() / 6; ++row) {
    const uint16_t pair = ValueAt(data, 3 * row);
    if (!IsLead(pair >> 8) || !CanBeTrail(pair & 0xFF)) throw Malformed(name);
    t.decode[(pair & 0xFF) << 8 | pair >> 8] = ValueAt(data, 3 * row + 1);
  }
}

std::unique_ptr<Tables> BuildTables(const Sources& sources) {
  const char* const name = sources.table;
  std::string_view data = ResourceBytes(name);
  if (data.size() != kResourceSize) throw Malformed(name);
  auto t = std::make_unique<Tables>();
  for (auto& code : t->encode) code = {{'?', 0}, 1};
  for (int first = 0; first < 256; ++first) {
    auto at = [&](int second) -> uint16_t& { return t->decode[second << 8 | first]; };
    if (!IsLead(first)) {
      uint16_t u = ValueAt(data, first);
      if (u != kNone) {
        t->encode[u] = {{static_cast<uint8_t>(first), 0}, 1};
      } else {
        u = kQuestion;
      }
      for (int second = 0; second < 256; ++second) at(second) = u;
      continue;
    }
    for (int second = 0; second < 256; ++second) {
      uint16_t u = ValueAt(data, 256 + static_cast<size_t>(first - kLeadFirst) * 256 + second);
      if (u != kNone) {
        at(second) = u;
        t->encode[u] = {{static_cast<uint8_t>(first), static_cast<uint8_t>(second)}, 2};
      } else {
        at(second) = kQuestion;
      }
    }
  }
  if (sources.oneWay != nullptr) AddOneWayPairs(*t, sources.oneWay);
  if (sources.fourByte != nullptr) AddFourByteCodes(*t, sources.fourByte, sources.writesFourBytes);
  return t;
}

// Each code page's tables are built at its first use; a failed build (no
// resource) leaves the static unset, so the next caller raises the same error.
const Tables& TablesFor(int codePage) {
  switch (codePage) {
    case kGbkCodePage: {
      static const std::unique_ptr<Tables> tables = BuildTables(*SourcesOf(codePage));
      return *tables;
    }
    case kBig5CodePage: {
      static const std::unique_ptr<Tables> tables = BuildTables(*SourcesOf(codePage));
      return *tables;
    }
    case kGb18030CodePage: {
      static const std::unique_ptr<Tables> tables = BuildTables(*SourcesOf(codePage));
      return *tables;
    }
    default:
      throw std::invalid_argument("code page " + std::to_string(codePage) + " is not supported");
  }
}

uint64_t LoadNative8(const void* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

bool AllAscii4(const char16_t* p) { return (LoadNative8(p) & 0xFF80FF80FF80FF80ull) == 0; }

// The index of the two bytes at p into the decoding table.
uint16_t PairAt(const uint8_t* p) {
  uint16_t pair;
  std::memcpy(&pair, p, 2);
  if constexpr (std::endian::native == std::endian::big) pair = __builtin_bswap16(pair);
  return pair;
}

// The decoder classifies 64 bytes at a time into bit masks, bit i for byte i.
constexpr size_t kBlock = 64;
constexpr size_t kHalf = kBlock / 2;

// The number of bits set. std::popcount would be a library call in the
// baseline build; GCC makes this the instruction where POPCNT is allowed.
size_t CountBits(uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

struct BlockClasses {
  uint64_t leads;   // 0x81..0xFE
  uint64_t trails;  // bytes that can be trails: 0x40..0xFE but 0x7F (every lead too)
  uint64_t high;    // 0x80..0xFF
};

#if defined(__SSE2__)
// Sixteen bytes at a time with SSE2 (every x86-64 processor).
BlockClasses ClassifySse2(const uint8_t* p) {
  // Signed bytes: leads are -127..-2, and trails 64..126 or -128..-2.
  const __m128i minusOne = _mm_set1_epi8(-1);
  const __m128i x80 = _mm_set1_epi8(-128);
  const __m128i below40 = _mm_set1_epi8(0x3F);
  const __m128i del = _mm_set1_epi8(0x7F);
  BlockClasses c{0, 0, 0};
  for (size_t k = 0; k < kBlock; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i upper = _mm_cmplt_epi8(v, minusOne);  // 0x80..0xFE
    const __m128i lead = _mm_andnot_si128(_mm_cmpeq_epi8(v, x80), upper);
    const __m128i trail =
        _mm_or_si128(upper, _mm_andnot_si128(_mm_cmpeq_epi8(v, del), _mm_cmpgt_epi8(v, below40)));
    c.leads |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(lead))) << k;
    c.trails |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(trail))) << k;
    c.high |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v))) << k;
  }
  return c;
}
#endif

// Eight bytes, the first in the low bits.
uint64_t Load8(const uint8_t* p) {
  uint64_t w = LoadNative8(p);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

constexpr uint64_t kEach(uint8_t b) { return 0x0101010101010101ull * b; }

// The high bit of each byte of x that is not zero, exactly (no borrow
// between bytes).
uint64_t NonZeroBytes(uint64_t x) { return (((x & kEach(0x7F)) + kEach(0x7F)) | x) & kEach(0x80); }

// The high bits of the eight bytes gathered into the low eight bits.
uint64_t HighBits(uint64_t x) { return ((x & kEach(0x80)) * 0x0002040810204081ull) >> 56; }

// Eight bytes at a time in a 64-bit word, on any processor.
BlockClasses ClassifyWords(const uint8_t* p) {
  BlockClasses c{0, 0, 0};
  for (size_t k = 0; k < kBlock; k += 8) {
    const uint64_t w = Load8(p + k);
    const uint64_t v = w ^ kEach(0x80);  // 0x01..0x7E for a lead
    const uint64_t leads = ~v & NonZeroBytes(v) & NonZeroBytes(v ^ kEach(0x7F));
    const uint64_t trails =
        NonZeroBytes(w & kEach(0xC0)) & NonZeroBytes(w ^ kEach(0x7F)) & NonZeroBytes(~w);
    c.leads |= HighBits(leads) << k;
    c.trails |= HighBits(trails) << k;
    c.high |= HighBits(w) << k;
  }
  return c;
}

// Of the block's bytes, those that follow a lead starting a character, given
// whether the block's first byte does (0 or 1). Every run of leads begins a
// character, so its leads alternate between starting a pair and ending one:
// subtracting the run from its own shift with every odd bit set carries
// through the runs that begin on an odd bit, and the final xor leaves each
// run alternating from its own beginning, with the byte after a run of odd
// length set. (The carry trick used for runs of backslashes in JSON.)
uint64_t FollowLeads(uint64_t leads, uint64_t carry) {
  constexpr uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
  const uint64_t starting = leads & ~carry;
  const uint64_t code = (((starting << 1) | kOdd) - starting) ^ kOdd;
  return code ^ (leads | carry);
}

// Writes the units of the count characters that start at the bits of starts,
// bit i for base[i], in half a block. Each character takes at most two bytes,
// so half a block holds at least kHalf / 2 starts: those go without a test,
// the rest two at a time. Once the starts run out, the half's last bit
// stands in, which reads the byte after the half; so up to two units more
// are written, which the caller writes again or leaves within its room.
[[gnu::always_inline]] inline void DecodeStarts(const uint8_t* base, uint32_t starts, size_t count,
                                                char16_t* out, const uint16_t* decode) {
  constexpr uint32_t kLastBit = uint32_t{1} << (kHalf - 1);
  auto unit = [&](int at) {
    starts &= starts - 1;
    return decode[PairAt(base + at)];
  };
  size_t k = 0;
  for (; k < kHalf / 2; ++k) out[k] = unit(__builtin_ctz(starts));
  do {
    for (size_t j = 0; j < 2; ++j) out[k + j] = unit(__builtin_ctz(starts | kLastBit));
    k += 2;
  } while (k < count);
}

// Where DecodePairs puts what it decodes: each character's unit.
class UnitWriter {
 public:
  UnitWriter(char16_t* out, const Tables& tables)
      : out_(out), decode_(tables.decode), four_(tables.four.get()) {}
  char16_t* Out() const { return out_; }
  bool ReadsFourBytes() const { return four_ != nullptr; }

  void Ascii(const uint8_t* p) {
    for (size_t k = 0; k < kBlock; ++k) out_[k] = p[k];
    out_ += kBlock;
  }
  // A block whose characters start at the bits of starts. The halves are two
  // independent chains of clearing bits, which the processor runs side by
  // side. The low half's extra units land where the high half writes next.
  // The high half's land below out + kBlock + 2: the output stays behind the
  // input, and four bytes follow the block.
  [[gnu::always_inline]] void Block(const uint8_t* p, uint64_t starts) {
    const auto low = static_cast<uint32_t>(starts);
    const auto high = static_cast<uint32_t>(starts >> 32);
    const size_t lowCount = CountBits(low);
    const size_t highCount = CountBits(high);
    DecodeStarts(p, low, lowCount, out_, decode_);
    DecodeStarts(p + kHalf, high, highCount, out_ + lowCount, decode_);
    out_ += lowCount + highCount;
  }
  // One character, by its pair index.
  void One(uint16_t pair) { *out_++ = decode_[pair]; }
  // One four-byte code: one unit, two beyond the BMP.
  void Four(const uint8_t* p) {
    const int32_t c = FourByteCodePoint(p, four_);
    if (c < 0x10000) {
      *out_++ = c < 0 ? kQuestion : static_cast<char16_t>(c);
      return;
    }
    *out_++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
    *out_++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }

 private:
  char16_t* out_;
  const uint16_t* decode_;
  const uint16_t* four_;
};

// ... or the bytes of each character's form: the low bytes of forms[unit],
// as many as its top byte says, stored four bytes at a time.
class FormWriter {
 public:
  FormWriter(uint8_t* out, const Tables& tables, const uint32_t* forms)
      : out_(out),
        decode_(tables.decode),
        four_(tables.four.get()),
        forms_(forms),
        asciiAsItIs_(true) {
    for (uint32_t u = 0; u < 0x80; ++u) asciiAsItIs_ = asciiAsItIs_ && forms[u] == (u | 1u << 24);
  }
  uint8_t* Out() const { return out_; }
  bool ReadsFourBytes() const { return four_ != nullptr; }

  // Stores all four bytes; the next form overwrites what is not this one's.
  static uint8_t* Put(uint8_t* out, uint32_t form) {
    uint32_t stored = form;
    if constexpr (std::endian::native == std::endian::big) stored = __builtin_bswap32(form);
    std::memcpy(out, &stored, 4);
    return out + (form >> 24);
  }

  void Ascii(const uint8_t* p) {
    if (asciiAsItIs_) {
      std::memcpy(out_, p, kBlock);
      out_ += kBlock;
    } else {
      Block(p, ~uint64_t{0});
    }
  }
  // The members are copied into locals: the output's bytes may alias them,
  // so every store would otherwise make the compiler load them again.
  [[gnu::always_inline]] void Block(const uint8_t* p, uint64_t starts) {
    uint8_t* out = out_;
    const uint16_t* const decode = decode_;
    const uint32_t* const forms = forms_;
    for (; starts != 0; starts &= starts - 1) {
      out = Put(out, forms[decode[PairAt(p + __builtin_ctzll(starts))]]);
    }
    out_ = out;
  }
  void One(uint16_t pair) { out_ = Put(out_, forms_[decode_[pair]]); }
  void Four(const uint8_t* p) {
    const int32_t c = FourByteCodePoint(p, four_);
    if (c < 0x10000) {
      out_ = Put(out_, forms_[c < 0 ? kQuestion : c]);
      return;
    }
    *out_++ = static_cast<uint8_t>(0xF0 | c >> 18);
    *out_++ = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    *out_++ = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    *out_++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  }

 private:
  uint8_t* out_;
  const uint16_t* decode_;
  const uint16_t* four_;
  const uint32_t* forms_;
  bool asciiAsItIs_;
};

// One character at a time while two bytes or more are left and the start is
// before stop, so that each step sees the byte after a possible lead;
// returns the position of what is left. Without last, a lead and a digit
// that the end cuts off from the rest of a four-byte code are left too. The
// plain decoder, and the reference the block decoders are tested against.
template <class Writer>
[[gnu::always_inline]] inline const uint8_t* DecodeOneByOne(const uint8_t* p,
                                                            const uint8_t* const stop,
                                                            const uint8_t* const end, bool last,
                                                            Writer& out) {
  while (p < stop && end - p >= 2) {
    const uint8_t first = p[0];
    if (IsLead(first) && CanBeTrail(p[1])) {
      out.One(static_cast<uint16_t>(p[1] << 8 | first));
      p += 2;
    } else if (IsLead(first) && IsDigit(p[1]) && out.ReadsFourBytes() && end - p < 4 && !last) {
      return p;
    } else if (IsLead(first) && IsDigit(p[1]) && out.ReadsFourBytes() && end - p >= 4 &&
               IsLead(p[2]) && IsDigit(p[3])) {
      out.Four(p);
      p += 4;
    } else {
      out.One(first);  // a single byte, or a lead giving "?" alone
      ++p;
    }
  }
  return p;
}

// ... or nothing but whether the last character read gives a "?" that is no
// "?" of the input (a single byte 0x3F reads as itself).
class UnreadableFinder {
 public:
  explicit UnreadableFinder(const Tables& tables)
      : decode_(tables.decode), four_(tables.four.get()) {}
  bool ReadsFourBytes() const { return four_ != nullptr; }
  bool Unreadable() const { return unreadable_; }

  void One(uint16_t pair) { unreadable_ = decode_[pair] == kQuestion && pair != kQuestion; }
  void Four(const uint8_t* p) { unreadable_ = FourByteCodePoint(p, four_) < 0; }

 private:
  const uint16_t* decode_;
  const uint16_t* four_;
  bool unreadable_ = false;
};

// The same, a 64-byte block at a time where it can. Inlined into each of its
// builds below.
using BlockClassifier = BlockClasses (*)(const uint8_t*);

template <BlockClassifier Classify, class Writer>
[[gnu::always_inline]] inline const uint8_t* DecodeBytes(const uint8_t* p, const uint8_t* const end,
                                                         bool last, Writer& out) {
  // Whole blocks, while a byte follows the block for its last lead. Instead
  // of a branch per byte (mispredicted wherever text and line ends mix), the
  // masks give every character start at once, and each start takes the
  // table's unit for itself and the byte after it.
  uint64_t carry = 0;  // the next block's first byte follows a starting lead
  while (static_cast<size_t>(end - p) >= kBlock + 4) {
    const BlockClasses c = Classify(p);
    if ((c.high | carry) == 0) {  // ASCII: markup, digits, Latin text
      out.Ascii(p);
      p += kBlock;
      continue;
    }
    const uint64_t follows = FollowLeads(c.leads, carry);
    const uint64_t starting = c.leads & ~follows;
    // A lead that starts a character before a byte that cannot be a trail may
    // begin a four-byte code (a rare thing in text, where it is otherwise a
    // fault): such a block goes one character at a time, and the last one
    // may reach into the next block, which then starts where it ends. The
    // block's last byte counts with the byte after the block, so a carried
    // lead is never such a lead.
    const uint64_t trailAfter = c.trails >> 1 | static_cast<uint64_t>(CanBeTrail(p[kBlock])) << 63;
    if (out.ReadsFourBytes() && (starting & ~trailAfter) != 0) {
      if (carry != 0 && CanBeTrail(p[0])) ++p;  // the last block's last pair took it
      carry = 0;
      p = DecodeOneByOne(p, p + kBlock, end, true, out);
      continue;
    }
    carry = starting >> 63;
    out.Block(p, ~(follows & c.trails));
    p += kBlock;
  }
  // The last block's last lead took this byte when it can be a trail.
  if (carry != 0 && CanBeTrail(p[0])) ++p;
  return DecodeOneByOne(p, end, end, last, out);
}

#if defined(__x86_64__) && !defined(__BMI__)
// BMI1 (x86-64 processors since 2013) makes finding and clearing the lowest
// bit one instruction each, about a fifth off the decoder's time, and POPCNT
// (as old) counts the starts; the baseline build serves older processors.
template <class Writer>
[[gnu::target("bmi,popcnt")]] const uint8_t* DecodeBytesBmi(const uint8_t* p,
                                                            const uint8_t* const end, bool last,
                                                            Writer& out) {
  return DecodeBytes<ClassifySse2>(p, end, last, out);
}
#endif

template <class Writer>
const uint8_t* DecodeWith(CodePageDecodeKernel kernel, const uint8_t* p, const uint8_t* const end,
                          bool last, Writer& out) {
  switch (kernel) {
    case CodePageDecodeKernel::Plain:
      return DecodeOneByOne(p, end, end, last, out);
    case CodePageDecodeKernel::BlocksSwar:
      return DecodeBytes<ClassifyWords>(p, end, last, out);
    case CodePageDecodeKernel::BlocksSse2:
#if defined(__SSE2__)
      return DecodeBytes<ClassifySse2>(p, end, last, out);
#else
      break;
#endif
    case CodePageDecodeKernel::BlocksSse2Bmi:
#if defined(__x86_64__) && !defined(__BMI__)
      return DecodeBytesBmi(p, end, last, out);
#elif defined(__x86_64__)
      return DecodeBytes<ClassifySse2>(p, end, last, out);  // the baseline build has BMI1 already
#else
      break;
#endif
  }
  throw std::invalid_argument("the kernel does not run here");
}

CodePageDecodeKernel FastestDecodeKernel() {
  static const CodePageDecodeKernel fastest = [] {
    for (const auto kernel :
         {CodePageDecodeKernel::BlocksSse2Bmi, CodePageDecodeKernel::BlocksSse2}) {
      if (KernelRuns(kernel)) return kernel;
    }
    return CodePageDecodeKernel::BlocksSwar;
  }();
  return fastest;
}

template <class Writer>
const uint8_t* DecodePairs(const uint8_t* p, const uint8_t* const end, bool last, Writer& out) {
  return DecodeWith(FastestDecodeKernel(), p, end, last, out);
}

}  // namespace

bool IsValidCodePage(int codePage) {
  const Sources* sources = SourcesOf(codePage);
  return sources != nullptr && HasResource(sources->table) &&
         ResourceBytes(sources->table).size() == kResourceSize &&
         (sources->oneWay == nullptr || HasResource(sources->oneWay)) &&
         (sources->fourByte == nullptr || HasResource(sources->fourByte));
}

size_t MaxBytesPerUnit(int codePage) { return codePage == kGb18030CodePage ? 4 : 2; }

bool KernelRuns(CodePageDecodeKernel kernel) {
  switch (kernel) {
    case CodePageDecodeKernel::Plain:
    case CodePageDecodeKernel::BlocksSwar:
      return true;
    case CodePageDecodeKernel::BlocksSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case CodePageDecodeKernel::BlocksSse2Bmi:
#if defined(__x86_64__)
      return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
#else
      return false;
#endif
  }
  return false;
}

size_t CodePageDecodeWith(CodePageDecodeKernel kernel, const uint8_t* bytes, size_t count,
                          char16_t* out, int codePage) {
  UnitWriter writer(out, TablesFor(codePage));
  const uint8_t* const end = bytes + count;
  // The last byte alone: the zero second byte is no trail.
  if (const uint8_t* p = DecodeWith(kernel, bytes, end, true, writer); p < end) writer.One(p[0]);
  return static_cast<size_t>(writer.Out() - out);
}

size_t CodePageDecode(const uint8_t* bytes, size_t count, char16_t* out, int codePage) {
  return CodePageDecodeWith(FastestDecodeKernel(), bytes, count, out, codePage);
}

size_t CodePageDecodePiece(const uint8_t* bytes, size_t count, char16_t* out, int codePage,
                           size_t& consumed) {
  UnitWriter writer(out, TablesFor(codePage));
  consumed = static_cast<size_t>(DecodePairs(bytes, bytes + count, false, writer) - bytes);
  return static_cast<size_t>(writer.Out() - out);
}

size_t CodePageDecodeForms(const uint8_t* bytes, size_t count, uint8_t* out, int codePage,
                           const uint32_t* forms, bool last, size_t& consumed) {
  FormWriter writer(out, TablesFor(codePage), forms);
  const uint8_t* const end = bytes + count;
  const uint8_t* p = DecodePairs(bytes, end, last, writer);
  if (last && p < end) writer.One(*p++);
  consumed = static_cast<size_t>(p - bytes);
  return static_cast<size_t>(writer.Out() - out);
}

namespace {

// Encodes the units, ASCII four at a time, any other character through
// encodeOne(p, end, out), which moves both past it.
template <class EncodeOne>
[[gnu::always_inline]] inline size_t EncodeUnits(const char16_t* units, size_t count, uint8_t* out,
                                                 EncodeOne encodeOne) {
  uint8_t* const start = out;
  const char16_t* p = units;
  const char16_t* const end = units + count;
  while (p < end) {
    if (*p < 0x80 && end - p >= 4 && AllAscii4(p)) {
      for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(p[k]);
      out += 4;
      p += 4;
      continue;
    }
    encodeOne(p, end, out);
  }
  return static_cast<size_t>(out - start);
}

// Both bytes are stored even for a single-byte code: the room for two bytes
// per unit covers it, and the next code overwrites the spare one.
uint8_t* PutCode(uint8_t* out, const Tables::Code& code) {
  out[0] = code.bytes[0];
  out[1] = code.bytes[1];
  return out + code.length;
}

}  // namespace

size_t CodePageEncode(const char16_t* units, size_t count, uint8_t* out, int codePage) {
  const Tables& tables = TablesFor(codePage);
  const Tables::Code* const encode = tables.encode;
  if (codePage != kGb18030CodePage) {
    return EncodeUnits(units, count, out,
                       [encode](const char16_t*& p, const char16_t*, uint8_t*& o) {
                         o = PutCode(o, encode[*p++]);
                       });
  }
  // GB18030: every unit has a code, and a surrogate pair is one four-byte code.
  return EncodeUnits(
      units, count, out, [encode](const char16_t*& p, const char16_t* end, uint8_t*& o) {
        const char16_t u = *p++;
        if (IsHighSurrogate(u) && p < end && IsLowSurrogate(*p)) {
          o = PutFourByteCode(o, kFirstSupplementary + ((u - 0xD800) << 10) + (*p++ - 0xDC00));
        } else if (encode[u].length == kFourLength) {
          o = PutFourByteCode(o, encode[u].bytes[0] | encode[u].bytes[1] << 8);
        } else {
          o = PutCode(o, encode[u]);
        }
      });
}

size_t CodePageFirstUnreadable(const uint8_t* bytes, size_t count, int codePage) {
  UnreadableFinder finder(TablesFor(codePage));
  const uint8_t* const end = bytes + count;
  const uint8_t* p = bytes;
  // The decoder's own steps, one character each, so that the two read alike.
  while (end - p >= 2) {
    const uint8_t* const next = DecodeOneByOne(p, p + 1, end, true, finder);
    if (finder.Unreadable()) return static_cast<size_t>(p - bytes);
    p = next;
  }
  if (p < end) {
    finder.One(p[0]);  // the last byte alone, as the decoder reads it
    if (finder.Unreadable()) return static_cast<size_t>(p - bytes);
  }
  return count;
}

size_t FourByteCodeAs(const uint8_t* p, uint8_t* out, int codePage) {
  const int32_t c = FourByteCodePoint(p, TablesFor(kGbkCodePage).four.get());
  if (c < 0x10000) {
    const char16_t unit = c < 0 ? kQuestion : static_cast<char16_t>(c);
    return CodePageEncode(&unit, 1, out, codePage);
  }
  const char16_t pair[2] = {static_cast<char16_t>(0xD7C0 + (c >> 10)),
                            static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
  return CodePageEncode(pair, 2, out, codePage);
}

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
  std::u16string text(bytes.size(), u'\0');
  text.resize(CodePageDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             text.data(), codePage));
  return text;
}

std::string Utf16ToCodePage(std::u16string_view text, int codePage) {
  std::string bytes(text.size() * MaxBytesPerUnit(codePage), '\0');
  bytes.resize(
      CodePageEncode(text.data(), text.size(), reinterpret_cast<uint8_t*>(bytes.data()), codePage));
  return bytes;
}

}  // namespace wenkit
