// The phrase fix pass over a large Big5 text with the default Big5 set, and
// the start-up cost of that set: loaded from its index files or rebuilt from
// b5fix.dat. Without a corpus the text is synthetic; with one
// (bench/make_corpus.sh DIR, then --corpus=DIR or WENKIT_CORPUS_DIR=DIR) the
// pass also runs over real writing: the traditional texts in Big5, and the
// simplified ones turned into Big5 by the code tables, as the direct
// GBK-to-Big5 path hands them to the pass.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CorpusArgument.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStream.h"
#include "platform/Resources.h"
#include "tables/CodeTables.h"
#include "tables/PhraseFix.h"
#include "tables/PhraseLookup.h"
#include "tables/PhraseTables.h"

namespace {

using namespace wenkit;
namespace fs = std::filesystem;

std::string corpusDir;

const fs::path kShippedData = fs::path(__FILE__).parent_path().parent_path() / "resources";

// A data folder holding a copy of the shipped b5fix.dat.
class DataDirWithData {
 public:
  DataDirWithData() {
    std::string templ = (fs::temp_directory_path() / "wenkit-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    fs::copy_file(kShippedData / "b5fix.dat", dir_ / "b5fix.dat");
  }
  ~DataDirWithData() {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(dir_);
  }

  std::string Path() const { return dir_.string() + "/"; }

 private:
  fs::path dir_;
};

// About 64 MiB of Big5 text: the frequent characters of the detection table,
// one phrase of the set about every 30 characters, and line breaks.
std::string MakeBig5Text(const EntryList& phrases) {
  const std::string_view frequent = ResourceBytes("TESTTBL1");
  std::mt19937 rng(42);
  std::string text;
  const size_t target = size_t{64} << 20;
  text.reserve(target + 64);
  size_t column = 0;
  while (text.size() < target) {
    const uint32_t roll = rng() % 30;
    if (roll == 0 && !phrases.empty()) {
      text += phrases[rng() % phrases.size()];
    } else {
      const size_t k = (rng() % (frequent.size() / 2)) * 2;
      text.append(frequent.substr(k, 2));
    }
    if (++column == 40) {
      text += "\r\n";
      column = 0;
    }
  }
  return text;
}

// The text is made once the set is loaded, so that it can draw on the set.
void FixPhrasesOver(benchmark::State& state,
                    const std::function<std::string(const EntryList&)>& makeText) {
  DataDirWithData dir;
  const PhraseLists lists = LoadPhraseTables(PhraseSet::Big5, dir.Path());
  const PhraseLookup lookup(PhraseSet::Big5, lists);
  const std::string text = makeText(lists.PhraseList);
  MemoryStream stream;
  size_t outSize = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stream.Assign(text);
    state.ResumeTiming();
    FixPhrases(stream, lookup);
    benchmark::DoNotOptimize(stream.Bytes().data());
    outSize = stream.Size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["phrases"] = static_cast<double>(lists.PhraseList.size());
  state.counters["out_bytes"] = static_cast<double>(outSize);
}

void BM_FixPhrasesBig5_Synthetic(benchmark::State& state) { FixPhrasesOver(state, MakeBig5Text); }
BENCHMARK(BM_FixPhrasesBig5_Synthetic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FixPhrasesBig5_TradBig5(benchmark::State& state) {
  FixPhrasesOver(state, [](const auto&) { return ReadWholeFile(corpusDir + "/trad.big5"); });
}

void BM_FixPhrasesBig5_SimpGbkThroughTable(benchmark::State& state) {
  FixPhrasesOver(state, [](const auto&) {
    std::string text = ReadWholeFile(corpusDir + "/simp.gbk");
    TranslateDbcs(text.data(), text.size(), GbkToBig5, LoadCodeTables());
    return text;
  });
}

// What a run pays before its first file: the set loaded and a first pass
// over a few characters (the plain pass: a short text builds no lookup).
// Gives the number of phrases.
size_t LoadAndFirstPass(const std::string& dataDir) {
  const PhrasePass pass(PhraseSet::Big5, LoadPhraseTables(PhraseSet::Big5, dataDir));
  MemoryStream stream;
  stream.Assign("\xC0\x59\xB5\x6F");
  FixPhrases(stream, pass);
  benchmark::DoNotOptimize(stream.Bytes().data());
  return pass.Lists().PhraseList.size();
}

void BM_LoadBig5FromIndex(benchmark::State& state) {
  DataDirWithData dir;
  LoadPhraseTables(PhraseSet::Big5, dir.Path());  // builds the index once
  if (!PhraseIndexIsCurrent(PhraseSet::Big5, dir.Path())) state.SkipWithError("no current index");
  size_t phrases = 0;
  for (auto _ : state) phrases = LoadAndFirstPass(dir.Path());
  state.counters["phrases"] = static_cast<double>(phrases);
}
BENCHMARK(BM_LoadBig5FromIndex)->Unit(benchmark::kMillisecond);

void BM_RebuildBig5(benchmark::State& state) {
  DataDirWithData dir;
  const std::string keyFile = dir.Path() + "key1.ndx";
  size_t phrases = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (FileAgeStamp(keyFile) != -1) fs::remove(keyFile);  // forces the rebuild
    state.ResumeTiming();
    phrases = LoadAndFirstPass(dir.Path());
  }
  state.counters["phrases"] = static_cast<double>(phrases);
}
BENCHMARK(BM_RebuildBig5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  corpusDir = wenkit::bench::TakeCorpusArgument(argc, argv, args);
  if (!corpusDir.empty()) {
    benchmark::RegisterBenchmark("BM_FixPhrasesBig5_TradBig5", BM_FixPhrasesBig5_TradBig5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_FixPhrasesBig5_SimpGbkThroughTable",
                                 BM_FixPhrasesBig5_SimpGbkThroughTable)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
