#include "convert/TextPieces.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "encoding/Utf16.h"
#include "encoding/constant.h"

namespace wenkit {
namespace {

size_t MarkSize(std::string_view bytes, const EncodingTraits& traits) {
  const std::string_view mark = traits.Mark;
  return !mark.empty() && bytes.substr(0, mark.size()) == mark ? mark.size() : 0;
}

// Each unit's UTF-8 bytes as Utf8Encode writes the unit on its own, low
// bytes first, the count in the top byte.
const uint32_t* Utf8Forms() {
  static const std::unique_ptr<uint32_t[]> forms = [] {
    auto table = std::make_unique<uint32_t[]>(65536);
    for (uint32_t u = 0; u < 65536; ++u) {
      const char16_t unit = static_cast<char16_t>(u);
      uint8_t bytes[3] = {};
      const size_t count = Utf8Encode(&unit, 2, bytes);
      table[u] = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(count) << 24;
    }
    return table;
  }();
  return forms.get();
}

}  // namespace

PieceDecoder::PieceDecoder(std::string_view bytes, CodeKind code)
    : bytes_(bytes),
      at_(MarkSize(bytes, TraitsOf(code))),
      traits_(TraitsOf(code)),
      buffer_(kPieceUnits, u'\0') {}

std::span<char16_t> PieceDecoder::Next() {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data()) + at_;
  const size_t left = bytes_.size() - at_;
  char16_t* out = buffer_.data();
  size_t units = 0;
  switch (traits_.Family) {
    case CodeFamily::Utf16: {
      units = std::min(left / 2, kPieceUnits);
      const int hi = traits_.BigEndian ? 0 : 1;
      for (size_t i = 0; i < units; ++i) {
        out[i] = static_cast<char16_t>(p[2 * i + hi] << 8 | p[2 * i + 1 - hi]);
      }
      at_ += 2 * units;
      // An odd last byte, half a unit, is one U+FFFD.
      if (units < kPieceUnits && bytes_.size() - at_ == 1) {
        out[units++] = u'\xFFFD';
        at_ += 1;
      }
      break;
    }
    case CodeFamily::Utf8: {
      // A piece never makes more units than it has bytes.
      size_t consumed = 0;
      units = Utf8DecodePiece(p, std::min(left, kPieceUnits), out, consumed);
      if (consumed == 0) {  // the last bytes: the end of the text is known now
        units = Utf8Decode(p, left, out) / 2;
        consumed = left;
      }
      at_ += consumed;
      break;
    }
    case CodeFamily::CodePage: {
      size_t consumed = 0;
      units = CodePageDecodePiece(p, std::min(left, kPieceUnits), out, traits_.CodePage, consumed);
      if (consumed == 0) {
        units = CodePageDecode(p, left, out, traits_.CodePage);
        consumed = left;
      }
      at_ += consumed;
      break;
    }
  }
  return {out, units};
}

size_t PieceDecoder::MaxUnits() const {
  // Every decoder makes at most one unit per byte, the UTF-16 ones one per
  // two and one for an odd last byte.
  const size_t left = bytes_.size() - at_;
  return traits_.Family == CodeFamily::Utf16 ? (left + 1) / 2 : left;
}

void PieceEncoder::Write(std::u16string_view units) {
  if (traits_.Family == CodeFamily::Utf16 || !traits_.HoldsAllUnicode) {
    Encode(units);
    return;
  }
  if (units.empty()) return;  // a held unit waits for the next unit
  if (holding_) {
    holding_ = false;
    const char16_t pair[2] = {held_, units[0]};
    const bool paired = IsLowSurrogate(units[0]);
    Encode(std::u16string_view(pair, paired ? 2 : 1));
    if (paired) units.remove_prefix(1);
  }
  if (!units.empty() && IsHighSurrogate(units.back())) {
    held_ = units.back();
    holding_ = true;
    units.remove_suffix(1);
  }
  Encode(units);
}

void PieceEncoder::Finish() {
  if (!holding_) return;
  holding_ = false;
  Encode(std::u16string_view(&held_, 1));
}

void PieceEncoder::Encode(std::u16string_view units) {
  if (traits_.Family == CodeFamily::Utf16) {
    // The units in memory order already are one of the two; the other swaps
    // each unit.
    const bool swap = traits_.BigEndian == (std::endian::native == std::endian::little);
    if (!swap) {
      out_.Append(std::string_view(reinterpret_cast<const char*>(units.data()), 2 * units.size()));
      return;
    }
    char16_t swapped[256];
    while (!units.empty()) {
      const size_t count = std::min(units.size(), std::size(swapped));
      for (size_t i = 0; i < count; ++i) {
        swapped[i] = static_cast<char16_t>(units[i] << 8 | units[i] >> 8);
      }
      out_.Append(std::string_view(reinterpret_cast<const char*>(swapped), 2 * count));
      units.remove_prefix(count);
    }
    return;
  }
  // Encoded in a buffer that stays in the cache, then handed on.
  const bool utf8 = traits_.Family == CodeFamily::Utf8;
  const size_t perUnit = utf8 ? 3 : MaxBytesPerUnit(traits_.CodePage);
  scratch_.resize(perUnit * kPieceUnits);
  auto* dest = reinterpret_cast<uint8_t*>(scratch_.data());
  while (!units.empty()) {
    size_t count = std::min(units.size(), kPieceUnits);
    // A pair is encoded whole: a piece never ends between its two units.
    if (count < units.size() && IsHighSurrogate(units[count - 1])) --count;
    const size_t written = utf8 ? Utf8Encode(units.data(), 2 * count, dest)
                                : CodePageEncode(units.data(), count, dest, traits_.CodePage);
    out_.Append(std::string_view(scratch_.data(), written));
    units.remove_prefix(count);
  }
}

void WriteCodePageAsUtf8(std::string_view bytes, CodeKind code, ByteSink& out) {
  const uint32_t* const forms = Utf8Forms();
  // Three bytes hold any unit's form, and the writer stores four at a time.
  // A small file needs no room for a whole piece.
  std::string scratch(3 * std::min(bytes.size(), kPieceUnits) + 1, '\0');
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    const size_t count = std::min(left, kPieceUnits);
    size_t consumed = 0;
    const size_t written =
        CodePageDecodeForms(p, count, reinterpret_cast<uint8_t*>(scratch.data()),
                            TraitsOf(code).CodePage, forms, count == left, consumed);
    out.Append(std::string_view(scratch.data(), written));
    p += consumed;
    left -= consumed;
  }
}

}  // namespace wenkit
