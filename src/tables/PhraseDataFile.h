#pragma once
// The text format of the phrase data files: lines of comma- or
// blank-separated fields, optionally double-quoted.
#include <string>
#include <string_view>
#include <vector>

namespace wenkit {

// Calls line(view) for each line of text, the lines ending in CR LF, LF or
// CR. A break at the very end adds no empty line, and nothing after a NUL
// byte counts. The views point into text.
template <class LineFunction>
void ForEachLine(std::string_view text, LineFunction&& line) {
  text = text.substr(0, text.find('\0'));
  const char* data = text.data();
  const size_t size = text.size();
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n') continue;
    line(std::string_view(data + start, i - start));
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < size) line(std::string_view(data + start, size - start));
}

// The lines of text, as ForEachLine finds them.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines);

// One entry of a data file. With exactly two fields the second is the
// replacement; with one, or three or more, the replacement is empty.
struct PhraseLine {
  std::string Phrase;
  std::string Replacement;
};

// Splits one line into fields; false when the line holds no field at all.
// A quoted field that lacks its closing quote runs to the end of the line.
bool ParsePhraseLine(std::string_view line, PhraseLine& entry);

}  // namespace wenkit
