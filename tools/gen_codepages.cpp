// Generator of the code-page tables resources/CP936, resources/CP950,
// resources/CP950X, resources/GB18030 and resources/GB18030R.
//
// Input: ICU's converters "windows-936-2000", "windows-950-2000" and "gb18030"
// (libicu-dev), and the 18 mappings that GB18030-2022 changed from the 2005
// edition that ICU implements (kGb18030Of2022 below). Run it from the source
// root after changing ICU:
//
//   g++ -std=c++20 -O2 tools/gen_codepages.cpp -o /tmp/gen_codepages $(pkg-config --libs icu-uc)
//   /tmp/gen_codepages resources
//
// CP936, CP950 and GB18030 (binary, 65,024 bytes per file, every value a
// little-endian uint16):
//   - 256 values: the UTF-16 unit of each single byte 0x00..0xFF, or 0xFFFF for a
//     byte that is no character by itself (every lead byte 0x81..0xFE, and the
//     bytes excluded below);
//   - then, for each lead byte 0x81..0xFE in order, 256 values for the trail
//     bytes 0x00..0xFF: the unit of the pair, or 0xFFFF where undefined.
//
// A mapping is kept when ICU encodes a code point of its round-trip set to the
// bytes and decodes those bytes back to it. The single bytes that ICU maps
// outside the lead/trail scheme (0x80 and 0xFF of 950, 0xFF of 936) are left
// out, so a lead byte is always 0x81..0xFE and every other byte below 0x81 is
// ASCII or 0x80 of 936 (the euro sign). The generator fails when a round-trip
// code point lies outside the BMP or encodes to more than two bytes, since
// the format cannot hold either.
//
// CP950X: the pairs that code page 950 reads as a character but does not write
// (the duplicates such as A2CC for U+5341, whose character is written A451):
// for each, three little-endian uint16, the pair (lead * 256 + trail), the
// unit, and the pair that writes the unit. Taken from ICU's one-way mappings
// of windows-950-2000.
//
// GB18030: the one- and two-byte codes of GB18030 in the format above; its
// four-byte codes for the BMP are in GB18030R, ranges of consecutive codes for
// consecutive code points: for each range, two little-endian uint16, the
// linear number of its first code (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 +
// (b3 - 0x81) * 10 + (b4 - 0x30), and the code point of that code; a range
// ends where the next begins, the last at number 39419 (84 31 A4 39 for
// U+FFFF). Every BMP code point but the surrogates has exactly one code of one,
// two or four bytes. The supplementary planes need no table: U+10000 + n is
// the code of linear number n counted from 90 30 81 30; the generator checks
// that ICU agrees.
#include <unicode/ucnv.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kNone = 0xFFFF;
constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr size_t kValues = 256 + (kLeadLast - kLeadFirst + 1) * 256;

constexpr int kFourByteBmpCodes = 39420;         // 81 30 81 30 .. 84 31 A4 39
constexpr int32_t kFirstSupplementary = 189000;  // the linear number of 90 30 81 30

// GB18030-2022 gives these two-byte codes the characters that Unicode has
// since encoded, where the 2005 edition (ICU's) had private-use code points;
// each private-use code point takes the four-byte code its character had, so
// every code point keeps one code.
struct Changed2022 {
  uint16_t code;
  uint16_t character;
};
constexpr Changed2022 kGb18030Of2022[] = {
    {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12}, {0xA6DB, 0xFE11}, {0xA6DC, 0xFE13}, {0xA6DD, 0xFE14},
    {0xA6DE, 0xFE15}, {0xA6DF, 0xFE16}, {0xA6EC, 0xFE17}, {0xA6ED, 0xFE18}, {0xA6F3, 0xFE19},
    {0xFE59, 0x9FB4}, {0xFE61, 0x9FB5}, {0xFE66, 0x9FB6}, {0xFE67, 0x9FB7}, {0xFE6D, 0x9FB8},
    {0xFE7E, 0x9FB9}, {0xFE90, 0x9FBA}, {0xFEA0, 0x9FBB},
};

size_t PairSlot(int lead, int trail) { return 256 + (lead - kLeadFirst) * 256 + trail; }

bool WriteValues(const std::string& path, const std::vector<uint16_t>& values) {
  std::string out;
  out.reserve(values.size() * 2);
  for (uint16_t v : values) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A converter that stops at anything it cannot map, instead of substituting.
UConverter* OpenStrict(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name, &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "cannot open %s: %s\n", name, u_errorName(status));
    return nullptr;
  }
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return conv;
}

// The bytes of one code point; empty when the converter has none.
std::string EncodeOne(UConverter* conv, UChar32 c) {
  UChar units[2];
  int32_t length = 0;
  UBool error = false;
  U16_APPEND(units, length, 2, c, error);
  char bytes[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  const int32_t n = ucnv_fromUChars(conv, bytes, sizeof bytes, units, length, &status);
  return U_FAILURE(status) || error ? std::string() : std::string(bytes, static_cast<size_t>(n));
}

// The one code point that bytes decode to, or -1.
UChar32 DecodeOne(UConverter* conv, const std::string& bytes) {
  UChar units[4];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  const int32_t n =
      ucnv_toUChars(conv, units, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || n < 1 || n > 2) return -1;
  UChar32 c;
  int32_t at = 0;
  U16_NEXT(units, at, n, c);
  return at == n ? c : -1;
}

int32_t FourByteNumber(const std::string& b) {
  auto byte = [&](size_t i) { return static_cast<int32_t>(static_cast<unsigned char>(b[i])); };
  return (byte(0) - 0x81) * 12600 + (byte(1) - 0x30) * 1260 + (byte(2) - 0x81) * 10 +
         (byte(3) - 0x30);
}

bool IsFourByteCode(const std::string& b) {
  auto in = [&](size_t i, int low, int high) {
    const int v = static_cast<unsigned char>(b[i]);
    return v >= low && v <= high;
  };
  return b.size() == 4 && in(0, 0x81, 0xFE) && in(1, 0x30, 0x39) && in(2, 0x81, 0xFE) &&
         in(3, 0x30, 0x39);
}

// CP950X: the pairs ICU's converter reads as a character that it writes with
// other bytes.
bool GenerateOneWay(const char* icuName, const char* fileName, const std::string& dir) {
  UConverter* conv = OpenStrict(icuName);
  if (conv == nullptr) return false;
  std::vector<uint16_t> values;
  for (int lead = kLeadFirst; lead <= kLeadLast; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const UChar32 c = DecodeOne(conv, pair);
      if (c < 0 || c > 0xFFFF) continue;
      const std::string written = EncodeOne(conv, c);
      if (written == pair) continue;
      if (written.size() != 2) {
        std::fprintf(stderr, "%s: U+%04X of a one-way pair has no pair of its own\n", icuName,
                     static_cast<unsigned>(c));
        return false;
      }
      values.push_back(static_cast<uint16_t>(lead << 8 | trail));
      values.push_back(static_cast<uint16_t>(c));
      values.push_back(static_cast<uint16_t>(static_cast<unsigned char>(written[0]) << 8 |
                                             static_cast<unsigned char>(written[1])));
    }
  }
  ucnv_close(conv);
  if (!WriteValues(dir + "/" + fileName, values)) return false;
  std::printf("%s/%s: %zu one-way mappings from %s\n", dir.c_str(), fileName, values.size() / 3,
              icuName);
  return true;
}

bool GenerateGb18030(const std::string& dir) {
  UConverter* conv = OpenStrict("gb18030");
  if (conv == nullptr) return false;
  std::vector<uint16_t> table(kValues, kNone);
  std::vector<int32_t> four(kFourByteBmpCodes, -1);
  bool ok = true;
  auto fail = [&](const char* what, UChar32 c) {
    std::fprintf(stderr, "gb18030: U+%04X %s\n", static_cast<unsigned>(c), what);
    ok = false;
  };
  for (UChar32 c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string b = EncodeOne(conv, c);
    if (b.empty() || DecodeOne(conv, b) != c) {
      fail("has no round-trip code", c);
    } else if (b.size() == 1 && c < 0x80 && static_cast<unsigned char>(b[0]) == c) {
      table[c] = static_cast<uint16_t>(c);
    } else if (b.size() == 2 && static_cast<unsigned char>(b[0]) >= kLeadFirst &&
               static_cast<unsigned char>(b[0]) <= kLeadLast) {
      table[PairSlot(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]))] =
          static_cast<uint16_t>(c);
    } else if (IsFourByteCode(b) && FourByteNumber(b) < kFourByteBmpCodes) {
      four[FourByteNumber(b)] = c;
    } else {
      fail("encodes outside the tables' scheme", c);
    }
  }
  for (const Changed2022& change : kGb18030Of2022) {
    uint16_t& twoByte = table[PairSlot(change.code >> 8, change.code & 0xFF)];
    const auto fourByte = std::find(four.begin(), four.end(), change.character);
    if (twoByte < 0xE000 || twoByte > 0xF8FF || fourByte == four.end()) {
      fail("is not where the 2005 edition has it", change.character);
      continue;
    }
    *fourByte = twoByte;
    twoByte = change.character;
  }
  if (std::find(four.begin(), four.end(), -1) != four.end()) fail("(a four-byte gap)", 0);
  for (UChar32 c = 0x10000; c <= 0x10FFFF; ++c) {
    const std::string b = EncodeOne(conv, c);
    if (!IsFourByteCode(b) || FourByteNumber(b) != kFirstSupplementary + (c - 0x10000) ||
        DecodeOne(conv, b) != c) {
      fail("is not on the linear supplementary mapping", c);
      break;
    }
  }
  ucnv_close(conv);
  if (!ok) return false;
  std::vector<uint16_t> ranges;
  for (int32_t n = 0; n < kFourByteBmpCodes; ++n) {
    if (n > 0 && four[n] == four[n - 1] + 1) continue;
    ranges.push_back(static_cast<uint16_t>(n));
    ranges.push_back(static_cast<uint16_t>(four[n]));
  }
  if (!WriteValues(dir + "/GB18030", table) || !WriteValues(dir + "/GB18030R", ranges)) {
    return false;
  }
  std::printf(
      "%s/GB18030, GB18030R: %zu two-byte codes, %zu four-byte ranges from gb18030 "
      "with GB18030-2022's %zu changes\n",
      dir.c_str(),
      static_cast<size_t>(
          std::count_if(table.begin() + 256, table.end(), [](uint16_t v) { return v != kNone; })),
      ranges.size() / 2, std::size(kGb18030Of2022));
  return true;
}

struct CodePageSource {
  const char* icuName;
  const char* fileName;
  std::vector<int> excludedSingles;
};

bool Generate(const CodePageSource& source, const std::string& dir) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(source.icuName, &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "cannot open %s: %s\n", source.icuName, u_errorName(status));
    return false;
  }
  USet* set = uset_openEmpty();
  ucnv_getUnicodeSet(conv, set, UCNV_ROUNDTRIP_SET, &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "no round-trip set for %s: %s\n", source.icuName, u_errorName(status));
    return false;
  }

  std::vector<uint16_t> table(kValues, kNone);
  auto slot = [](const unsigned char* b, int32_t n) -> size_t {
    return n == 1 ? b[0] : 256 + (b[0] - kLeadFirst) * 256 + b[1];
  };
  int mapped = 0;
  bool ok = true;
  for (int32_t r = 0; r < uset_getItemCount(set); ++r) {
    UChar32 first, last;
    uset_getItem(set, r, &first, &last, nullptr, 0, &status);
    for (UChar32 c = first; c <= last; ++c) {
      if (c > 0xFFFF) {
        std::fprintf(stderr, "%s: round-trip code point U+%04X outside the BMP\n", source.icuName,
                     static_cast<unsigned>(c));
        ok = false;
        continue;
      }
      UChar unit = static_cast<UChar>(c);
      unsigned char bytes[8];
      status = U_ZERO_ERROR;
      ucnv_resetFromUnicode(conv);
      int32_t n =
          ucnv_fromUChars(conv, reinterpret_cast<char*>(bytes), sizeof bytes, &unit, 1, &status);
      if (U_FAILURE(status) || n < 1 || n > 2 ||
          (n == 2 && (bytes[0] < kLeadFirst || bytes[0] > kLeadLast)) ||
          (n == 1 && bytes[0] >= kLeadFirst && bytes[0] <= kLeadLast)) {
        std::fprintf(stderr, "%s: U+%04X encodes to %d bytes outside the table's scheme\n",
                     source.icuName, static_cast<unsigned>(c), n);
        ok = false;
        continue;
      }
      // Decode again: a round-trip mapping must come back to the same unit.
      UChar back[4];
      status = U_ZERO_ERROR;
      ucnv_resetToUnicode(conv);
      int32_t m = ucnv_toUChars(conv, back, 4, reinterpret_cast<char*>(bytes), n, &status);
      if (U_FAILURE(status) || m != 1 || back[0] != unit) {
        std::fprintf(stderr, "%s: U+%04X does not decode back\n", source.icuName,
                     static_cast<unsigned>(c));
        ok = false;
        continue;
      }
      table[slot(bytes, n)] = unit;
      ++mapped;
    }
  }
  for (int b : source.excludedSingles) {
    if (table[b] != kNone) --mapped;
    table[b] = kNone;
  }
  uset_close(set);
  ucnv_close(conv);
  if (!ok) return false;

  if (!WriteValues(dir + "/" + source.fileName, table)) return false;
  std::printf("%s/%s: %d mappings from %s\n", dir.c_str(), source.fileName, mapped, source.icuName);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_codepages OUTPUT_DIR\n");
    return 2;
  }
  const CodePageSource sources[] = {
      {"windows-936-2000", "CP936", {0xFF}},
      {"windows-950-2000", "CP950", {0x80, 0xFF}},
  };
  bool ok = true;
  for (const auto& source : sources) ok = Generate(source, argv[1]) && ok;
  ok = GenerateOneWay("windows-950-2000", "CP950X", argv[1]) && ok;
  ok = GenerateGb18030(argv[1]) && ok;
  return ok ? 0 : 1;
}
