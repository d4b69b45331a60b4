#pragma once
// A few code-table lines and phrases, so that conversion tests state every
// mapping they rely on instead of depending on the shipped data.
#include <string>
#include <string_view>

#include "tables/CodeTables.h"
#include "tables/PhraseTables.h"

namespace wenkit::fixtures {

// GBK code, then its Big5 codes (the first is what the GBK character becomes).
inline constexpr std::string_view kTinyStrtbl =
    "\xB9\xFA\xB0\xEA\n"                                       // 国 -> 國
    "\xB7\xA2\xB5\x6F\xBE\x76\n"                               // 发 -> 發, 髮
    "\xCD\xB7\xC0\x59\n"                                       // 头 -> 頭
    "\xC3\xC7\xAD\xCC\n"                                       // 们 -> 們
    "\xB6\xAA\xA5\xE1\n"                                       // 丢 -> 丟
    "\xB8\xB4\xB4\x5F\xBD\xC6\xCE\x60\n"                       // 复 -> 復, 複, 复
    "\xA9\x96\xA1\xB3\n";                                      // 〇 -> ○, a stand-in
inline constexpr std::string_view kTinyStandIns = "\xA9\x96";  // 〇

// Big5 phrases: 頭發 -> 頭髮 (same length), 們們 -> 們 (shorter).
// GBK phrase: 头发 -> 发 (shorter).
inline void LoadTinyPhraseSets() {
  ClearPhraseTables();
  Big5PhraseList = {"\xAD\xCC\xAD\xCC", "\xC0\x59\xB5\x6F"};
  Big5ReplacementList = {"\xAD\xCC", "\xC0\x59\xBE\x76"};
  Big5KeyTable[0xADCC - 0xA140] = {0, 0};
  Big5KeyTable[0xC059 - 0xA140] = {1, 1};
  GbkPhraseList = {"\xCD\xB7\xB7\xA2"};
  GbkReplacementList = {"\xB7\xA2"};
  GbkKeyTable[0xCDB7 - 0x8140] = {0, 0};
  NotePhraseTablesChanged(PhraseSet::Big5);
  NotePhraseTablesChanged(PhraseSet::Gbk);
}

// The tables a run would hold, with no phrase set loaded (face Default).
inline void LoadTinyTables() {
  LoadCodeTablesFrom(kTinyStrtbl, kTinyStandIns);
  ClearPhraseTables();
}

}  // namespace wenkit::fixtures
