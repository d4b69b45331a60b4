// Throughput of the code-page and UTF-8 codecs beside glibc's iconv(3) on the
// same buffer. The text is synthetic Chinese prose: GB2312 hanzi with
// full-width punctuation, line breaks and a little ASCII; the argument is its
// size as GBK (256 KiB stays in cache, 4 and 32 MiB stream through memory).
// The counter MB (per second) counts the bytes of the GBK or UTF-8 side in both directions.
// Given a benchmark corpus (bench/make_corpus.sh DIR, then --corpus=DIR or
// WENKIT_CORPUS_DIR), each runs over its real text simp.gbk too.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorpusArgument.h"
#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"
#include "platform/FileReading.h"

namespace {

using namespace wenkit;

// The same text in three encodings. FromGbk derives the other two from gbk, so the size of one
// form can be reported for work done on another.
struct Corpus {
  std::string gbk;
  std::u16string text;
  std::string utf8;
};

// The other two forms of a GBK text.
Corpus FromGbk(std::string gbk) {
  Corpus c;
  c.gbk = std::move(gbk);
  c.text = CodePageToUtf16(c.gbk, 936);
  // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for its two units),
  // so this room suffices; the second resize cuts it to the count Utf8Encode returns. Utf8Encode
  // is given its input length in bytes, hence the * 2.
  c.utf8.resize(c.text.size() * 3);
  c.utf8.resize(
      Utf8Encode(c.text.data(), c.text.size() * 2, reinterpret_cast<uint8_t*>(c.utf8.data())));
  return c;
}

// The fixed seed gives the same text in each run, which keeps results comparable. The longest
// piece has 13 bytes, so the text can end up to 12 bytes past size; it is not trimmed, as that
// could split a double-byte character.
Corpus MakeCorpus(size_t size) {
  std::string gbk;
  std::mt19937 rng(936);
  while (gbk.size() < size) {
    unsigned r = rng() % 100;
    if (r < 4) {
      gbk += "\xA3\xAC";  // ，
    } else if (r < 6) {
      gbk += "\xA1\xA3";  // 。
    } else if (r < 8) {
      gbk += "\r\n";
    } else if (r < 9) {
      gbk += " Wenkit 2024 ";
    } else {
      // 0x27 lead values give B0..D6 and 0x5E trail values give A1..FE.
      gbk.push_back(static_cast<char>(0xB0 + rng() % 0x27));  // rows B0..D6 are full
      gbk.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
    }
  }
  return FromGbk(std::move(gbk));
}

// Each synthetic size is made at its first use.
const Corpus& Synthetic(size_t size) {
  // Map nodes stay where they are, so a returned reference remains valid when another size is
  // added. The reference is fetched before a body enters its timed loop, so making the text is not
  // measured.
  static std::map<size_t, Corpus> corpora;
  auto it = corpora.find(size);
  if (it == corpora.end()) it = corpora.emplace(size, MakeCorpus(size)).first;
  return it->second;
}

// Call this after the timed loop, when the iteration count is final. For example, 262144 bytes
// over 1000 iterations count as 262.144, which the rate flag divides by the measured time: half a
// second gives about 524.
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
    // Returns the descriptor to its initial state, so that no pass depends on the one before it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv advances these pointers and lowers these counts, so each pass has to set them again.
    // The cast is there for its char** parameter.
    char* in = const_cast<char*>(static_cast<const char*>(input));
    size_t inLeft = inputSize;
    char* dest = out.data();
    size_t destLeft = out.size();
    // A full output buffer gives -1 just as invalid input does, so callers must pass an outputRoom
    // that covers the worst case.
    if (iconv(cd, &in, &inLeft, &dest, &destLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv failed");
      // Leaves the loop instead of returning, so that the descriptor is still closed.
      break;
    }
    benchmark::DoNotOptimize(dest);
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  Report(state, reported);
}

void GbkDecode(benchmark::State& state, const Corpus& c) {
  // A GBK character of one or two bytes becomes one unit, so one unit per input byte is enough.
  std::vector<char16_t> out(c.gbk.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(CodePageDecode(reinterpret_cast<const uint8_t*>(c.gbk.data()),
                                            c.gbk.size(), out.data(), 936));
    benchmark::ClobberMemory();
  }
  Report(state, c.gbk.size());
}

void GbkDecodeIconv(benchmark::State& state, const Corpus& c) {
  // Here the output room is in bytes, twice the unit count. Naming the byte order keeps iconv from
  // writing a byte order mark.
  RunIconv(state, "UTF-16LE", "GBK", c.gbk.data(), c.gbk.size(), c.gbk.size() * 2, c.gbk.size());
}

void GbkEncode(benchmark::State& state, const Corpus& c) {
  std::vector<uint8_t> out(c.text.size() * 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CodePageEncode(c.text.data(), c.text.size(), out.data(), 936));
    benchmark::ClobberMemory();
  }
  Report(state, c.gbk.size());
}

void GbkEncodeIconv(benchmark::State& state, const Corpus& c) {
  // The first doubled size is the input in bytes, the second the output room at two GBK bytes per
  // unit.
  RunIconv(state, "GBK", "UTF-16LE", c.text.data(), c.text.size() * 2, c.text.size() * 2,
           c.gbk.size());
}

void Utf8DecodeOwn(benchmark::State& state, const Corpus& c) {
  // No UTF-8 sequence yields more units than it has bytes: three bytes give one unit, four give
  // two.
  std::vector<char16_t> out(c.utf8.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Utf8Decode(reinterpret_cast<const uint8_t*>(c.utf8.data()), c.utf8.size(), out.data()));
    benchmark::ClobberMemory();
  }
  Report(state, c.utf8.size());
}

void Utf8DecodeIconv(benchmark::State& state, const Corpus& c) {
  RunIconv(state, "UTF-16LE", "UTF-8", c.utf8.data(), c.utf8.size(), c.utf8.size() * 2,
           c.utf8.size());
}

void Utf8EncodeOwn(benchmark::State& state, const Corpus& c) {
  std::vector<uint8_t> out(c.text.size() * 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Utf8Encode(c.text.data(), c.text.size() * 2, out.data()));
    benchmark::ClobberMemory();
  }
  Report(state, c.utf8.size());
}

void Utf8EncodeIconv(benchmark::State& state, const Corpus& c) {
  RunIconv(state, "UTF-8", "UTF-16LE", c.text.data(), c.text.size() * 2, c.text.size() * 3,
           c.utf8.size());
}

using Body = void (*)(benchmark::State&, const Corpus&);

// Each codec is followed by its iconv rival, and main registers them in this order, so the two
// stand close together in the results.
constexpr std::pair<const char*, Body> kBenchmarks[] = {
    {"GbkDecode", GbkDecode},         {"GbkDecodeIconv", GbkDecodeIconv},
    {"GbkEncode", GbkEncode},         {"GbkEncodeIconv", GbkEncodeIconv},
    {"Utf8DecodeOwn", Utf8DecodeOwn}, {"Utf8DecodeIconv", Utf8DecodeIconv},
    {"Utf8EncodeOwn", Utf8EncodeOwn}, {"Utf8EncodeIconv", Utf8EncodeIconv},
};

constexpr size_t kSizes[] = {256 << 10, 4 << 20, 32 << 20};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  const std::string corpusDir = wenkit::bench::TakeCorpusArgument(argc, argv, args);
  // Static, so the registered lambdas can use it without a capture. It must be filled before the
  // benchmarks run.
  static Corpus real;
  if (!corpusDir.empty()) {
    real = FromGbk(ReadWholeFile(corpusDir + "/simp.gbk"));
    std::fprintf(stderr, "real text: %s/simp.gbk, %zu bytes\n", corpusDir.c_str(), real.gbk.size());
  }
  for (const auto& [name, body] : kBenchmarks) {
    for (size_t size : kSizes) {
      // This only registers the lambda; the synthetic text is made when the benchmark runs, so a
      // size that is filtered out costs nothing. The names look like "GbkDecode/262144".
      benchmark::RegisterBenchmark(
          (std::string(name) + "/" + std::to_string(size)).c_str(),
          [body, size](benchmark::State& state) { body(state, Synthetic(size)); });
    }
    if (!corpusDir.empty()) {
      benchmark::RegisterBenchmark((std::string(name) + "/simp.gbk").c_str(),
                                   [body](benchmark::State& state) { body(state, real); });
    }
  }
  // Initialize removes the flags it knows from args and lowers the count, so it needs a variable
  // it can change.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
