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

#include "files/FindFile.h"
#include "files/PathNames.h"
#include "platform/FileSystem.h"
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

// The files of a batch made ready ahead of their turns by a pool of
// threads, handed out in list order.
class FilesAhead {
 public:
  FilesAhead(const FileRun& run, const std::vector<std::string>& files, unsigned threads)
      : settings_(run.Settings),
        tables_(run.Tables),
        folders_(run.Folders),
        files_(files),
        slots_(std::min(kFilesAheadPerThread * threads, kMostFilesAhead)) {
    workers_.reserve(threads);
    // A signal that ends the run is taken by the thread of the turns.
    const TerminationSignalsBlocked blocked;
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // A limit on threads: the ones that started do the work.
    }
  }

  ~FilesAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    slotFree_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // False when not one thread could be started.
  bool Started() const { return !workers_.empty(); }

  // The file at this place of the list once it is ready; the places are
  // taken in order.
  FileAhead Take(size_t index) {
    std::unique_lock lock(mutex_);
    std::optional<FileAhead>& slot = slots_[index % slots_.size()];
    waitingFor_ = index;
    ready_.wait(lock, [&] { return slot.has_value(); });
    FileAhead ahead = std::move(*slot);
    slot.reset();
    taken_ = index + 1;
    // Waiting threads are woken once half the slots are free, not for each:
    // waking a thread costs the turns more than the thread's work.
    if (idle_ > 0 && 2 * (next_ - taken_) <= slots_.size()) slotFree_.notify_all();
    return ahead;
  }

  // A file whose turn is over, let go of by the next thread that takes a
  // place: closing it costs the turns nothing then.
  void Retire(std::unique_ptr<ReplacingFile> file) {
    if (file == nullptr) return;
    std::lock_guard lock(mutex_);
    spent_.push_back(std::move(file));
  }

 private:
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
      // The file at place k takes the slot of place k - slots, once taken.
      ++idle_;
      slotFree_.wait(
          lock, [&] { return stop_ || next_ == files_.size() || next_ < taken_ + slots_.size(); });
      --idle_;
      if (stop_ || next_ == files_.size()) return;
      const size_t k = next_++;
      spent.swap(spent_);
      lock.unlock();
      spent.clear();
      FileAhead ahead = PrepareFile(settings_, tables_, folders_, files_[k], stream);
      lock.lock();
      slots_[k % slots_.size()] = std::move(ahead);
      if (k == waitingFor_) ready_.notify_one();
    }
  }

  const RunSettings& settings_;
  const ConvertTables& tables_;
  FolderSyncs& folders_;
  const std::vector<std::string>& files_;
  std::vector<std::optional<FileAhead>> slots_;
  std::vector<std::unique_ptr<ReplacingFile>> spent_;  // retired, not yet let go of
  std::mutex mutex_;
  std::condition_variable slotFree_, ready_;
  std::atomic<size_t> namesLookedUp_ = 0;  // places whose output names are looked up
  size_t next_ = 0;                        // the next place a thread takes
  size_t taken_ = 0;                       // places handed out
  size_t waitingFor_ = SIZE_MAX;           // the place the turns wait for
  unsigned idle_ = 0;                      // threads waiting for a free slot
  bool stop_ = false;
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
  if (threads > 1) ahead.emplace(batch, files, threads);
  if (ahead && ahead->Started()) batch.Writes = &writes;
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
