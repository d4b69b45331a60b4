#pragma once
// A few code-table lines and phrases, so that conversion tests state every
// mapping they rely on instead of depending on the shipped data.
#include <string>
#include <string_view>

#include "convert/ConvertTables.h"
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

inline CodeTables TinyCodeTables() { return LoadCodeTablesFrom(kTinyStrtbl, kTinyStandIns); }

// Big5 phrases: 頭發 -> 頭髮 (same length), 們們 -> 們 (shorter).
inline PhraseLists TinyBig5Phrases() {
  PhraseLists lists = PhraseLists::Empty(PhraseSet::Big5);
  lists.PhraseList = {"\xAD\xCC\xAD\xCC", "\xC0\x59\xB5\x6F"};
  lists.ReplacementList = {"\xAD\xCC", "\xC0\x59\xBE\x76"};
  lists.KeyTable.Set(0xADCC - 0xA140, KeyRange{0, 0});
  lists.KeyTable.Set(0xC059 - 0xA140, KeyRange{1, 1});
  return lists;
}

// GBK phrase: 头发 -> 发 (shorter).
inline PhraseLists TinyGbkPhrases() {
  PhraseLists lists = PhraseLists::Empty(PhraseSet::Gbk);
  lists.PhraseList = {"\xCD\xB7\xB7\xA2"};
  lists.ReplacementList = {"\xB7\xA2"};
  lists.KeyTable.Set(0xCDB7 - 0x8140, KeyRange{0, 0});
  return lists;
}

// The code tables with both tiny phrase sets, or with none (what a run with
// face Default holds).
inline ConvertTables TablesOf(const CodeTables& codes, bool phrases) {
  return phrases ? ConvertTables(codes, TinyBig5Phrases(), TinyGbkPhrases())
                 : ConvertTables(codes, PhraseLists{}, PhraseLists{});
}

}  // namespace wenkit::fixtures
