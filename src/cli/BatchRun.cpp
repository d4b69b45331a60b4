#include "cli/BatchRun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "convert/LinePieces.h"
#include "files/FindFile.h"
#include "files/PathNames.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/ReplacingFile.h"
#include "platform/TemporaryFiles.h"

namespace wenkit {
namespace {

// How many files may wait, made ready, for their turn, per thread: enough
// that a thread seldom waits for a slot. Each holds a finished temporary file
// (a descriptor, its bytes in the page cache), not the text.
constexpr size_t kFilesAheadPerThread = 4;
// At most this many at once, so that the temporary files that already have
// a name stay within what a signal handler keeps track of.
constexpr size_t kMostFilesAhead = 32;
// Descriptors a file made ahead holds while it waits (its finished file and
// the file it replaces) and once put in place, until let go of: at most three.
constexpr uint64_t kDescriptorsPerFileAhead = 3;
// Descriptors left to everything else, so that the turns always find theirs:
// the standard streams, a turn's input, output, replaced file and backup,
// the settings and the program folder's lock, files being let go of.
constexpr uint64_t kDescriptorsKept = 32;
// The disk space the files made ahead may take at once: at most this much,
// and at most a quarter of what is free where the outputs go.
constexpr uint64_t kMostBytesAhead = uint64_t{32} << 20;

// What a file made ahead is taken to hold on disk until its turn: twice its
// input's bytes (UTF-16 from ASCII doubles them) and a block. A file large
// enough to convert on every thread by itself is never made ahead.
uint64_t DiskNeedOf(const std::optional<FileState>& listed) {
  if (listed && static_cast<uint64_t>(listed->Size) >= kThreadedMinBytes) return 0;
  return (listed ? 2 * static_cast<uint64_t>(listed->Size) : 0) + 4096;
}

// The files of a batch made ready ahead of their turns by a pool of
// threads, handed out in list order. The pool is as large as the threads
// asked for, and the descriptors the process may open, allow; what its files
// hold on disk stays within a budget. Whatever it holds, it gives back when
// a turn cannot do without.
class FilesAhead final : public RoomAhead {
 public:
  FilesAhead(const FileRun& run, const BatchFiles& list, unsigned threads)
      : settings_(run.Settings),
        tables_(run.Tables),
        folders_(run.Folders),
        files_(list.Paths),
        listed_(list.States) {
    const uint64_t limit = OpenFileLimit();
    const uint64_t room = limit > kDescriptorsKept ? limit - kDescriptorsKept : 0;
    // Each thread reads one input at a time and has a slot at least.
    threads =
        static_cast<unsigned>(std::min<uint64_t>(threads, room / (1 + kDescriptorsPerFileAhead)));
    if (threads == 0) return;
    slots_.resize(std::min<uint64_t>({kFilesAheadPerThread * threads, kMostFilesAhead,
                                      (room - threads) / kDescriptorsPerFileAhead}));
    slotBytes_.assign(slots_.size(), 0);
    const std::optional<uint64_t> free =
        FreeSpace(ParentDir(OutputPathFor(settings_, files_.front())));
    bytesBudget_ = std::min(kMostBytesAhead, free ? *free / 4 : kMostBytesAhead);
    workers_.reserve(threads);
    // A signal that ends the run is taken by the thread of the turns.
    const TerminationSignalsBlocked blocked;
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // A limit on threads: the ones that started do the work.
    }
  }

  ~FilesAhead() override { StopWorkers(); }

  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // False when not one thread could be started.
  bool Started() const { return !workers_.empty(); }

  // The file at this place of the list once it is ready; the places are
  // taken in order. Nothing is made ahead once the room is given back.
  FileAhead Take(size_t index) {
    if (givenBack_) return FileAhead{};
    std::unique_lock lock(mutex_);
    const size_t at = index % slots_.size();
    std::optional<FileAhead>& slot = slots_[at];
    waitingFor_ = index;
    ready_.wait(lock, [&] { return slot.has_value(); });
    FileAhead ahead = std::move(*slot);
    slot.reset();
    taken_ = index + 1;
    heldBytes_ -= std::exchange(slotBytes_[at], 0);
    // Waiting threads are woken once half the slots, or half the disk space,
    // are free, not for each: waking a thread costs the turns more than the
    // thread's work.
    if (idle_ > 0 && (2 * (next_ - taken_) <= slots_.size() ||
                      (waitingForBytes_ && 2 * heldBytes_ <= bytesBudget_))) {
      waitingForBytes_ = false;
      slotFree_.notify_all();
    }
    return ahead;
  }

  // A file whose turn is over, let go of by the next thread that takes a
  // place: closing it costs the turns nothing then.
  void Retire(std::unique_ptr<ReplacingFile> file) {
    if (file == nullptr || givenBack_) return;
    std::lock_guard lock(mutex_);
    spent_.push_back(std::move(file));
  }

  bool GiveBack() override {
    if (givenBack_) return false;
    givenBack_ = true;
    StopWorkers();
    // Their finished files go, and with them their descriptors and blocks.
    slots_.clear();
    spent_.clear();
    return true;
  }

 private:
  void StopWorkers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    slotFree_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  // Every output name of the batch is looked up once, by the whole pool,
  // before the turns begin: the first look-up of a name not yet there holds
  // its folder's lock, which each turn's link needs as well, and look-ups
  // met while the turns link cost them about a fifth of their time.
  void LookUpOutputNames() {
    if (!HasWildcard(settings_.Cmd.FileOut)) return;
    constexpr size_t kBlock = 64;
    for (size_t from; (from = namesLookedUp_.fetch_add(kBlock)) < files_.size();) {
      for (size_t k = from; k < std::min(from + kBlock, files_.size()); ++k) {
        FileStateOf(OutputPathFor(settings_, files_[k]));
      }
    }
  }

  void Work() {
    LookUpOutputNames();
    MemoryStream stream;
    std::vector<std::unique_ptr<ReplacingFile>> spent;
    std::unique_lock lock(mutex_);
    while (true) {
      // The file at place k takes the slot of place k - slots, once taken,
      // and waits for disk space while files made ahead hold the budget.
      ++idle_;
      slotFree_.wait(lock, [&] {
        if (stop_ || next_ == files_.size()) return true;
        if (next_ >= taken_ + slots_.size()) return false;
        if (heldBytes_ == 0 || heldBytes_ + DiskNeedOf(listed_[next_]) <= bytesBudget_) return true;
        waitingForBytes_ = true;
        return false;
      });
      --idle_;
      if (stop_ || next_ == files_.size()) return;
      const size_t k = next_++;
      const size_t at = k % slots_.size();
      slotBytes_[at] = DiskNeedOf(listed_[k]);
      heldBytes_ += slotBytes_[at];
      spent.swap(spent_);
      lock.unlock();
      spent.clear();
      FileAhead ahead = PrepareFile(settings_, tables_, folders_, files_[k], stream);
      lock.lock();
      // Left to its turn: it holds nothing.
      if (!ahead.Output) heldBytes_ -= std::exchange(slotBytes_[at], 0);
      slots_[at] = std::move(ahead);
      if (k == waitingFor_) ready_.notify_one();
    }
  }

  const RunSettings& settings_;
  const ConvertTables& tables_;
  FolderSyncs& folders_;
  const std::vector<std::string>& files_;
  const std::vector<std::optional<FileState>>& listed_;  // as the listing found them
  std::vector<std::optional<FileAhead>> slots_;
  std::vector<uint64_t> slotBytes_;  // the disk space each slot's file is taken to hold
  std::vector<std::unique_ptr<ReplacingFile>> spent_;  // retired, not yet let go of
  std::mutex mutex_;
  std::condition_variable slotFree_, ready_;
  std::atomic<size_t> namesLookedUp_ = 0;  // places whose output names are looked up
  size_t next_ = 0;                        // the next place a thread takes
  size_t taken_ = 0;                       // places handed out
  size_t waitingFor_ = SIZE_MAX;           // the place the turns wait for
  unsigned idle_ = 0;                      // threads waiting for a free slot
  uint64_t heldBytes_ = 0;                 // the disk space the slots' files hold
  uint64_t bytesBudget_ = 0;
  bool waitingForBytes_ = false;  // a thread waits for disk space, not for a slot
  bool stop_ = false;
  bool givenBack_ = false;            // on the thread of the turns only
  std::vector<std::thread> workers_;  // last: started once the rest is set up
};

}  // namespace

BatchFiles ListBatchFiles(const std::string& fileIn) {
  TFindFile finder;
  finder.Directory = ExtractFileDir(ExpandFileName(fileIn));
  finder.Filter = ExtractFileName(fileIn);
  finder.Attributes = {ffReadOnly, ffArchive};
  finder.Execute();
  std::vector<size_t> order(finder.Files.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // std::string compares as unsigned bytes.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return finder.Files[a] < finder.Files[b]; });
  BatchFiles files;
  files.Paths.reserve(order.size());
  files.States.reserve(order.size());
  for (const size_t k : order) {
    files.Paths.push_back(std::move(finder.Files[k]));
    files.States.push_back(std::move(finder.States[k]));
  }
  return files;
}

size_t RunBatch(FileRun& run, const BatchFiles& list) {
  const std::vector<std::string>& files = list.Paths;
  PendingInputs pending(list.States);
  RunWrites writes;
  BatchOutputs outputs;
  FileRun batch{run.Settings, run.Stream, run.Backups, run.Folders,
                run.Tables,   run.Tally,  &pending,    &outputs};
  const unsigned threads =
      files.size() > 1 ? std::min<size_t>(run.Settings.Threads, files.size()) : 1;
  std::optional<FilesAhead> ahead;
  if (threads > 1) ahead.emplace(batch, list, threads);
  if (ahead && ahead->Started()) {
    batch.Writes = &writes;
    batch.Room = &*ahead;
  }
  size_t refused = 0;
  bool stopped = false;
  for (size_t i = 0; i < files.size(); ++i) {
    pending.Reach(i);
    FileOutcome outcome;
    if (batch.Writes != nullptr) {
      FileAhead made = ahead->Take(i);
      outcome = ConvertFileMadeAhead(batch, files[i], made);
      ahead->Retire(std::move(made.Output));
    } else {
      outcome = ConvertOneFile(batch, files[i], true);
    }
    if (outcome == FileOutcome::Next || outcome == FileOutcome::Stop) ++refused;
    if (outcome == FileOutcome::Stop) {
      stopped = true;
      break;
    }
  }
  const Messages& say = run.Settings.Say;
  if (!stopped) {
    run.Folders.SyncAll();
    if (files.empty()) say.Refusal("No matched file!");
    say.Progress("**** DONE! ****");
  }
  if (refused > 0 && !say.Quiet()) {
    say.Refusal(std::to_string(refused) + (refused == 1 ? " file" : " files") + " refused");
  }
  return files.empty() ? 1 : refused;
}

}  // namespace wenkit
