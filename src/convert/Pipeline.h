#pragma once
#include "encoding/constant.h"
#include "platform/ByteSink.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// Converts the stream's whole content from codeIn to codeOut and writes the
// result to output, as it is made where the conversion allows. The stream's
// content is used up.
void ConvertStream(MemoryStream& stream, CodeKind codeIn, CodeKind codeOut, Face face,
                   bool htmlFlag, ByteSink& output);
// The same, with the result left in the stream.
void ConvertStream(MemoryStream& stream, CodeKind codeIn, CodeKind codeOut, Face face,
                   bool htmlFlag);

}  // namespace wenkit
