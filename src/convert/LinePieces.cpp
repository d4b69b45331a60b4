#include "convert/LinePieces.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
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

// Whether a piece may begin with the line feed whose byte 0x0A is at at.
bool CanBeginPiece(std::string_view bytes, CodeKind code, size_t at) {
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

// The pieces' results, written in order by the calling thread while the
// pool's threads convert the pieces after them.
class PiecePool {
 public:
  PiecePool(std::string_view bytes, const std::vector<size_t>& starts, unsigned threads,
            const PieceConversion& convert)
      : bytes_(bytes), starts_(starts), convert_(convert), results_(threads + 2) {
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
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    slotFree_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  void WriteAll(ByteSink& out) {
    for (size_t k = 0; k < starts_.size(); ++k) {
      Result& result = results_[k % results_.size()];
      {
        std::unique_lock lock(mutex_);
        resultReady_.wait(lock, [&] { return result.ready || failure_; });
        if (failure_) std::rethrow_exception(failure_);
      }
      out.Append(result.bytes.Bytes());
      {
        std::lock_guard lock(mutex_);
        result.ready = false;
        ++written_;
      }
      slotFree_.notify_all();
    }
  }

 private:
  struct Result {
    StringSink bytes;
    bool ready = false;
  };

  std::string_view Piece(size_t k) const {
    const size_t end = k + 1 < starts_.size() ? starts_[k + 1] : bytes_.size();
    return bytes_.substr(starts_[k], end - starts_[k]);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      // Piece k's result takes the slot of piece k - slots, once written.
      slotFree_.wait(lock, [&] {
        return stop_ || taken_ == starts_.size() || taken_ < written_ + results_.size();
      });
      if (stop_ || taken_ == starts_.size()) return;
      const size_t k = taken_++;
      Result& result = results_[k % results_.size()];
      lock.unlock();
      std::exception_ptr failure;
      try {
        result.bytes.Bytes().clear();
        convert_(Piece(k), result.bytes);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      result.ready = true;
      if (failure && !failure_) failure_ = failure;
      resultReady_.notify_all();
    }
  }

  const std::string_view bytes_;
  const std::vector<size_t>& starts_;
  const PieceConversion& convert_;
  std::vector<Result> results_;
  std::mutex mutex_;
  std::condition_variable slotFree_, resultReady_;
  size_t taken_ = 0;
  size_t written_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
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
    if (start > 0 && CanBeginPiece(bytes, code, at)) {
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
