// Throughput of the meta charset rewrite on hostile pages, in both forms: a
// page of nothing but "<META " (tags without a ">"), one of "<meta<meta ... "
// sharing a single ">" at the end, and one of short tags that all get a longer
// name. At 1 MB and 8 MB: a linear rewrite keeps the same MB per second at
// both sizes. The counter MB (per second) counts the page's characters.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "convert/HtmlCharset.h"

namespace {

using namespace wenkit;

constexpr std::string_view Units[] = {"<META ", "<meta", "<meta charset=gbk>"};
constexpr std::string_view Ends[] = {"", " gbk>", ""};

std::string ThePage(size_t kind, size_t bytes) {
  std::string page;
  while (page.size() < bytes) page += Units[kind];
  return page + std::string(Ends[kind]);
}

void Report(benchmark::State& state, size_t characters) {
  state.counters["MB"] = benchmark::Counter(
      static_cast<double>(characters) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void Utf16Form(benchmark::State& state) {
  const std::string ascii = ThePage(state.range(0), state.range(1));
  const std::u16string page(ascii.begin(), ascii.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::u16string text = page;
    state.ResumeTiming();
    RewriteMetaCharset(text, u"unicode");
    benchmark::DoNotOptimize(text.data());
  }
  Report(state, page.size());
}

void ByteForm(benchmark::State& state) {
  const std::string page = ThePage(state.range(0), state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = page;
    state.ResumeTiming();
    RewriteMetaCharsetBytes(bytes, "gb2312");
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state, page.size());
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"page", "bytes"});
  for (int64_t kind = 0; kind < 3; ++kind) {
    for (int64_t size : {1 << 20, 8 << 20}) b->Args({kind, size});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Utf16Form)->Apply(Pages);
BENCHMARK(ByteForm)->Apply(Pages);

}  // namespace

BENCHMARK_MAIN();
