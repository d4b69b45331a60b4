#pragma once
#include "cli/constant.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// Converts the stream's whole content from codeIn to codeOut in place.
void ConvertStream(MemoryStream& stream, CodeKind codeIn, CodeKind codeOut, Face face,
                   bool htmlFlag);

}  // namespace wenkit
