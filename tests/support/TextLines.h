#pragma once
// The non-empty lines of a text (LF or CR LF), for checks of messages and
// settings files that do not care about blank lines.
#include <sstream>
#include <string>
#include <vector>

namespace wenkit::test {

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace wenkit::test
