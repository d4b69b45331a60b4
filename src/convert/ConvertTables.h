#pragma once
// The tables a conversion reads: the code tables and both phrase sets, loaded
// once by the caller and handed to every conversion.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "encoding/constant.h"
#include "tables/CodeTables.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseTables.h"
#include "tables/UnicodeFace.h"

namespace wenkit {

// One 32-bit entry per UTF-16 unit, zero until worked out, made at its first
// use. Entries are stored whole, so several threads may fill one memo.
class UnitMemo {
 public:
  static constexpr size_t kSize = 0x10000;
  UnitMemo() = default;
  UnitMemo(UnitMemo&& other) noexcept : table_(other.table_.exchange(nullptr)) {}
  UnitMemo& operator=(UnitMemo&&) = delete;
  ~UnitMemo() { delete[] table_.load(); }

  std::span<std::atomic<uint32_t>, kSize> Entries() const;

 private:
  mutable std::atomic<std::atomic<uint32_t>*> table_{nullptr};
};

class ConvertTables {
 public:
  // A set that was not loaded is given empty: its pass then changes nothing.
  // The Unicode typefaces, for output that holds every character; without
  // the face's, such output takes the code pages' way too.
  ConvertTables(const CodeTables& codes, PhraseLists big5, PhraseLists gbk,
                std::shared_ptr<const UnicodeFace> traditional = nullptr,
                std::shared_ptr<const UnicodeFace> simplified = nullptr);

  const CodeTables& Codes() const { return codes_; }
  // The set the phrase pass uses after the table conversion of direction.
  const PhrasePass& PhrasesAfter(TableDirection direction) const {
    return direction == GbkToBig5 ? big5_ : gbk_;
  }
  // What the typeface step of face (Traditional or Simplified) works out for
  // each unit, for Unicode or for code-page output. An entry depends on the
  // tables alone, so conversions on several threads may share one value of
  // the tables; nothing else changes after loading.
  std::span<std::atomic<uint32_t>, UnitMemo::kSize> TypefaceMemo(Face face,
                                                                 bool unicodeOutput) const {
    return typefaceMemos_[face == Traditional ? 0 : 1][unicodeOutput ? 1 : 0].Entries();
  }
  // The Unicode typeface of face, or nullptr when none was loaded for it.
  const UnicodeFace* UnicodeFaceOf(Face face) const {
    return face == Traditional ? traditional_.get()
           : face == Simplified ? simplified_.get()
                                : nullptr;
  }

 private:
  CodeTables codes_;
  PhrasePass big5_;
  PhrasePass gbk_;
  UnitMemo typefaceMemos_[2][2];
  std::shared_ptr<const UnicodeFace> traditional_;
  std::shared_ptr<const UnicodeFace> simplified_;
};

}  // namespace wenkit
