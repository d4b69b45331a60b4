#include "tables/CodeTables.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "encoding/CodePage.h"
#include "platform/Console.h"
#include "platform/Resources.h"

namespace wenkit {

namespace {

constexpr uint16_t kGbkBase = 0x8140;
constexpr uint16_t kGbkLast = 0xFEFE;
constexpr uint16_t kBig5Base = 0xA140;
constexpr uint16_t kBig5Last = 0xF9FE;
// The white square of each code page: what a character without a counterpart becomes.
constexpr uint16_t kBig5WhiteSquare = 0xA1BC;
constexpr uint16_t kGbkWhiteSquare = 0xA1F5;

uint16_t CodeAt(std::string_view line, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(line[offset]) << 8 |
                               static_cast<unsigned char>(line[offset + 1]));
}

// A block being filled, in the layout CodeTables reads.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& block) : block_(block) {}
  void SetGbkToBig5(uint16_t gbk, uint16_t big5) { Store(2 * (gbk - kGbkBase), big5); }
  void SetBig5ToGbk(uint16_t big5, uint16_t gbk) {
    Store(CodeTables::kBig5ToGbkAt + 2 * (big5 - kBig5Base), gbk);
  }
  uint16_t Big5ToGbk(uint16_t big5) const {
    uint16_t entry;
    std::memcpy(&entry, block_.data() + CodeTables::kBig5ToGbkAt + 2 * (big5 - kBig5Base), 2);
    return entry;
  }
  void SetStandIn(uint16_t gbk) {
    const size_t bit = gbk - kGbkBase;
    block_[CodeTables::kStandInsAt + bit / 8] |= static_cast<char>(1 << (bit % 8));
  }

 private:
  void Store(size_t offset, uint16_t entry) { std::memcpy(block_.data() + offset, &entry, 2); }

  std::string& block_;
};

// Loads one line; false (after printing why) when the line is bad.
bool LoadLine(std::string_view line, int lineNumber, BlockWriter& tables) {
  if (line.size() < 2 || !IsGbCode(CodeAt(line, 0), 1)) {
    WriteConsoleLine("Invalid GBK code in line " + std::to_string(lineNumber),
                     ConsoleStream::Error);
    return false;
  }
  const uint16_t gbk = CodeAt(line, 0);
  // A trailing odd byte is ignored.
  const size_t big5Count = line.size() / 2 - 1;
  for (size_t j = 0; j < big5Count; ++j) {
    const uint16_t big5 = CodeAt(line, 2 + 2 * j);
    if (!IsBig5Code(big5)) {
      WriteConsoleLine("Invalid Big5 code in line " + std::to_string(lineNumber),
                       ConsoleStream::Error);
      return false;
    }
    tables.SetBig5ToGbk(big5, gbk);
  }
  // A line without Big5 codes names no preferred form, so the entry keeps what it had.
  if (big5Count > 0) tables.SetGbkToBig5(gbk, CodeAt(line, 2));
  return true;
}

inline void StorePair(unsigned char* at, uint16_t code) {
  at[0] = static_cast<unsigned char>(code >> 8);
  at[1] = static_cast<unsigned char>(code);
}

// Little-endian, as the code-page resources hold their values.
uint16_t ValueAt(std::string_view data, size_t index) {
  return static_cast<uint16_t>(static_cast<unsigned char>(data[2 * index]) |
                               static_cast<unsigned char>(data[2 * index + 1]) << 8);
}

// The block of tables not yet loaded: every entry zero.
constinit const unsigned char kZeroBlock[CodeTables::kBlockSize] = {};

}  // namespace

CodeTables::CodeTables() : block_(kZeroBlock) {}

CodeTables CodeTables::OfBlock(std::string_view block) {
  if (block.size() != kBlockSize) throw std::length_error("code tables of the wrong size");
  CodeTables tables;
  tables.block_ = reinterpret_cast<const unsigned char*>(block.data());
  return tables;
}

CodeTables LoadCodeTables() { return CodeTables::OfBlock(ResourceBytes("CODETABLES")); }

bool CodeTables::IsStandIn(uint16_t gbkCode) const {
  if (gbkCode < kGbkBase || gbkCode > kGbkLast) return false;
  const size_t bit = gbkCode - kGbkBase;
  return (block_[kStandInsAt + bit / 8] >> (bit % 8) & 1) != 0;
}

CodeTables LoadCodeTablesFrom(std::string_view strtbl, std::string_view standInCodes,
                              std::string_view big5OneWay) {
  auto block = std::make_shared<std::string>(CodeTables::kBlockSize, '\0');
  BlockWriter tables(*block);
  for (size_t gbk = kGbkBase; gbk < kGbkBase + kGbkTableSize; ++gbk) {
    tables.SetGbkToBig5(static_cast<uint16_t>(gbk), kBig5WhiteSquare);
  }
  for (size_t big5 = kBig5Base; big5 < kBig5Base + kBig5TableSize; ++big5) {
    tables.SetBig5ToGbk(static_cast<uint16_t>(big5), kGbkWhiteSquare);
  }
  for (size_t at = 0; at + 1 < standInCodes.size(); at += 2) {
    const uint16_t code = CodeAt(standInCodes, at);
    if (code >= kGbkBase && code <= kGbkLast) tables.SetStandIn(code);
  }
  int lineNumber = 0;
  size_t start = 0;
  while (start < strtbl.size()) {
    size_t end = strtbl.find('\n', start);
    if (end == std::string_view::npos) end = strtbl.size();
    if (!LoadLine(strtbl.substr(start, end - start), lineNumber, tables)) break;
    ++lineNumber;
    start = end + 1;
  }
  // Rows of three values: the one-way code, its character, the code that writes it.
  for (size_t row = 0; row + 1 <= big5OneWay.size() / 6; ++row) {
    const uint16_t oneWay = ValueAt(big5OneWay, 3 * row);
    const uint16_t twin = ValueAt(big5OneWay, 3 * row + 2);
    if (IsBig5Code(oneWay) && IsBig5Code(twin)) tables.SetBig5ToGbk(oneWay, tables.Big5ToGbk(twin));
  }
  CodeTables loaded = CodeTables::OfBlock(*block);
  loaded.owned_ = std::move(block);
  return loaded;
}

size_t TranslateDbcs(char* bytes, size_t size, TableDirection direction, const CodeTables& tables) {
  uint16_t first, last, fallback;
  size_t tableAt;
  if (direction == GbkToBig5) {
    first = kGbkBase, last = kGbkLast, fallback = kBig5WhiteSquare, tableAt = 0;
  } else if (direction == Big5ToGbk) {
    first = kBig5Base, last = kBig5Last, fallback = kGbkWhiteSquare;
    tableAt = CodeTables::kBig5ToGbkAt;
  } else {
    return size;  // an unknown direction passes every pair over unchanged
  }
  const char* table = tables.Block().data() + tableAt;
  auto entry = [table, first](unsigned code) {
    uint16_t value;
    std::memcpy(&value, table + 2 * (code - first), 2);
    return value;
  };
  // GBK input holds GB18030's four-byte codes too; Big5 has none.
  const bool readsFourBytes = direction == GbkToBig5;
  auto* p = reinterpret_cast<unsigned char*>(bytes);
  const size_t pairEnd = size == 0 ? 0 : size - 1;  // a pair needs a byte after its lead
  // Read at i, written at out: a four-byte code gives fewer bytes, and from
  // the first one on the rest moves down.
  size_t i = 0, out = 0;
  while (i < pairEnd) {
    const unsigned lead = p[i];
    if (lead < 0x81) {
      p[out++] = p[i++];
      continue;
    }
    const unsigned trail = p[i + 1];
    if (trail - 0x30 < 10 && readsFourBytes && size - i >= 4 && FormsFourByteCode(p + i)) {
      // The character itself in Big5 (it is outside GBK, so no table entry
      // has it), or "?" as the decoder's way writes what Big5 lacks.
      unsigned char code[4];
      const size_t n = FourByteCodeAs(p + i, code, kBig5CodePage);
      std::memcpy(p + out, code, n);
      out += n;
      i += 4;
      continue;
    }
    // Any byte after a lead is its trail, even a line feed: only the bounds are tested.
    const unsigned code = lead << 8 | trail;
    StorePair(p + out, code >= first && code <= last ? entry(code) : fallback);
    out += 2;
    i += 2;
  }
  if (i < size) p[out++] = p[i];
  return out;
}

void TranslateDbcsStream(MemoryStream& stream, TableDirection direction, const CodeTables& tables) {
  std::string& bytes = stream.Bytes();
  bytes.resize(TranslateDbcs(bytes.data(), bytes.size(), direction, tables));
}

std::string CodeToPair(uint16_t code) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

bool IsGbCode(uint32_t code, int mode) {
  const uint32_t low = code & 0xFF;
  switch (mode) {
    case 0:
      return code >= 0xA1A1 && code <= 0xF7FE && low >= 0xA1;
    case 1:
      return code >= 0x8140 && code <= 0xFEFE && low >= 0x40;
    default:
      return false;
  }
}

bool IsBig5Code(uint32_t code) { return code >= 0xA140 && code <= 0xF9FE && (code & 0xFF) >= 0x40; }

}  // namespace wenkit
