#include "convert/LinePieces.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "encoding/EncodingTraits.h"
#include "encoding/UnicodeCodec.h"

namespace wenkit {
namespace {

// Small enough that the results waiting to be written stay a small part of
// the input, large enough that a thread works long on each.
constexpr size_t kMinPieceBytes = size_t{64} << 10;
constexpr size_t kMaxPieceBytes = size_t{256} << 10;

}  // namespace

bool CanBeginLinePiece(std::string_view bytes, CodeKind code, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const EncodingTraits& traits = TraitsOf(code);
  switch (traits.Family) {
    case CodeFamily::Utf16:
      return traits.BigEndian ? at % 2 == 1 && p[at - 1] == 0 : at % 2 == 0 && p[at + 1] == 0;
    case CodeFamily::Utf8:
      return Utf8SequenceEndsBefore(p, bytes.size(), at);
    case CodeFamily::CodePage: {
      // The decoders never take a line feed as a trail byte, but the table
      // and phrase passes take any byte after a lead: there the line feed is
      // a character of its own when the bytes of 0x81 or more just before it
      // pair up. A byte below 0x81 always ends a character.
      size_t high = 0;
      while (high < at && p[at - 1 - high] >= 0x81) ++high;
      return high % 2 == 0;
    }
  }
  throw std::logic_error("unknown code family");
}

namespace {

// The pieces' results, written in order by the calling thread while the
// pool's threads convert the pieces after them. Piece k's result goes to
// slot k % slots; each slot tells on an atomic of its own which piece it
// waits for and which it holds, so that a thread wakes only the one thread
// that waits for that change: the writer for the piece it writes next, a
// worker for the slot of the piece it has taken. No thread waits on a lock
// the others hold, and the slots' buffers are reused from piece to piece.
class PiecePool {
 public:
  PiecePool(std::string_view bytes, const std::vector<size_t>& starts, unsigned threads,
            const PieceConversion& convert)
      : bytes_(bytes), starts_(starts), convert_(convert), slots_(threads + 2) {
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].freeFor.store(Turn(i));
    workers_.reserve(threads);
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // A limit on threads: the ones that started do the work.
    }
  }

  // False when not one thread could be started.
  bool Started() const { return !workers_.empty(); }

  ~PiecePool() {
    // Workers waiting for a slot give up; those converting finish their piece.
    for (Slot& slot : slots_) {
      slot.freeFor.store(kStopped, std::memory_order_release);
      slot.freeFor.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
  }

  void WriteAll(ByteSink& out) {
    for (size_t k = 0; k < starts_.size(); ++k) {
      Slot& slot = slots_[k % slots_.size()];
      WaitUntil(slot.holds, Turn(k + 1));
      if (slot.failure) std::rethrow_exception(slot.failure);
      out.Append(slot.bytes.Bytes());
      slot.freeFor.store(Turn(k + slots_.size()), std::memory_order_release);
      slot.freeFor.notify_one();
    }
  }

 private:
  // Piece numbers as the slots' atomics hold them: compared for equality
  // only, so that they may wrap.
  using Turn = uint32_t;
  static constexpr Turn kStopped = ~Turn{0};

  struct Slot {
    std::atomic<Turn> freeFor{0};  // the piece that may take the slot next
    std::atomic<Turn> holds{0};    // one more than the piece whose result it holds
    StringSink bytes;
    std::exception_ptr failure;
  };

  // Waits until the atomic holds turn, or the pool stops; false when it stopped.
  static bool WaitUntil(const std::atomic<Turn>& value, Turn turn) {
    for (Turn now = value.load(std::memory_order_acquire); now != turn;
         now = value.load(std::memory_order_acquire)) {
      if (now == kStopped) return false;
      value.wait(now, std::memory_order_acquire);
    }
    return true;
  }

  std::string_view Piece(size_t k) const {
    const size_t end = k + 1 < starts_.size() ? starts_[k + 1] : bytes_.size();
    return bytes_.substr(starts_[k], end - starts_[k]);
  }

  void Work() {
    for (size_t k = next_.fetch_add(1); k < starts_.size(); k = next_.fetch_add(1)) {
      Slot& slot = slots_[k % slots_.size()];
      if (!WaitUntil(slot.freeFor, Turn(k))) return;
      slot.bytes.Bytes().clear();
      try {
        convert_(Piece(k), slot.bytes);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.holds.store(Turn(k + 1), std::memory_order_release);
      slot.holds.notify_one();
    }
  }

  const std::string_view bytes_;
  const std::vector<size_t>& starts_;
  const PieceConversion& convert_;
  std::vector<Slot> slots_;
  std::atomic<size_t> next_{0};       // the next piece a worker takes
  std::vector<std::thread> workers_;  // last: started once the rest is set up
};

}  // namespace

std::vector<size_t> LinePieceStarts(std::string_view bytes, CodeKind code, size_t pieceBytes) {
  std::vector<size_t> starts{0};
  size_t from = pieceBytes;
  while (from < bytes.size()) {
    const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    if (found == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
    const size_t start = code == UBE ? at - 1 : at;  // the unit's high byte comes first
    if (start > 0 && CanBeginLinePiece(bytes, code, at)) {
      starts.push_back(start);
      from = at + pieceBytes;
    } else {
      from = at + 1;
    }
  }
  return starts;
}

void ConvertLinePieces(std::string_view bytes, CodeKind code, unsigned threads,
                       const PieceConversion& convert, ByteSink& out) {
  if (bytes.size() < kThreadedMinBytes) {
    convert(bytes, out);
    return;
  }
  const size_t pieceBytes = std::clamp(bytes.size() / (16 * size_t{std::max(threads, 1u)}),
                                       kMinPieceBytes, kMaxPieceBytes);
  const std::vector<size_t> starts = LinePieceStarts(bytes, code, pieceBytes);
  if (threads > 1 && starts.size() > 1) {
    PiecePool pool(bytes, starts, std::min<size_t>(threads, starts.size()), convert);
    if (pool.Started()) {
      pool.WriteAll(out);
      return;
    }
  }
  // One thread still takes a piece at a time, which keeps what a pass holds
  // at once small.
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
    convert(bytes.substr(starts[k], end - starts[k]), out);
  }
}

}  // namespace wenkit
