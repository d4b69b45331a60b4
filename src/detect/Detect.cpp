#include "detect/Detect.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <optional>

#include "encoding/Utf16.h"
#include "platform/Resources.h"
#include "tables/CodeTables.h"

namespace wenkit {
namespace {

constexpr size_t kUtf8SampleSize = 3006;
// Once this much of the sample has been read without a fault, it is UTF-8.
constexpr size_t kUtf8Enough = 3000;
constexpr int kMaxSamples = 5120;
constexpr size_t kFrequentCount = 144;
// How much of a file without a mark is looked at for UTF-16.
constexpr size_t kUtf16SampleSize = 4096;

// The frequent characters of one table as a set of codes: one bit test per
// sample instead of a search of the table.
using FrequentSet = std::bitset<0x10000>;

void LoadFrequentSet(std::string_view name, FrequentSet& set) {
  const std::string_view bytes = ResourceBytes(name);
  const size_t count = std::min(kFrequentCount, bytes.size() / 2);
  for (size_t k = 0; k < count; ++k) {
    set.set(static_cast<unsigned char>(bytes[2 * k]) << 8 |
            static_cast<unsigned char>(bytes[2 * k + 1]));
  }
}

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence that starts with a lead byte (0x80 or
// more) at p, 0 when there is none. Only the bytes before end are looked at.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const size_t available = static_cast<size_t>(end - p);
  const unsigned char lead = p[0];
  if ((lead & 0xE0) == 0xC0) {
    return available >= 2 && IsContinuation(p[1]) ? 2 : 0;
  }
  if ((lead & 0xF0) == 0xE0) {
    return available >= 3 && IsContinuation(p[1]) && IsContinuation(p[2]) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (available < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
      return 0;
    }
    const uint32_t value =
        (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    return value >= 0x10000 && value <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// A unit that text never holds: NUL, a control other than the white-space
// ones, or a noncharacter of the last two code points.
inline bool IsNonTextUnit(uint16_t unit) {
  if (unit < 0x20) return unit < 0x09 || unit > 0x0D;
  return (unit >= 0x7F && unit <= 0x9F) || unit >= 0xFFFE;
}

inline bool IsSpaceOrBreak(uint16_t unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

// True when the sample, read in the given byte order, is text: a space or a
// line break somewhere, no unit that text never holds, and no surrogate out
// of its pair (a high one at the end is let be when the file goes on past the
// sample). Read in the wrong order, Chinese text gives no space or line break.
bool ReadsAsText(const unsigned char* p, size_t units, bool bigEndian, bool fileGoesOn) {
  bool pendingHigh = false;
  bool spaced = false;
  for (size_t k = 0; k < units; ++k) {
    const unsigned char first = p[2 * k], second = p[2 * k + 1];
    const uint16_t unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    if (IsNonTextUnit(unit) || IsLowSurrogate(unit) != pendingHigh) return false;
    pendingHigh = IsHighSurrogate(unit);
    spaced = spaced || IsSpaceOrBreak(unit);
  }
  return spaced && (!pendingHigh || fileGoesOn);
}

// The UTF-16 test on the sample at the start of bytes, for a text of the
// given size, which is even.
CodeKind Utf16ByNuls(std::string_view bytes, size_t textSize) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = std::min(bytes.size(), kUtf16SampleSize) / 2;
  size_t evenNuls = 0, oddNuls = 0;
  for (size_t k = 0; k < units; ++k) {
    evenNuls += p[2 * k] == 0;
    oddNuls += p[2 * k + 1] == 0;
  }
  const bool fileGoesOn = textSize > 2 * units;
  if (oddNuls > evenNuls && ReadsAsText(p, units, false, fileGoesOn)) return ULE;
  if (evenNuls > oddNuls && ReadsAsText(p, units, true, fileGoesOn)) return UBE;
  return CodeNone;
}

// The statistics; allSamples tells whether they took all the samples they
// take, so that no byte after them could change the answer.
CodeKind GbkOrBig5(std::string_view bytes, bool& allSamples) {
  FrequentSet big5Frequent, gbkFrequent;
  LoadFrequentSet("TESTTBL1", big5Frequent);
  LoadFrequentSet("TESTTBL2", gbkFrequent);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  int big5Matches = 0;
  int gbkMatches = 0;
  int outsideGb2312 = 0;
  int samples = 0;
  size_t i = 0;
  while (i + 1 < size) {
    if (p[i] < 0x81) {
      ++i;  // a single-byte character; the next pair starts right after it
      continue;
    }
    const auto code = static_cast<uint16_t>(p[i] << 8 | p[i + 1]);
    i += 2;
    if (big5Frequent.test(code)) ++big5Matches;
    if (gbkFrequent.test(code)) ++gbkMatches;
    if (!IsGbCode(code, 0)) ++outsideGb2312;
    if (++samples > kMaxSamples) break;
  }
  allSamples = samples > kMaxSamples;
  if (samples == 0) return CodeNone;
  if (gbkMatches > big5Matches) return GBK;
  if (big5Matches > gbkMatches) return BIG5;
  // A tie: Big5 text uses trail bytes below 0xA1 that GB2312 never does.
  return 100 * outsideGb2312 > 4 * samples ? BIG5 : GBK;
}

}  // namespace

// Detection only reads, so it works on the caller's bytes instead of a copy.
CodeKind DetectEncoding(std::string_view bytes) { return DetectEncodingHow(bytes).Code; }

Detection DetectEncodingHow(std::string_view bytes) {
  const CodeKind mark = DetectByteOrderMark(bytes);
  if (mark != CodeNone) return {mark, DetectedBy::Mark};
  if (LooksLikeUtf8(bytes)) return {UTF8, DetectedBy::Utf8};
  const CodeKind utf16 = DetectUtf16WithoutMark(bytes);
  if (utf16 != CodeNone) return {utf16, DetectedBy::Utf16WithoutMark};
  const CodeKind statistics = DetectGbkOrBig5(bytes);
  if (statistics != CodeNone) return {statistics, DetectedBy::Statistics};
  return {CodeNone, DetectedBy::Nothing};
}

CodeKind DetectByteOrderMark(std::string_view bytes) {
  if (bytes.size() < 2) return CodeNone;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return ULE;
  if (b0 == 0xFE && b1 == 0xFF) return UBE;
  if (b0 == 0xEF && b1 == 0xBB && bytes.size() >= 3 &&
      static_cast<unsigned char>(bytes[2]) == 0xBF) {
    return UTF8;
  }
  return CodeNone;
}

// A sequence that starts inside the sample but runs past it is judged by the
// bytes that follow it in the buffer; one cut short by the buffer's end is a fault.
bool LooksLikeUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  const size_t sampleSize = std::min(bytes.size(), kUtf8SampleSize);
  bool verdict = false;
  size_t position = 0;
  while (position < sampleSize) {
    if (p[position] < 0x80) {
      ++position;
      continue;
    }
    const size_t length = SequenceLength(p + position, end);
    if (length == 0) return false;
    verdict = true;
    position += length;
    if (position > kUtf8Enough) return true;
  }
  return verdict;
}

// GBK, Big5 and UTF-8 text hold no NUL byte, while UTF-16 text holds one in
// the high byte of every ASCII character: at odd positions little endian,
// at even ones big endian. NULs mostly on one side, and the sample reading
// as text in that byte order, make it UTF-16. A file of an odd size is not.
CodeKind DetectUtf16WithoutMark(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return CodeNone;
  return Utf16ByNuls(bytes, bytes.size());
}

CodeKind DetectGbkOrBig5(std::string_view bytes) {
  bool allSamples;
  return GbkOrBig5(bytes, allSamples);
}

std::optional<CodeKind> DetectEncodingOfStart(std::string_view start) {
  const CodeKind mark = DetectByteOrderMark(start);
  if (mark != CodeNone) return mark;
  // The UTF-8 test reads a few bytes past its sample, the UTF-16 test wants
  // to know that the text goes on past its own.
  if (start.size() < std::max(kUtf8SampleSize + 3, kUtf16SampleSize + 1)) return std::nullopt;
  if (LooksLikeUtf8(start)) return UTF8;
  // Only the text's whole size tells UTF-16 from the rest: an odd one is not.
  if (Utf16ByNuls(start, SIZE_MAX) != CodeNone) return std::nullopt;
  bool allSamples;
  const CodeKind statistics = GbkOrBig5(start, allSamples);
  if (!allSamples) return std::nullopt;
  return statistics;
}

}  // namespace wenkit
