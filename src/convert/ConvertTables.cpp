/*
 * Makes each typeface memo at its first use, without a lock, and gathers the loaded tables into
 * one value that conversions share.
 */
#include "convert/ConvertTables.h"

namespace wenkit {

std::span<std::atomic<uint32_t>, UnitMemo::kSize> UnitMemo::Entries() const {
  std::atomic<uint32_t>* table = table_.load(std::memory_order_acquire);
  // The trailing () zeroes the entries, which marks them as not worked out yet.
  if (table == nullptr) {
    // Two threads may both make one; the first to store it wins.
    auto* fresh = new std::atomic<uint32_t>[kSize]();
    // On failure the exchange puts the winner's pointer in table, so the loser frees its own copy
    // and both threads return the same entries.
    if (table_.compare_exchange_strong(table, fresh, std::memory_order_acq_rel)) {
      table = fresh;
    } else {
      delete[] fresh;
    }
  }
  return std::span<std::atomic<uint32_t>, kSize>(table, kSize);
}

ConvertTables::ConvertTables(const CodeTables& codes, PhraseLists big5, PhraseLists gbk,
                             std::shared_ptr<const UnicodeFace> traditional,
                             std::shared_ptr<const UnicodeFace> simplified)
    : codes_(codes),
      big5_(PhraseSet::Big5, std::move(big5)),
      gbk_(PhraseSet::Gbk, std::move(gbk)),
      traditional_(std::move(traditional)),
      simplified_(std::move(simplified)) {}

}  // namespace wenkit
