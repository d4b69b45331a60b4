// Throughput of the code-page and UTF-8 codecs beside glibc's iconv(3) on the
// same buffer. The text is synthetic Chinese prose: GB2312 hanzi with
// full-width punctuation, line breaks and a little ASCII; the argument is its
// size as GBK (256 KiB stays in cache, 4 and 32 MiB stream through memory).
// The counter MB (per second) counts the bytes of the GBK or UTF-8 side in both directions.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/UnicodeCodec.h"
#include "files/CodePage.h"

namespace {

using namespace wenkit;

struct Corpus {
  std::string gbk;
  std::u16string text;
  std::string utf8;
};

Corpus MakeCorpus(size_t size) {
  Corpus c;
  std::mt19937 rng(936);
  while (c.gbk.size() < size) {
    unsigned r = rng() % 100;
    if (r < 4) {
      c.gbk += "\xA3\xAC";  // ，
    } else if (r < 6) {
      c.gbk += "\xA1\xA3";  // 。
    } else if (r < 8) {
      c.gbk += "\r\n";
    } else if (r < 9) {
      c.gbk += " Wenkit 2024 ";
    } else {
      c.gbk.push_back(static_cast<char>(0xB0 + rng() % 0x27));  // rows B0..D6 are full
      c.gbk.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
    }
  }
  c.text = CodePageToUtf16(c.gbk, 936);
  c.utf8.resize(c.text.size() * 3);
  c.utf8.resize(
      Utf8Encode(c.text.data(), c.text.size() * 2, reinterpret_cast<uint8_t*>(c.utf8.data())));
  return c;
}

const Corpus& TheCorpus(const benchmark::State& state) {
  static std::map<int64_t, Corpus> corpora;
  auto it = corpora.find(state.range(0));
  if (it == corpora.end()) it = corpora.emplace(state.range(0), MakeCorpus(state.range(0))).first;
  return it->second;
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) * state.iterations() / 1e6,
                                            benchmark::Counter::kIsRate);
}

// Converts the whole input with one iconv(3) call per iteration.
void RunIconv(benchmark::State& state, const char* to, const char* from, const void* input,
              size_t inputSize, size_t outputRoom, size_t reported) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  std::vector<char> out(outputRoom);
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(static_cast<const char*>(input));
    size_t inLeft = inputSize;
    char* dest = out.data();
    size_t destLeft = out.size();
    if (iconv(cd, &in, &inLeft, &dest, &destLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv failed");
      break;
    }
    benchmark::DoNotOptimize(dest);
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  Report(state, reported);
}

void GbkDecode(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  std::vector<char16_t> out(c.gbk.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(CodePageDecode(reinterpret_cast<const uint8_t*>(c.gbk.data()),
                                            c.gbk.size(), out.data(), 936));
    benchmark::ClobberMemory();
  }
  Report(state, c.gbk.size());
}

void GbkDecodeIconv(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  RunIconv(state, "UTF-16LE", "GBK", c.gbk.data(), c.gbk.size(), c.gbk.size() * 2, c.gbk.size());
}

void GbkEncode(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  std::vector<uint8_t> out(c.text.size() * 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CodePageEncode(c.text.data(), c.text.size(), out.data(), 936));
    benchmark::ClobberMemory();
  }
  Report(state, c.gbk.size());
}

void GbkEncodeIconv(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  RunIconv(state, "GBK", "UTF-16LE", c.text.data(), c.text.size() * 2, c.text.size() * 2,
           c.gbk.size());
}

void Utf8DecodeOwn(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  std::vector<char16_t> out(c.utf8.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Utf8Decode(reinterpret_cast<const uint8_t*>(c.utf8.data()), c.utf8.size(), out.data()));
    benchmark::ClobberMemory();
  }
  Report(state, c.utf8.size());
}

void Utf8DecodeIconv(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  RunIconv(state, "UTF-16LE", "UTF-8", c.utf8.data(), c.utf8.size(), c.utf8.size() * 2,
           c.utf8.size());
}

void Utf8EncodeOwn(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  std::vector<uint8_t> out(c.text.size() * 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Utf8Encode(c.text.data(), c.text.size() * 2, out.data()));
    benchmark::ClobberMemory();
  }
  Report(state, c.utf8.size());
}

void Utf8EncodeIconv(benchmark::State& state) {
  const Corpus& c = TheCorpus(state);
  RunIconv(state, "UTF-8", "UTF-16LE", c.text.data(), c.text.size() * 2, c.text.size() * 3,
           c.utf8.size());
}

BENCHMARK(GbkDecode)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(GbkDecodeIconv)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(GbkEncode)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(GbkEncodeIconv)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(Utf8DecodeOwn)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(Utf8DecodeIconv)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(Utf8EncodeOwn)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);
BENCHMARK(Utf8EncodeIconv)->Arg(256 << 10)->Arg(4 << 20)->Arg(32 << 20);

}  // namespace

BENCHMARK_MAIN();
