#pragma once
// The GBK/Big5 code tables, built from the STRTBL resource.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/MemoryStream.h"

namespace wenkit {

enum TableDirection : int { GbkToBig5 = 0, Big5ToGbk = 1 };

// Entry = target code, high byte first when written.
inline constexpr int kGbkTableSize = 32192;   // 0x8140 .. 0xFEFF
inline constexpr int kBig5TableSize = 22720;  // 0xA140 .. 0xF9FF

// Both tables and the stand-ins as loaded; only read afterwards.
struct CodeTables {
  std::array<uint16_t, kGbkTableSize> GbkToBig5Table;
  std::array<uint16_t, kBig5TableSize> Big5ToGbkTable;
  std::bitset<kGbkTableSize> StandIns;  // by GBK code - 0x8140

  // Whether the GBK character's Big5 entry is a stand-in: a look-alike or a
  // variant, there only because Big5 lacks the character's own form (〇 -> ○,
  // 钅 -> 金). STANDINS lists their codes, two bytes each, high byte first.
  bool IsStandIn(uint16_t gbkCode) const;
};

// Both tables from STRTBL, and the stand-ins from STANDINS; a bad line prints
// its message to standard output (even under /q) and ends the loading.
CodeTables LoadCodeTables();
// The same from given STRTBL and STANDINS bytes.
CodeTables LoadCodeTablesFrom(std::string_view strtbl, std::string_view standIns = {});

// Converts the double-byte codes of the stream in place; size unchanged.
void TranslateDbcsStream(MemoryStream& stream, TableDirection direction, const CodeTables& tables);
// The same over raw bytes.
void TranslateDbcs(char* bytes, size_t size, TableDirection direction, const CodeTables& tables);

std::string CodeToPair(uint16_t code);
bool IsGbCode(uint32_t code, int mode);  // mode 0: GB2312 area, 1: GBK area
bool IsBig5Code(uint32_t code);

}  // namespace wenkit
