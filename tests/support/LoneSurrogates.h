#pragma once
// The text UTF-8 output can hold, for the checks of the UTF-8 codec in the
// tests and the fuzz targets.
#include <string>

#include "encoding/Utf16.h"

namespace wenkit::test {

// The text with each surrogate out of its pair replaced by U+FFFD, as UTF-8
// output holds it.
inline std::u16string WithoutLoneSurrogates(std::u16string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsSurrogate(text[i])) {
      text[i] = 0xFFFD;
    }
  }
  return text;
}

}  // namespace wenkit::test
