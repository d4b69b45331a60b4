// The phrase data file parser on any bytes: lines split within the text,
// fields within their line.
#include <cstdlib>

#include "FuzzSupport.h"
#include "tables/PhraseDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  wenkit::SplitLines(text, lines);
  for (std::string_view line : lines) {
    if (line.data() < text.data() || line.data() + line.size() > text.data() + text.size()) {
      std::abort();
    }
    wenkit::PhraseLine entry;
    if (wenkit::ParsePhraseLine(line, entry) &&
        entry.Phrase.size() + entry.Replacement.size() > line.size()) {
      std::abort();
    }
  }
  return 0;
}
