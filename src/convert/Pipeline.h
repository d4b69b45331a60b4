#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

#include "convert/ConvertOptions.h"
#include "convert/ConvertTables.h"
#include "platform/ByteSink.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// What a strict conversion raises for an input with a byte its code cannot
// read: the byte's offset from the start of the input, its mark included.
class UnreadableInput : public std::runtime_error {
 public:
  explicit UnreadableInput(size_t offset)
      : std::runtime_error("unreadable byte at " + std::to_string(offset)), Offset(offset) {}
  size_t Offset;
};

// Converts the stream's whole content from options.CodeIn to options.CodeOut
// and writes the result to output, as it is made where the conversion allows.
// The stream's content is used up. options.DataDir is not read here: the
// tables hold the phrase sets the face needs, loaded beforehand. With
// options.Strict an input that holds a byte its code cannot read raises
// UnreadableInput before anything is written.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options, const ConvertTables& tables,
                   ByteSink& output);
// The same, with the result left in the stream.
void ConvertStream(MemoryStream& stream, const ConvertOptions& options,
                   const ConvertTables& tables);

}  // namespace wenkit
