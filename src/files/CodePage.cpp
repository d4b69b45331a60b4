#include "files/CodePage.h"

#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/Resources.h"

namespace wenkit {
namespace {

constexpr uint16_t kNone = 0xFFFF;  // "no character" in the resource
constexpr int kLeadFirst = 0x81;
constexpr int kLeadCount = 0xFE - kLeadFirst + 1;
constexpr size_t kResourceSize = (256 + kLeadCount * 256) * 2;
constexpr char16_t kQuestion = u'?';

// In-memory form of one code page, built once from its resource. Both
// directions take one table access per character.
struct Tables {
  // For each two bytes, indexed second * 256 + first so that a little-endian
  // load of a pair is its index, the unit they start with: the pair's unit
  // ("?" when undefined) when the first is a lead and the second can be a
  // trail; "?" for a lead before any other byte (the lead alone); otherwise
  // the first byte's own unit.
  uint16_t decode[65536];
  // For each unit: its bytes and their count; units the code page lacks give
  // the one byte "?".
  struct Code {
    uint8_t bytes[2];
    uint8_t length;
  } encode[65536];
};

bool IsLead(int b) { return b >= kLeadFirst && b < kLeadFirst + kLeadCount; }
bool CanBeTrail(int b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

uint16_t ValueAt(std::string_view data, size_t index) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[2 * index]) |
                               static_cast<uint8_t>(data[2 * index + 1]) << 8);
}

const char* ResourceName(int codePage) {
  return codePage == 936 ? "CP936" : codePage == 950 ? "CP950" : nullptr;
}

std::unique_ptr<Tables> BuildTables(const char* name) {
  std::string_view data = ResourceBytes(name);
  if (data.size() != kResourceSize) throw std::runtime_error(std::string("malformed ") + name);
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
  return t;
}

// Each code page's tables are built at its first use; a failed build (no
// resource) leaves the static unset, so the next caller raises the same error.
const Tables& TablesFor(int codePage) {
  switch (codePage) {
    case 936: {
      static const std::unique_ptr<Tables> tables = BuildTables(ResourceName(936));
      return *tables;
    }
    case 950: {
      static const std::unique_ptr<Tables> tables = BuildTables(ResourceName(950));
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

// True when the eight bytes (the first in the low bits) are four lead/trail
// pairs: leads 0x81..0xFE at the even places, bytes that can be trails at
// the odd ones. The common case of Chinese text, in either code page.
bool AllPairs(uint64_t w) {
  const uint64_t v = w ^ kEach(0x80);  // 0x01..0x7E for a lead
  const uint64_t leads = ~v & NonZeroBytes(v) & NonZeroBytes(v ^ kEach(0x7F));
  const uint64_t trails =
      NonZeroBytes(w & kEach(0xC0)) & NonZeroBytes(w ^ kEach(0x7F)) & NonZeroBytes(~w);
  constexpr uint64_t kEven = 0x0080008000800080ull;
  return ((leads & kEven) | (trails & ~kEven & kEach(0x80))) == kEach(0x80);
}

bool AllAscii4(const char16_t* p) { return (LoadNative8(p) & 0xFF80FF80FF80FF80ull) == 0; }

}  // namespace

bool IsValidCodePage(int codePage) {
  const char* name = ResourceName(codePage);
  return name != nullptr && HasResource(name) && ResourceBytes(name).size() == kResourceSize;
}

namespace {

// Decodes while two bytes or more are left, so that each step sees the byte
// after a possible lead; returns the position of what is left.
const uint8_t* DecodePairs(const uint8_t* p, const uint8_t* const end, char16_t*& outRef,
                           const uint16_t* const decode) {
  char16_t* out = outRef;
  // Branches rather than a length from the table: the next position is then
  // predicted instead of waiting for the table load.
  while (end - p >= 2) {
    if (end - p >= 8) {
      const uint64_t w = Load8(p);
      if (AllPairs(w)) {
        for (int k = 0; k < 4; ++k) out[k] = decode[(w >> 16 * k) & 0xFFFF];
        out += 4;
        p += 8;
        continue;
      }
      // Runs of ASCII (markup, digits, Latin text) also go eight bytes at a time.
      if ((w & kEach(0x80)) == 0) {
        for (int k = 0; k < 8; ++k) out[k] = p[k];
        out += 8;
        p += 8;
        continue;
      }
    }
    const uint8_t first = p[0];
    if (IsLead(first) && CanBeTrail(p[1])) {
      *out++ = decode[p[1] << 8 | first];
      p += 2;
    } else {
      *out++ = decode[first];  // a single byte, or a lead giving "?" alone
      ++p;
    }
  }
  outRef = out;
  return p;
}

}  // namespace

size_t CodePageDecode(const uint8_t* bytes, size_t count, char16_t* out, int codePage) {
  const uint16_t* const decode = TablesFor(codePage).decode;
  char16_t* const start = out;
  const uint8_t* const end = bytes + count;
  const uint8_t* p = DecodePairs(bytes, end, out, decode);
  // The last byte alone: the zero second byte is no trail.
  if (p < end) *out++ = decode[p[0]];
  return static_cast<size_t>(out - start);
}

size_t CodePageDecodePiece(const uint8_t* bytes, size_t count, char16_t* out, int codePage,
                           size_t& consumed) {
  char16_t* const start = out;
  consumed = static_cast<size_t>(
      DecodePairs(bytes, bytes + count, out, TablesFor(codePage).decode) - bytes);
  return static_cast<size_t>(out - start);
}

size_t CodePageEncode(const char16_t* units, size_t count, uint8_t* out, int codePage) {
  const Tables::Code* const encode = TablesFor(codePage).encode;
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
    // Both bytes are stored even for a single-byte code: the room for two
    // bytes per unit covers it, and the next code overwrites the spare one.
    const Tables::Code& code = encode[*p++];
    out[0] = code.bytes[0];
    out[1] = code.bytes[1];
    out += code.length;
  }
  return static_cast<size_t>(out - start);
}

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
  std::u16string text(bytes.size(), u'\0');
  text.resize(CodePageDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             text.data(), codePage));
  return text;
}

std::string Utf16ToCodePage(std::u16string_view text, int codePage) {
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(
      CodePageEncode(text.data(), text.size(), reinterpret_cast<uint8_t*>(bytes.data()), codePage));
  return bytes;
}

}  // namespace wenkit
