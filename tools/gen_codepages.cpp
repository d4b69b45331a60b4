// Generator of the code-page tables resources/CP936 and resources/CP950.
//
// Input: ICU's converters "windows-936-2000" and "windows-950-2000" (libicu-dev),
// round-trip mappings only. Run it from the source root after changing ICU:
//
//   g++ -std=c++20 -O2 tools/gen_codepages.cpp -o /tmp/gen_codepages $(pkg-config --libs icu-uc)
//   /tmp/gen_codepages resources
//
// Output format (binary, 65,024 bytes per file, every value a little-endian uint16):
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
#include <unicode/ucnv.h>
#include <unicode/uset.h>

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

  std::string out;
  out.reserve(kValues * 2);
  for (uint16_t v : table) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  std::string path = dir + "/" + source.fileName;
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %d mappings from %s\n", path.c_str(), mapped, source.icuName);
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
  return ok ? 0 : 1;
}
