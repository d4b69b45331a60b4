// The table translation keeps the size, but that GBK's four-byte codes
// become one Big5 pair or "?" for each unit, so GBK to Big5 never grows;
// the phrase pass over the default phrase sets never reads out of bounds.
#include <cstdlib>

#include "FuzzSupport.h"
#include "tables/PhraseFix.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wenkit::fuzz::DefaultTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const auto direction = static_cast<wenkit::TableDirection>(in.Byte() & 1);
  wenkit::MemoryStream stream;
  stream.Assign(in.Rest());
  const size_t before = stream.Size();
  const wenkit::ConvertTables& tables = wenkit::fuzz::DefaultTables();
  wenkit::TranslateDbcsStream(stream, direction, tables.Codes());
  const bool fromGbk = direction == wenkit::GbkToBig5;
  if (fromGbk ? stream.Size() > before : stream.Size() != before) std::abort();
  wenkit::FixPhrases(stream, tables.PhrasesAfter(direction));
  return 0;
}
