#pragma once
// The text format of the phrase data files: lines of comma- or
// blank-separated fields, optionally double-quoted.
#include <string>
#include <string_view>
#include <vector>

namespace wenkit {

// Splits text into lines ending in CR LF, LF or CR. A break at the very end
// adds no empty line, and nothing after a NUL byte counts. The views point
// into text.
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
