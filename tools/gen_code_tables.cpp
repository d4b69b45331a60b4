// Build-time tool: turns the STRTBL and STANDINS resources into the block of
// code tables that the program embeds as CODETABLES (see tables/CodeTables.h),
// through the loader itself, so that a run finds the tables made.
//
//   wenkit_code_tables OUTPUT STRTBL STANDINS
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
  if (argc != 4) {
    std::cerr << "usage: wenkit_code_tables OUTPUT STRTBL STANDINS\n";
    return 2;
  }
  std::string strtbl, standIns;
  if (!ReadFile(argv[2], strtbl) || !ReadFile(argv[3], standIns)) {
    std::cerr << "wenkit_code_tables: cannot read " << argv[2] << " or " << argv[3] << "\n";
    return 1;
  }
  const wenkit::CodeTables tables = wenkit::LoadCodeTablesFrom(strtbl, standIns);
  std::ofstream out(argv[1], std::ios::binary);
  out << tables.Block();
  return out ? 0 : 1;
}
