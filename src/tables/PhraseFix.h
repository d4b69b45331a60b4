#pragma once
#include "platform/MemoryStream.h"
#include "tables/PhraseLookup.h"

namespace wenkit {

// Replaces every phrase of the lookup's set in the stream (the Big5 set over
// Big5 text, the GBK set over GBK text).
void FixPhrases(MemoryStream& stream, const PhraseLookup& lookup);

}  // namespace wenkit
