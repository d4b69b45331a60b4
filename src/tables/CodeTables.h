#pragma once
// The GBK/Big5 code tables, built from the STRTBL resource.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/MemoryStream.h"

namespace wenkit {

enum TableDirection : int { GbkToBig5 = 0, Big5ToGbk = 1 };

// Entry = target code, high byte first when written.
inline constexpr int kGbkTableSize = 32192;   // 0x8140 .. 0xFEFF
inline constexpr int kBig5TableSize = 22720;  // 0xA140 .. 0xF9FF

// Both tables and the stand-ins as loaded; only read afterwards. They are one
// block of bytes: the Big5 code of each GBK code from 0x8140, then the GBK
// code of each Big5 code from 0xA140, each 16 bits in this machine's byte
// order, then one bit for each GBK code from 0x8140 that is a stand-in. The
// shipped block is made from STRTBL and STANDINS when the program is built
// and embedded as the resource CODETABLES, so that a run reads only the
// entries it uses; a block loaded from other bytes is held by the value.
class CodeTables {
 public:
  static constexpr size_t kBig5ToGbkAt = 2 * kGbkTableSize;
  static constexpr size_t kStandInsAt = kBig5ToGbkAt + 2 * kBig5TableSize;
  static constexpr size_t kBlockSize = kStandInsAt + (kGbkTableSize + 7) / 8;

  CodeTables();  // every entry zero, as before loading
  // The tables in a block of kBlockSize bytes, which must outlive them.
  static CodeTables OfBlock(std::string_view block);

  uint16_t GbkToBig5(size_t index) const { return EntryAt(2 * index); }  // GBK code - 0x8140
  uint16_t Big5ToGbk(size_t index) const { return EntryAt(kBig5ToGbkAt + 2 * index); }
  // Whether the GBK character's Big5 entry is a stand-in: a look-alike or a
  // variant, there only because Big5 lacks the character's own form (〇 -> ○,
  // 钅 -> 金). STANDINS lists their codes, two bytes each, high byte first.
  bool IsStandIn(uint16_t gbkCode) const;
  std::string_view Block() const { return {reinterpret_cast<const char*>(block_), kBlockSize}; }

 private:
  friend CodeTables LoadCodeTablesFrom(std::string_view, std::string_view, std::string_view);

  uint16_t EntryAt(size_t offset) const {
    uint16_t entry;
    std::memcpy(&entry, block_ + offset, 2);
    return entry;
  }

  const unsigned char* block_;
  std::shared_ptr<const std::string> owned_;  // the block, when loaded from other bytes
};

// The shipped tables (CODETABLES).
CodeTables LoadCodeTables();
// Both tables from STRTBL bytes, and the stand-ins from STANDINS bytes; a bad
// line prints its message to standard output (even under /q) and ends the
// loading. big5OneWay holds the rows of CP950X (see tools/gen_codepages.cpp):
// each Big5 code that code page 950 reads as the character of another code
// gets that code's GBK entry, so that the direct conversion reads it as the
// decoder does. This is how the build makes the shipped block.
CodeTables LoadCodeTablesFrom(std::string_view strtbl, std::string_view standIns = {},
                              std::string_view big5OneWay = {});

// Converts the double-byte codes of the stream in place. GBK to Big5 also
// reads GB18030's four-byte codes, as GBK input does elsewhere: each becomes
// its character's Big5 code, or "?" as Big5 output writes a character it
// lacks, so the stream may get shorter. Any other size stays.
void TranslateDbcsStream(MemoryStream& stream, TableDirection direction, const CodeTables& tables);
// The same over raw bytes; returns their new size (the same unless GBK bytes
// hold four-byte codes, which no code page's encoder writes but GB18030's).
size_t TranslateDbcs(char* bytes, size_t size, TableDirection direction, const CodeTables& tables);

std::string CodeToPair(uint16_t code);
bool IsGbCode(uint32_t code, int mode);  // mode 0: GB2312 area, 1: GBK area
bool IsBig5Code(uint32_t code);

}  // namespace wenkit
