// Throughput of finding every "<Meta" (without regard to case) in an HTML page
// held as UTF-16 text: the tuned Boyer-Moore engine beside std::search and
// std::boyer_moore_horspool_searcher with a caseless ASCII predicate. The page
// is synthetic: Chinese prose with a few meta tags and many tags that begin
// like one ("<menu>", "<mark>", "<em>"), so verification runs too. Two sizes:
// 256 KB (cache-resident, the search itself) and 8 MB (a large page, memory
// bound). The counter MB (per second) counts the text's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "search/USearch.h"

namespace {

using namespace wenkit;

constexpr size_t LargePage = 8u << 20;

std::u16string_view ThePage(size_t bytes) {
  static const std::u16string page = [] {
    std::u16string p = u"<html><head><META http-equiv=Content-Type content=\"text/html\">\n";
    std::mt19937 rng(950);
    const std::u16string_view tags[] = {u"<p>",  u"</p>\n", u"<td>",          u"</td>",
                                        u"<em>", u"<menu>", u"<meta name=x>", u"<mark>"};
    while (p.size() * 2 < LargePage) {
      const unsigned r = rng() % 100;
      if (r < 3) {
        p += tags[rng() % std::size(tags)];
      } else if (r < 5) {
        p += u"\uFF0C";  // ，
      } else if (r < 7) {
        p += u" Wenkit ";
      } else {
        p.push_back(static_cast<char16_t>(0x4E00 + rng() % 0x5000));
      }
    }
    return p;
  }();
  return std::u16string_view(page).substr(0, bytes / 2);
}

void Report(benchmark::State& state, std::u16string_view page, size_t matches) {
  state.counters["MB"] = benchmark::Counter(
      static_cast<double>(page.size() * 2) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.counters["matches"] = static_cast<double>(matches);
}

void UtbmSearchAll(benchmark::State& state) {
  const std::u16string_view page = ThePage(state.range(0));
  TUTBMSearch engine;
  engine.PreparePattern(u"<Meta", 0);
  size_t matches = 0;
  for (auto _ : state) {
    engine.SearchAll(page);
    matches = engine.ResultCount();
    benchmark::DoNotOptimize(matches);
  }
  Report(state, page, matches);
}

constexpr char16_t FoldAscii(char16_t u) { return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u; }
constexpr auto CaselessEqual = [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); };
constexpr std::u16string_view Pattern = u"<Meta";

// Counts non-overlapping occurrences, as SearchAll records them.
template <typename Find>
size_t CountAll(std::u16string_view page, Find find) {
  size_t count = 0;
  for (auto it = page.begin(); (it = find(it, page.end())) != page.end(); it += Pattern.size()) {
    ++count;
  }
  return count;
}

void StdSearchCaseless(benchmark::State& state) {
  const std::u16string_view page = ThePage(state.range(0));
  size_t matches = 0;
  for (auto _ : state) {
    matches = CountAll(page, [](auto first, auto last) {
      return std::search(first, last, Pattern.begin(), Pattern.end(), CaselessEqual);
    });
    benchmark::DoNotOptimize(matches);
  }
  Report(state, page, matches);
}

void StdHorspoolCaseless(benchmark::State& state) {
  const std::u16string_view page = ThePage(state.range(0));
  const auto hash = [](char16_t u) { return std::hash<char16_t>()(FoldAscii(u)); };
  const std::boyer_moore_horspool_searcher searcher(Pattern.begin(), Pattern.end(), hash,
                                                    CaselessEqual);
  size_t matches = 0;
  for (auto _ : state) {
    matches =
        CountAll(page, [&](auto first, auto last) { return std::search(first, last, searcher); });
    benchmark::DoNotOptimize(matches);
  }
  Report(state, page, matches);
}

BENCHMARK(UtbmSearchAll)->Arg(256 << 10)->Arg(LargePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdSearchCaseless)->Arg(256 << 10)->Arg(LargePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdHorspoolCaseless)->Arg(256 << 10)->Arg(LargePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
