#pragma once
#include "platform/MemoryStream.h"
#include "tables/CodeTables.h"

namespace wenkit {

// Replaces every phrase of the set that direction selects (GbkToBig5: the Big5
// set over Big5 text; Big5ToGbk: the GBK set over GBK text); position 0 after.
void FixPhrases(MemoryStream& stream, TableDirection direction);

}  // namespace wenkit
