#pragma once
#include "convert/ConvertOptions.h"
#include "platform/ByteSink.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// Converts the stream's whole content from options.CodeIn to options.CodeOut
// and writes the result to output, as it is made where the conversion allows.
// The stream's content is used up. options.DataDir is not read here: the
// phrase sets the typeface needs are loaded beforehand.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options, ByteSink& output);
// The same, with the result left in the stream.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options);

}  // namespace wenkit
