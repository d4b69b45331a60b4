#include "search/USearch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "encoding/Utf16.h"
#include "platform/Error.h"
#include "platform/Resources.h"

namespace wenkit {
namespace {

// ---- Case data ----

// Indexed by bits 8 to 15 of a BMP code point, then by bits 0 to 7.
std::array<TCaseArray, 256> CaseTable;
std::atomic<bool> CaseTableReady{false};
std::mutex CaseDataLock;
// Per thread, so a lookup on one thread never changes what another just got.
thread_local TUCS4Array SelfMapping(1);

// Little-endian 32-bit reads from the resource; a short resource is a read error.
class ResourceReader {
 public:
  explicit ResourceReader(std::string_view data) : data_(data) {}
  uint32_t Next() {
    if (data_.size() - offset_ < 4) throw ReadError();
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + offset_);
    offset_ += 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }

 private:
  std::string_view data_;
  size_t offset_ = 0;
};

// ---- UTF-16 characters ----

// The character at text[p], p < bound; a pair only when both halves lie before bound.
inline uint32_t ReadForward(const char16_t* text, size_t p, size_t bound, size_t& width) {
  const uint32_t unit = text[p];
  if (IsHighSurrogate(unit) && p + 1 < bound && IsLowSurrogate(text[p + 1])) {
    width = 2;
    return CombineSurrogates(unit, text[p + 1]);
  }
  width = 1;
  return unit;
}

// Positions the scan on the start of a pair when it landed on its low half.
inline size_t StartOfCharAt(const char16_t* text, size_t r, size_t end) {
  if (r < end && r > 0 && IsLowSurrogate(text[r]) && IsHighSurrogate(text[r - 1])) return r - 1;
  return r;
}

}  // namespace

const TUCS4Array& FindCaseForm(uint32_t code, CaseForm form) {
  if (!CaseTableReady.load(std::memory_order_acquire)) LoadCaseTable();
  if (code <= 0xFFFF) {
    const TCaseArray& block = CaseTable[code >> 8];
    if (!block.empty()) {
      const TUCS4Array& sequence = block[code & 0xFF][static_cast<size_t>(form)];
      if (!sequence.empty()) return sequence;
    }
  }
  SelfMapping[0] = code;
  return SelfMapping;
}

const TUCS4Array& UpperFormOf(uint32_t code) { return FindCaseForm(code, CaseForm::Upper); }
const TUCS4Array& LowerFormOf(uint32_t code) { return FindCaseForm(code, CaseForm::Lower); }
const TUCS4Array& TitleFormOf(uint32_t code) { return FindCaseForm(code, CaseForm::Title); }

void LoadCaseTable() {
  if (CaseTableReady.load(std::memory_order_acquire)) return;
  std::lock_guard lock(CaseDataLock);
  if (CaseTableReady.load(std::memory_order_relaxed)) return;
  // A failed load is not tried again: later lookups answer from what was read.
  struct MarkReady {
    ~MarkReady() { CaseTableReady.store(true, std::memory_order_release); }
  } markReady;

  ResourceReader reader(ResourceBytes("CASE"));
  const uint32_t count = reader.Next();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t code = reader.Next();
    TCaseArray& block = CaseTable[(code >> 8) & 0xFF];
    if (block.empty()) block.resize(256);
    TCase& cell = block[code & 0xFF];
    for (TUCS4Array& sequence : cell) {  // Fold, Lower, Title, Upper
      const uint32_t length = reader.Next();
      sequence.resize(length);
      for (uint32_t& value : sequence) value = reader.Next();
    }
  }
}

// ---- TUTBMSearch ----

void TUTBMSearch::AppendResult(size_t start, size_t end) {
  Results.push_back(start);
  Results.push_back(end);
}

void TUTBMSearch::ResultAt(size_t index, size_t& start, size_t& end) const {
  if (index >= ResultCount()) throw ListError(static_cast<long>(index));
  start = Results[2 * index];
  end = Results[2 * index + 1];
}

namespace {

using PatternChar = TUTBMSearch::PatternChar;

inline bool Matches(uint32_t c, const PatternChar& pc) {
  return c == pc.Lower || c == pc.Upper || c == pc.Title;
}

inline bool FormsMeet(const PatternChar& a, const PatternChar& b) {
  return Matches(a.Lower, b) || Matches(a.Upper, b) || Matches(a.Title, b);
}

// Case forms stay in the BMP, so a character outside it maps only to itself.
inline uint32_t WidthOf(const PatternChar& pc) { return pc.Lower > 0xFFFF ? 2 : 1; }

inline void LowerFastSkip(std::array<uint8_t, 256>& fastSkip, uint32_t form, uint32_t skip) {
  if (form > 0xFFFF) return;  // such forms match only pairs, which the fast path leaves alone
  uint8_t& slot = fastSkip[form & 0xFF];
  slot = static_cast<uint8_t>(std::min<uint32_t>(slot, skip));
}

}  // namespace

void TUTBMSearch::Reset() {
  DiscardPattern();
  ResetResults();
}

void TUTBMSearch::PreparePattern(std::u16string_view pattern, SearchFlags flags) {
  PreparePattern(pattern.data(), pattern.size(), flags);
}

void TUTBMSearch::PreparePattern(const char16_t* buffer, size_t length, SearchFlags flags) {
  CompilePattern(buffer, length, flags);
}

void TUTBMSearch::CompilePattern(const char16_t* pattern, size_t length, SearchFlags flags) {
  DiscardPattern();  // a pattern prepared over another replaces it
  if (pattern == nullptr || length == 0 || pattern[0] == 0) return;
  Flags = flags;
  PatternChars.assign(length, PatternChar{});
  SkipEntries.assign(length, SkipEntry{});
  PatternCapacity = static_cast<uint32_t>(length);

  PatternCharCount = 0;
  PatternUnits = 0;
  for (size_t p = 0; p < length;) {
    size_t width;
    const uint32_t c = ReadForward(pattern, p, length, width);
    PatternChar& pc = PatternChars[PatternCharCount++];
    if (Flags & CaseSensitive) {
      pc = {c, c, c};
    } else {
      // Each lookup may overwrite the previous self-mapping answer: copy at once.
      pc.Upper = UpperFormOf(c)[0];
      pc.Lower = LowerFormOf(c)[0];
      pc.Title = TitleFormOf(c)[0];
    }
    PatternUnits += static_cast<uint32_t>(width);
    p += width;
  }

  // Distances are measured to the start of the last character, where the scan
  // verifies; for a pattern inside the BMP that is its last unit. One entry per
  // distinct set of forms, each holding the distance from its rightmost
  // occurrence; characters that merely share an upper case (s and U+017F,
  // sigma and final sigma) keep entries of their own, so no text character
  // that one of them matches is skipped over.
  const PatternChar& last = PatternChars[PatternCharCount - 1];
  const uint32_t lastStart = PatternUnits - WidthOf(last);
  LastCharShift = WidthOf(last);
  FastSkip.fill(static_cast<uint8_t>(std::min<uint32_t>(PatternUnits, 255)));
  SkipEntryCount = 0;
  uint32_t s = 0;
  for (uint32_t j = 0; j < PatternCharCount; ++j) {
    const PatternChar& pc = PatternChars[j];
    SkipEntry* entry = nullptr;
    for (uint32_t i = 0; i < SkipEntryCount; ++i) {
      const PatternChar& known = *SkipEntries[i].Char;
      if (known.Lower == pc.Lower && known.Upper == pc.Upper && known.Title == pc.Title) {
        entry = &SkipEntries[i];
        break;
      }
    }
    if (entry == nullptr) {
      entry = &SkipEntries[SkipEntryCount++];
      entry->Char = &pc;
    }
    entry->Skip = lastStart - s;
    LowerFastSkip(FastSkip, pc.Lower, entry->Skip);
    LowerFastSkip(FastSkip, pc.Upper, entry->Skip);
    LowerFastSkip(FastSkip, pc.Title, entry->Skip);
    // After a failed verification the scan may move only as far as the
    // nearest earlier character that could match what matched the last one.
    if (j + 1 < PatternCharCount && FormsMeet(pc, last)) LastCharShift = lastStart - s;
    s += WidthOf(pc);
  }
}

void TUTBMSearch::DiscardPattern() {
  PatternChars.clear();
  PatternChars.shrink_to_fit();
  SkipEntries.clear();
  SkipEntries.shrink_to_fit();
  Flags = 0;
  PatternCharCount = 0;
  PatternCapacity = 0;
  PatternUnits = 0;
  SkipEntryCount = 0;
  LastCharShift = 0;
  FastSkip.fill(0);
}

// How far the scan may move from r; 0 when the character at r matches the
// pattern's last character (or r is at the end).
size_t TUTBMSearch::SkipFor(const char16_t* t, size_t r, size_t e) const {
  if (r >= e) return 0;
  size_t width;
  const uint32_t c = ReadForward(t, r, e, width);
  // A text character may match several entries (U+0053 matches both "s" and
  // U+017F); the nearest one decides.
  uint32_t best = UINT32_MAX;
  for (uint32_t i = 0; i < SkipEntryCount && best != 0; ++i) {
    if (Matches(c, *SkipEntries[i].Char)) best = std::min(best, SkipEntries[i].Skip);
  }
  // A pair that matches nothing is passed whole, or a one-unit pattern would
  // land on its low half and be moved back onto it for ever.
  if (best == UINT32_MAX) return PatternUnits + width - 1;
  return std::min<size_t>(e - r, best);
}

bool TUTBMSearch::VerifyAt(const char16_t* t, size_t r, size_t e, size_t& matchStart,
                           size_t& matchEnd) const {
  size_t width;
  uint32_t c = ReadForward(t, r, e, width);
  matchEnd = r + width;
  if (PatternCharCount == 1) {
    matchStart = r;
    return true;
  }
  size_t remaining = PatternUnits;
  size_t p = r;
  for (uint32_t i = PatternCharCount - 1;; --i) {
    if (!Matches(c, PatternChars[i]) || width > remaining) return false;
    remaining -= width;
    if (remaining == 0) break;
    if (i == 0 || p == 0) return false;
    --p;
    c = t[p];
    width = 1;
    if (IsLowSurrogate(c) && p > 0 && IsHighSurrogate(t[p - 1])) {
      --p;
      c = CombineSurrogates(t[p], c);
      width = 2;
    }
  }
  matchStart = p;
  return true;
}

bool TUTBMSearch::ScanText(const char16_t* t, size_t n, size_t& matchStart,
                           size_t& matchEnd) const {
  if (PatternCharCount == 0 || t == nullptr || n == 0 || n < PatternUnits) return false;
  const size_t e = n;
  const size_t wholeStep = std::min<uint32_t>(PatternUnits, 255);
  size_t r = StartOfCharAt(t, PatternUnits - 1, e);
  while (r < e) {
    for (;;) {
      // Never more than SkipFor would give, so no occurrence is stepped over.
      while (r < e && !IsSurrogate(t[r])) {
        const size_t fast = FastSkip[t[r] & 0xFF];
        // The usual step as a constant, so the next load does not wait on this one.
        if (fast == wholeStep) {
          r += wholeStep;
        } else if (fast == 0) {
          break;
        } else {
          r += fast;
        }
      }
      r = StartOfCharAt(t, r, e);
      const size_t d = SkipFor(t, r, e);
      if (d == 0) break;
      r = StartOfCharAt(t, r + d, e);
    }
    if (r < e && VerifyAt(t, r, e, matchStart, matchEnd)) return true;
    r = StartOfCharAt(t, r + LastCharShift, e);
  }
  return false;
}

bool TUTBMSearch::SearchFirst(std::u16string_view text, size_t& start, size_t& end) {
  return SearchFirst(text.data(), text.size(), start, end);
}

bool TUTBMSearch::SearchFirst(const char16_t* buffer, size_t length, size_t& start, size_t& end) {
  ResetResults();
  if (!ScanText(buffer, length, start, end)) return false;
  AppendResult(start, end);
  return true;
}

bool TUTBMSearch::SearchAll(std::u16string_view text) {
  return SearchAll(text.data(), text.size());
}

bool TUTBMSearch::SearchAll(const char16_t* buffer, size_t length) {
  ResetResults();
  size_t offset = 0;
  size_t matchStart;
  size_t matchEnd;
  while (ScanText(buffer + offset, length - offset, matchStart, matchEnd)) {
    AppendResult(offset + matchStart, offset + matchEnd);
    offset += matchEnd;
  }
  return ResultCount() > 0;
}

}  // namespace wenkit
