/*
 * Cuts phrase data into lines and each line into a phrase and its replacement, by passing one
 * index along the line: each helper takes it and returns it past what it read.
 */
#include "tables/PhraseDataFile.h"

namespace wenkit {

namespace {

bool IsBlank(unsigned char c) { return c >= 0x01 && c <= 0x20; }

size_t SkipBlanks(std::string_view line, size_t i) {
  while (i < line.size() && IsBlank(static_cast<unsigned char>(line[i]))) ++i;
  return i;
}

// Reads the field at i into field and returns the index just past it.
size_t ReadField(std::string_view line, size_t i, std::string& field) {
  field.clear();
  if (line[i] == '"') {
    ++i;
    for (;;) {
      size_t quote = line.find('"', i);
      if (quote == std::string_view::npos) {
        field.append(line.substr(i));
        return line.size();
      }
      field.append(line.substr(i, quote - i));
      // A doubled quote stands for one quote inside the field, so "a""b" reads as a"b.
      if (quote + 1 < line.size() && line[quote + 1] == '"') {
        field.push_back('"');
        i = quote + 2;
      } else {
        return quote + 1;
      }
    }
  }
  size_t end = i;
  while (end < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[end]);
    if (c <= 0x20 || c == ',') break;
    ++end;
  }
  field.assign(line.substr(i, end - i));
  return end;
}

}  // namespace

void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
}

bool ParsePhraseLine(std::string_view line, PhraseLine& entry) {
  entry.Phrase.clear();
  entry.Replacement.clear();
  std::string extra;
  int fields = 0;
  size_t i = SkipBlanks(line, 0);
  while (i < line.size()) {
    std::string& field = fields == 0 ? entry.Phrase : fields == 1 ? entry.Replacement : extra;
    i = SkipBlanks(line, ReadField(line, i, field));
    ++fields;
    // Past the third field the count no longer matters.
    if (fields == 3) break;
    // Takes one comma only, so a,,b has an empty second field and counts three, while a trailing
    // comma as in a, adds none.
    if (i < line.size() && line[i] == ',') i = SkipBlanks(line, i + 1);
  }
  // With three fields the second has already been stored, so it is dropped here.
  if (fields != 2) entry.Replacement.clear();
  return fields > 0;
}

}  // namespace wenkit
