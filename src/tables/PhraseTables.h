#pragma once
// The phrase sets: data files "b5fix.dat" / "gbfix.dat" beside the
// executable, cached in index files there.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wenkit {

enum class PhraseSet { Big5, Gbk };

struct KeyRange {
  int32_t First = -1;  // -1: empty slot
  int32_t Last = -1;
};

inline constexpr int kBig5Slots = 22848;
inline constexpr int kGbkSlots = 32320;

// Process-wide lists; the run driver clears them at the start and the end of a run.
extern std::vector<std::string> Big5PhraseList, Big5ReplacementList;
extern std::vector<std::string> GbkPhraseList, GbkReplacementList;
extern std::array<KeyRange, kBig5Slots> Big5KeyTable;
extern std::array<KeyRange, kGbkSlots> GbkKeyTable;

// Empties the four lists and every slot of both key tables.
void ClearPhraseTables();
// Loads the set from its index files when current, else rebuilds them from the data file.
void LoadPhraseTables(PhraseSet set);
bool PhraseIndexIsCurrent(PhraseSet set);
// The slot of a character given by its first byte and, for a double-byte
// character, its code (first byte * 256 + second byte); -1 when it has none.
int KeySlot(PhraseSet set, uint32_t character);

}  // namespace wenkit
