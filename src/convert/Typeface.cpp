#include "convert/Typeface.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/EncodingTraits.h"
#include "platform/MemoryAdvice.h"
#include "platform/MemoryStream.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseLookup.h"

namespace wenkit {
namespace {

// What a round trip gives for a character it could not carry: the code page's
// default character, or the white square of the tables' default entries.
constexpr char16_t kDefaultChar = u'?';
constexpr char16_t kWhiteSquare = u'\x25A1';

// The first round trip and the encoding for the phrase pass go through the text
// in pieces of kPieceUnits units: the code pages treat every unit by itself, so
// pieces give exactly the bytes of the whole, while staying in cache and
// sparing whole-text intermediates.

// What the round trip does with each unit, for one face and one kind of
// output: the unit it hands on to the second code page, or FaceMarker where
// the text's own unit is saved and put back after the phrase pass.
class GapRule {
 public:
  GapRule(Face face, CodeKind codeOut, const CodeTables& codes)
      : traditional_(face == Traditional),
        keepAll_(TraitsOf(codeOut).HoldsAllUnicode),
        codes_(codes) {}

  // back: what the first code page, the table and the second code page
  // made of unit.
  char16_t Carry(char16_t unit, char16_t back) const {
    const bool gap = back == kWhiteSquare || (back == kDefaultChar && unit != kDefaultChar);
    if (traditional_) {
      // A FaceMarker of the text itself is saved too, so that every marker
      // after the phrase pass has exactly one saved unit, in order. Unicode
      // output keeps a character whose table entry is only a stand-in.
      const bool keep =
          gap || unit == FaceMarker || (keepAll_ && back != unit && IsStandInUnit(unit));
      return keep ? FaceMarker : back;
    }
    // Code page 936 gets its chance at what Big5 or the table could not
    // carry; Unicode output keeps whatever it cannot hold.
    if (gap) return keepAll_ && !GbkHolds(unit) ? FaceMarker : unit;
    return keepAll_ && unit == FaceMarker ? FaceMarker : back;
  }

 private:
  bool IsStandInUnit(char16_t unit) const {
    uint8_t bytes[2];
    return CodePageEncode(&unit, 1, bytes, kGbkCodePage) == 2 &&
           codes_.IsStandIn(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
  }
  static bool GbkHolds(char16_t unit) {
    uint8_t bytes[2];
    return CodePageEncode(&unit, 1, bytes, kGbkCodePage) == 2 || bytes[0] != kDefaultChar ||
           unit == kDefaultChar;
  }

  bool traditional_;
  bool keepAll_;
  const CodeTables& codes_;
};

// Applies the rule to the round trip t of text, saving the units it keeps.
void HandleGaps(std::u16string& t, std::u16string_view text, const GapRule& rule,
                std::u16string& saved) {
  const size_t n = std::min(t.size(), text.size());
  for (size_t i = 0; i < n; ++i) {
    t[i] = rule.Carry(text[i], t[i]);
    if (t[i] == FaceMarker) saved.push_back(text[i]);
  }
}

void RestoreMarkers(std::u16string& text, const std::u16string& saved) {
  char16_t* p = text.data();
  char16_t* const end = p + text.size();
  for (char16_t unit : saved) {
    p = std::find(p, end, FaceMarker);
    if (p == end) return;
    *p++ = unit;
  }
}

// The Big5 counterpart of a character only GBK has: its table entry, or the
// Big5 white square for a default entry; "?" when GBK lacks it as well.
char16_t Big5Counterpart(char16_t unit, const CodeTables& codes) {
  std::string bytes = Utf16ToCodePage(std::u16string_view(&unit, 1), kGbkCodePage);
  TranslateDbcs(bytes.data(), bytes.size(), GbkToBig5, codes);
  const std::u16string back = CodePageToUtf16(bytes, kBig5CodePage);
  return back.empty() ? kDefaultChar : back[0];
}

// What the first round trip and the gap handling make of one unit, in the
// bytes of the second code page; the round trip of a whole text is that of
// its units one after the other, as long as each gives exactly one unit.
struct RoundTripCode {
  uint8_t Bytes[2];
  uint8_t Length;
  uint8_t Flags;
};
constexpr uint8_t kKnown = 1, kSaved = 2, kNotOneUnit = 4;

// The codes of one face and kind of output for the given tables, worked out
// as units turn up and kept in the tables' memo (a known code is never zero).
class RoundTripCodes {
 public:
  RoundTripCodes(Face face, CodeKind codeOut, const ConvertTables& tables)
      : rule_(face, codeOut, tables.Codes()),
        firstCodePage_(face == Traditional ? kGbkCodePage : kBig5CodePage),
        secondCodePage_(face == Traditional ? kBig5CodePage : kGbkCodePage),
        direction_(face == Traditional ? GbkToBig5 : Big5ToGbk),
        codeTables_(tables.Codes()),
        memo_(tables.TypefaceMemo(face, TraitsOf(codeOut).HoldsAllUnicode)) {}

  // Works out the code of every unit; false when one gives other than
  // exactly one unit.
  bool ComputeAll() const {
    bool allOneUnit = true;
    for (uint32_t u = 0; u < 65536; ++u) {
      allOneUnit &= !(For(static_cast<char16_t>(u)).Flags & kNotOneUnit);
    }
    return allOneUnit;
  }

  RoundTripCode For(char16_t unit) const {
    std::atomic<uint32_t>& entry = memo_[unit];
    uint32_t packed = entry.load(std::memory_order_relaxed);
    if (packed == 0) {
      packed = std::bit_cast<uint32_t>(Compute(unit));
      entry.store(packed, std::memory_order_relaxed);
    }
    return std::bit_cast<RoundTripCode>(packed);
  }

 private:
  RoundTripCode Compute(char16_t unit) const {
    uint8_t bytes[2];
    const size_t length = CodePageEncode(&unit, 1, bytes, firstCodePage_);
    TranslateDbcs(reinterpret_cast<char*>(bytes), length, direction_, codeTables_);
    char16_t back[2];
    RoundTripCode code{{0, 0}, 0, kKnown};
    if (CodePageDecode(bytes, length, back, secondCodePage_) != 1) {
      code.Flags |= kNotOneUnit;
      return code;
    }
    const char16_t t = rule_.Carry(unit, back[0]);
    if (t == FaceMarker) code.Flags |= kSaved;
    code.Length = static_cast<uint8_t>(CodePageEncode(&t, 1, code.Bytes, secondCodePage_));
    return code;
  }

  GapRule rule_;
  int firstCodePage_;
  int secondCodePage_;
  TableDirection direction_;
  const CodeTables& codeTables_;
  std::span<std::atomic<uint32_t>, UnitMemo::kSize> memo_;
};

}  // namespace

bool PrepareFacePieces(Face face, CodeKind codeOut, const ConvertTables& tables) {
  return RoundTripCodes(face, codeOut, tables).ComputeAll();
}

bool ConvertFacePieces(PieceDecoder& input, Face face, CodeKind codeOut,
                       const ConvertTables& tables, const std::function<void()>& releaseInput,
                       const std::function<void(std::span<char16_t>)>& sink) {
  const bool traditional = face == Traditional;
  const RoundTripCodes codes(face, codeOut, tables);

  // First round trip and gaps, straight into the second code page's bytes.
  std::string bytes;
  bytes.reserve(2 * input.MaxUnits());
  AdviseHugePages(bytes.data(), bytes.capacity());
  std::u16string saved;
  for (std::span<char16_t> piece = input.Next(); !piece.empty(); piece = input.Next()) {
    size_t size = bytes.size();
    bytes.resize(size + 2 * piece.size());
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (const char16_t unit : piece) {
      const RoundTripCode code = codes.For(unit);
      if (code.Flags & (kSaved | kNotOneUnit)) {
        if (code.Flags & kNotOneUnit) return false;
        saved.push_back(unit);
      }
      // Both bytes are stored; a one-byte code leaves the second to be overwritten.
      out[size] = code.Bytes[0];
      out[size + 1] = code.Bytes[1];
      size += code.Length;
    }
    bytes.resize(size);
  }
  releaseInput();

  // Second round trip: the phrase pass, then back to units with the markers
  // replaced by the saved units in order.
  const TableDirection direction = traditional ? GbkToBig5 : Big5ToGbk;
  MemoryStream work;
  work.Assign(std::move(bytes));
  FixPhrases(work, tables.PhrasesAfter(direction));
  PieceDecoder result(work.Bytes(), traditional ? BIG5 : GBK);
  size_t next = 0;
  for (std::span<char16_t> piece = result.Next(); !piece.empty(); piece = result.Next()) {
    for (char16_t* p = piece.data(); next < saved.size() && p != piece.data() + piece.size();) {
      p = std::find(p, piece.data() + piece.size(), FaceMarker);
      if (p != piece.data() + piece.size()) *p++ = saved[next++];
    }
    sink(piece);
  }
  return true;
}

void ConvertFace(std::u16string& text, Face face, CodeKind codeOut, const ConvertTables& tables) {
  const bool traditional = face == Traditional;
  const GapRule rule(face, codeOut, tables.Codes());
  const int firstCodePage = traditional ? kGbkCodePage : kBig5CodePage;
  const int secondCodePage = traditional ? kBig5CodePage : kGbkCodePage;
  const TableDirection direction = traditional ? GbkToBig5 : Big5ToGbk;

  // First round trip (first code page, table, second code page) and the gaps,
  // piece by piece; the pieces of t go straight on as bytes of the second code
  // page for the phrase pass. No unit takes more than two bytes.
  MemoryStream work;
  std::string& bytes = work.Bytes();
  bytes.reserve(2 * text.size());
  std::u16string saved;
  const std::u16string_view whole(text);
  for (size_t start = 0; start < whole.size(); start += kPieceUnits) {
    const std::u16string_view piece = whole.substr(start, kPieceUnits);
    std::string first = Utf16ToCodePage(piece, firstCodePage);
    TranslateDbcs(first.data(), first.size(), direction, tables.Codes());
    std::u16string t = CodePageToUtf16(first, secondCodePage);
    HandleGaps(t, piece, rule, saved);
    bytes += Utf16ToCodePage(t, secondCodePage);
  }
  // The original is no longer needed; free it before the phrase pass (an
  // assignment of an empty string could keep the buffer).
  std::u16string().swap(text);

  // Second round trip: the phrase pass may change lengths, so it and the
  // decoding take the whole text at once.
  FixPhrases(work, tables.PhrasesAfter(direction));
  text = CodePageToUtf16(work.Bytes(), secondCodePage);
  work.Take();

  if (!saved.empty()) RestoreMarkers(text, saved);
}

void ConvertFaceInUnicode(PieceDecoder& input, const UnicodeFace& face,
                          const std::function<void(std::span<char16_t>)>& sink) {
  std::u16string pending;  // the units a piece left for the next
  std::u16string out;
  for (;;) {
    const std::span<char16_t> piece = input.Next();
    const bool final = piece.empty();
    pending.append(piece.data(), piece.size());
    const size_t room = face.MaxOutput(pending.size());
    if (out.size() < room) out.resize(room);
    size_t consumed = 0;
    const size_t written = face.Convert(pending.data(), pending.size(), out.data(), final, consumed);
    if (written != 0) sink(std::span<char16_t>(out.data(), written));
    pending.erase(0, consumed);
    if (final) return;
  }
}

std::string EncodeBig5Default(const std::u16string& text, const CodeTables& codes) {
  std::string out;
  out.reserve(2 * text.size());
  // Counterparts found so far, by unit (0: not looked up yet; no counterpart
  // is U+0000, which Big5 has): a text lacking Big5 characters repeats them.
  std::vector<char16_t> counterparts;
  const std::u16string_view whole(text);
  for (size_t start = 0; start < whole.size(); start += kPieceUnits) {
    const std::u16string_view piece = whole.substr(start, kPieceUnits);
    std::string bytes = Utf16ToCodePage(piece, kBig5CodePage);
    std::u16string t = CodePageToUtf16(bytes, kBig5CodePage);
    bool replaced = false;
    const size_t n = std::min(t.size(), piece.size());
    for (size_t i = 0; i < n; ++i) {
      if (t[i] == kDefaultChar && piece[i] != kDefaultChar) {
        if (counterparts.empty()) counterparts.resize(0x10000);
        char16_t& known = counterparts[piece[i]];
        if (known == 0) known = Big5Counterpart(piece[i], codes);
        t[i] = known;
        replaced = true;
      }
    }
    // Without a replacement, encoding t again would give the same bytes.
    out += replaced ? Utf16ToCodePage(t, kBig5CodePage) : bytes;
  }
  return out;
}

}  // namespace wenkit
