#pragma once
#include "convert/ConvertOptions.h"
#include "convert/ConvertTables.h"
#include "platform/ByteSink.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// Converts the stream's whole content from options.CodeIn to options.CodeOut
// and writes the result to output, as it is made where the conversion allows.
// The stream's content is used up. options.DataDir is not read here: the
// tables hold the phrase sets the face needs, loaded beforehand.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options, const ConvertTables& tables,
                   ByteSink& output);
// The same, with the result left in the stream.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options,
                   const ConvertTables& tables);

}  // namespace wenkit
