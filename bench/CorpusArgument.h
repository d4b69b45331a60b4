#pragma once
// The corpus directory of the benchmarks that run over real text: given as
// --corpus=DIR (taken out of the arguments Google Benchmark sees) or as
// WENKIT_CORPUS_DIR; empty when neither names one.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace wenkit::bench {

inline std::string TakeCorpusArgument(int argc, char** argv, std::vector<char*>& rest) {
  std::string dir;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--corpus=")) {
      dir = arg.substr(9);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (dir.empty()) {
    const char* env = std::getenv("WENKIT_CORPUS_DIR");
    dir = env ? env : "";
  }
  return dir;
}

}  // namespace wenkit::bench
