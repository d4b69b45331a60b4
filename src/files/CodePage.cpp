#include "files/CodePage.h"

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

// Markers of the in-memory tables; no defined character is U+FFFF.
constexpr uint16_t kLead = 0xFFFF;
constexpr uint16_t kBadTrail = 0xFFFF;

// In-memory form of one code page, built once from its resource.
struct Tables {
  // Unit of each single byte; kLead for a lead byte.
  uint16_t single[256];
  // Unit of each lead/trail pair, "?" for an undefined pair; kBadTrail when the
  // second byte cannot be a trail, so the lead alone becomes "?".
  uint16_t pair[kLeadCount * 256];
  // Code of each unit: below 0x100 a single byte, otherwise lead * 256 + trail.
  // Units the code page lacks hold "?".
  uint16_t encode[65536];
};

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
  for (uint16_t& e : t->encode) e = kQuestion;
  for (int b = 0; b < 256; ++b) {
    uint16_t u = ValueAt(data, b);
    bool isLead = b >= kLeadFirst && b < kLeadFirst + kLeadCount;
    if (isLead) {
      t->single[b] = kLead;
    } else if (u == kNone) {
      t->single[b] = kQuestion;
    } else {
      t->single[b] = u;
      t->encode[u] = static_cast<uint16_t>(b);
    }
  }
  for (int lead = 0; lead < kLeadCount; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      size_t i = static_cast<size_t>(lead) * 256 + trail;
      uint16_t u = ValueAt(data, 256 + i);
      if (u == kNone) {
        t->pair[i] = CanBeTrail(trail) ? kQuestion : kBadTrail;
      } else {
        t->pair[i] = u;
        t->encode[u] = static_cast<uint16_t>((kLeadFirst + lead) << 8 | trail);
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

// True when all eight bytes at p are ASCII.
bool AllAscii8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

bool AllAscii4(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0xFF80FF80FF80FF80ull) == 0;
}

}  // namespace

bool IsValidCodePage(int codePage) {
  const char* name = ResourceName(codePage);
  return name != nullptr && HasResource(name) && ResourceBytes(name).size() == kResourceSize;
}

size_t CodePageDecode(const uint8_t* bytes, size_t count, char16_t* out, int codePage) {
  const Tables& t = TablesFor(codePage);
  char16_t* const start = out;
  size_t i = 0;
  while (i < count) {
    // Runs of ASCII (markup, digits, Latin text) skip the tables.
    while (i + 8 <= count && AllAscii8(bytes + i)) {
      for (int k = 0; k < 8; ++k) out[k] = bytes[i + k];
      out += 8;
      i += 8;
    }
    if (i == count) break;
    uint8_t b = bytes[i];
    uint16_t u = t.single[b];
    if (u != kLead) {
      *out++ = u;
      ++i;
    } else if (i + 1 == count) {
      *out++ = kQuestion;  // a lead cut off by the end
      ++i;
    } else {
      u = t.pair[(b - kLeadFirst) << 8 | bytes[i + 1]];
      if (u == kBadTrail) {
        *out++ = kQuestion;
        ++i;  // the second byte is read afresh
      } else {
        *out++ = u;
        i += 2;
      }
    }
  }
  return static_cast<size_t>(out - start);
}

size_t CodePageEncode(const char16_t* units, size_t count, uint8_t* out, int codePage) {
  const Tables& t = TablesFor(codePage);
  uint8_t* const start = out;
  size_t i = 0;
  while (i < count) {
    while (i + 4 <= count && AllAscii4(units + i)) {
      for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(units[i + k]);
      out += 4;
      i += 4;
    }
    if (i == count) break;
    uint16_t code = t.encode[units[i++]];
    if (code < 0x100) {
      *out++ = static_cast<uint8_t>(code);
    } else {
      out[0] = static_cast<uint8_t>(code >> 8);
      out[1] = static_cast<uint8_t>(code);
      out += 2;
    }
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
