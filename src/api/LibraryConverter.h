#pragma once
// One converter of the library: its options, and the tables they need,
// loaded when it is made and only read afterwards, so that converters on
// different threads never meet.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert/ConvertOptions.h"
#include "convert/ConvertTables.h"
#include "convert/StreamCuts.h"
#include "platform/ByteSink.h"

namespace wenkit {

// A phrase data file of the caller's folder that cannot be read, with the
// system's error number (0 when the system gave none), or is no phrase data.
class DataFileError : public std::runtime_error {
 public:
  DataFileError(const std::string& message, int systemError)
      : std::runtime_error(message), systemError_(systemError) {}
  int SystemError() const { return systemError_; }

 private:
  int systemError_;
};

class LibraryConverter {
 public:
  // Loads the phrase set the face needs: from options.DataDir when it is not
  // empty, else the shipped one carried inside the library (shared by every
  // converter). Raises DataFileError naming the data file when that cannot
  // be read or is malformed.
  explicit LibraryConverter(ConvertOptions options);

  // Converts input into output. With CodeIn CodeNone each input is detected
  // as the program detects a file, and read as GBK when detection cannot tell.
  // It leaves a text being fed as it is.
  void Convert(std::string_view input, ByteSink& output) const;

  // The next bytes of a text that comes in pieces: converts what can be
  // converted without the bytes still to come and holds the rest (a line
  // not yet ended, a tag or a reference not yet closed, the start of the
  // text until detection can tell its code). The outputs of the feeds and
  // of Finish, joined, are those of Convert over the whole text.
  void Feed(std::string_view input, ByteSink& output);
  // Converts what is held; the next Feed begins a new text. After a failed
  // Feed or Finish the text is dropped, and the next Feed begins a new one.
  void Finish(ByteSink& output);

 private:
  void Begin(CodeKind code);
  void ConvertPiece(std::string_view piece, ByteSink& output);
  void Drop();

  ConvertOptions options_;
  std::shared_ptr<const ConvertTables> tables_;
  // The text being fed.
  std::string held_;               // its bytes not converted yet
  ConvertOptions text_;            // its options, the code known
  std::optional<StreamCuts> cuts_; // once its code is known
  size_t detectAt_ = 0;            // the held size at which detection is tried next
};

}  // namespace wenkit
