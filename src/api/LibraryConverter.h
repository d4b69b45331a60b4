#pragma once
// One converter of the library: its options, and the tables they need,
// loaded when it is made and only read afterwards, so that converters on
// different threads never meet.
#include <memory>
#include <string_view>

#include "convert/ConvertOptions.h"
#include "convert/ConvertTables.h"
#include "platform/ByteSink.h"

namespace wenkit {

class LibraryConverter {
 public:
  // Loads the phrase set the face needs: from options.DataDir when it is not
  // empty, else the shipped one carried inside the library (shared by every
  // converter). Raises an error naming the data file when that cannot be
  // read or is malformed.
  explicit LibraryConverter(ConvertOptions options);

  // Converts input into output. With CodeIn CodeNone each input is detected
  // as the program detects a file, and read as GBK when detection cannot tell.
  void Convert(std::string_view input, ByteSink& output) const;

 private:
  ConvertOptions options_;
  std::shared_ptr<const ConvertTables> tables_;
};

}  // namespace wenkit
