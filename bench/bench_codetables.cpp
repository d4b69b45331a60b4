// Throughput of the direct-path table translation and of detection.
#include <benchmark/benchmark.h>

#include <string>

#include "detect/Detect.h"
#include "tables/CodeTables.h"

namespace {

// Text of the given encoding's characters with some ASCII between them, the
// mix of a typical Chinese document.
std::string SampleText(wenkit::TableDirection direction, size_t size) {
  std::string text;
  text.reserve(size + 2);
  unsigned code = direction == wenkit::GbkToBig5 ? 0xB0A1 : 0xA440;
  int column = 0;
  while (text.size() < size) {
    text += static_cast<char>(code >> 8);
    text += static_cast<char>(code & 0xFF);
    code = (code & 0xFF) == 0xFE ? (code & 0xFF00) + 0x1A1 : code + 1;
    if (code > 0xF7FE) code = 0xB0A1;
    if (++column == 40) {
      text += "\r\n";
      column = 0;
    }
  }
  text.resize(size);
  return text;
}

void TranslateWholeFile(benchmark::State& state, wenkit::TableDirection direction) {
  const wenkit::CodeTables tables = wenkit::LoadCodeTables();
  const std::string original = SampleText(direction, static_cast<size_t>(state.range(0)));
  std::string bytes = original;
  for (auto _ : state) {
    wenkit::TranslateDbcs(bytes.data(), bytes.size(), direction, tables);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_TranslateGbkToBig5(benchmark::State& state) {
  TranslateWholeFile(state, wenkit::GbkToBig5);
}
void BM_TranslateBig5ToGbk(benchmark::State& state) {
  TranslateWholeFile(state, wenkit::Big5ToGbk);
}
BENCHMARK(BM_TranslateGbkToBig5)->Arg(64 << 10)->Arg(16 << 20);
BENCHMARK(BM_TranslateBig5ToGbk)->Arg(64 << 10)->Arg(16 << 20);

void BM_LoadCodeTables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(wenkit::LoadCodeTables());
}
BENCHMARK(BM_LoadCodeTables);

// Detection reads a bounded part of the file, so its cost is flat in the size.
void BM_DetectGbk(benchmark::State& state) {
  const std::string text = SampleText(wenkit::GbkToBig5, static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(wenkit::DetectEncoding(text));
}
BENCHMARK(BM_DetectGbk)->Arg(4 << 10)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
