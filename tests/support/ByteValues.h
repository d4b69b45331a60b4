#pragma once
// Bytes written as their values, for fixtures of encodings: Bytes({0xB0, 0xA1}).
#include <initializer_list>
#include <string>

namespace wenkit::test {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace wenkit::test
