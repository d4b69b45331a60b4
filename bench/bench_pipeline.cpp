// Throughput of ConvertStream on each path over a large real text.
// Build the corpus first (bench/make_corpus.sh DIR), then run
//   bench_pipeline --corpus=DIR [Google Benchmark flags]
// or set WENKIT_CORPUS_DIR; without either it is skipped. Throughput is input
// bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CorpusArgument.h"
#include "convert/Pipeline.h"
#include "platform/FileReading.h"
#include "tables/CodeTables.h"
#include "tables/FaceSources.h"
#include "tables/PhraseTables.h"

namespace wenkit {
namespace {

std::string corpusDir;
// Loaded once in main, as a run loads them before its first file.
std::unique_ptr<const ConvertTables> tables;

// Each input is read once and copied into the stream before every run.
const std::string& Corpus(const std::string& name) {
  static std::map<std::string, std::string> loaded;
  auto it = loaded.find(name);
  if (it == loaded.end()) it = loaded.emplace(name, ReadWholeFile(corpusDir + "/" + name)).first;
  return it->second;
}

// Counts the output instead of keeping it, as the file a run writes to would.
class CountingSink final : public ByteSink {
 public:
  void Append(std::string_view bytes) override { size += bytes.size(); }
  size_t size = 0;
};

void BM_ConvertStream(benchmark::State& state, const char* file, CodeKind in, CodeKind out,
                      Face face, bool typefaceInUnicode = true) {
  const std::string& input = Corpus(file);
  ConvertOptions options{.CodeIn = in, .CodeOut = out, .Face = face};
  options.TypefaceInUnicode = typefaceInUnicode;
  MemoryStream stream;
  size_t outputSize = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stream.Assign(input);
    state.ResumeTiming();
    CountingSink output;
    ConvertStream(stream, options, *tables, output);
    outputSize = output.size;
    benchmark::DoNotOptimize(outputSize);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["in_MB"] = static_cast<double>(input.size()) / 1e6;
  state.counters["out_MB"] = static_cast<double>(outputSize) / 1e6;
}

// Simplified text to the traditional face and back, as a user would convert.
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToUtf8_Traditional, "simp.utf8", UTF8, UTF8, Traditional);
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToUtf8_Simplified, "trad.utf8", UTF8, UTF8, Simplified);
// The same through the code pages, as TypefaceInUnicode=0 asks.
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToUtf8_Traditional_CodePages, "simp.utf8", UTF8, UTF8,
                  Traditional, false);
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToUtf8_Simplified_CodePages, "trad.utf8", UTF8, UTF8,
                  Simplified, false);
BENCHMARK_CAPTURE(BM_ConvertStream, GbkToBig5_Traditional_Direct, "simp.gbk", GBK, BIG5,
                  Traditional);
BENCHMARK_CAPTURE(BM_ConvertStream, Big5ToGbk_Simplified_Direct, "trad.big5", BIG5, GBK,
                  Simplified);
BENCHMARK_CAPTURE(BM_ConvertStream, GbkToUtf8_Default, "simp.gbk", GBK, UTF8, Default);
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToBig5_Default, "trad.utf8", UTF8, BIG5, Default);
// Most characters here are missing from Big5 and take their table counterpart.
BENCHMARK_CAPTURE(BM_ConvertStream, Utf8ToBig5_Default_SimplifiedText, "simp.utf8", UTF8, BIG5,
                  Default);

}  // namespace
}  // namespace wenkit

int main(int argc, char** argv) {
  using namespace wenkit;
  std::vector<char*> args;
  corpusDir = wenkit::bench::TakeCorpusArgument(argc, argv, args);
  if (corpusDir.empty()) {
    // Not an error in a run of every benchmark: the corpus is made on request.
    std::fprintf(stderr,
                 "bench_pipeline: skipped, no corpus; make one with bench/make_corpus.sh DIR and "
                 "give --corpus=DIR or WENKIT_CORPUS_DIR=DIR\n");
    return 0;
  }
  // Both phrase sets, from the default data the corpus script put beside it;
  // the index files are written there too, never into the source tree.
  const std::string dataDir = corpusDir + "/program/";
  const PhraseLists big5 = LoadPhraseTables(PhraseSet::Big5, dataDir);
  const PhraseLists gbk = LoadPhraseTables(PhraseSet::Gbk, dataDir);
  std::fprintf(stderr, "phrases loaded: Big5 %zu, GBK %zu\n", big5.PhraseList.size(),
               gbk.PhraseList.size());
  tables = std::make_unique<const ConvertTables>(LoadCodeTables(), big5, gbk,
                                                 LoadUnicodeFace(Traditional, "", {}),
                                                 LoadUnicodeFace(Simplified, "", {}));

  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
