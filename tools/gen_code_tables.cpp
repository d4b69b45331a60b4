// Build-time tool: turns the STRTBL, STANDINS and CP950X resources into the
// block of code tables that the program embeds as CODETABLES (see
// tables/CodeTables.h), through the loader itself, so that a run finds the
// tables made.
//
//   wenkit_code_tables OUTPUT STRTBL STANDINS CP950X
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tables/CodeTables.h"

namespace {

bool ReadFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: wenkit_code_tables OUTPUT STRTBL STANDINS CP950X\n";
    return 2;
  }
  std::string strtbl, standIns, big5OneWay;
  if (!ReadFile(argv[2], strtbl) || !ReadFile(argv[3], standIns) ||
      !ReadFile(argv[4], big5OneWay)) {
    std::cerr << "wenkit_code_tables: cannot read " << argv[2] << ", " << argv[3] << " or "
              << argv[4] << "\n";
    return 1;
  }
  const wenkit::CodeTables tables = wenkit::LoadCodeTablesFrom(strtbl, standIns, big5OneWay);
  std::ofstream out(argv[1], std::ios::binary);
  out << tables.Block();
  return out ? 0 : 1;
}
