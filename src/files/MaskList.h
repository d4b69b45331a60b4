#pragma once
// The comma-separated mask lists of the settings and the file-type tests
// built on them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/MasksEx.h"

namespace wenkit {

// A comma-separated mask list of the settings, compiled once for the run.
// Items are the lower-cased comma-separated pieces of the text in order, not
// trimmed; an empty item between commas is kept, an empty last item is not.
class MaskList {
 public:
  MaskList() = default;
  explicit MaskList(std::string_view text);

  const std::vector<std::string>& Items() const { return items_; }

  // True when a mask, trimmed, matches the lower-cased text; the masks are
  // tried in order, and a malformed one raises EMaskError when it is reached,
  // not before. An item that is empty after trimming matches nothing.
  bool Matches(std::string_view text) const;

 private:
  std::vector<std::string> items_;
  std::vector<std::optional<TMaskEx>> masks_;  // none: empty after trimming, or malformed
  std::vector<bool> malformed_;
};

// True when a mask of the ignore list matches the bare name.
bool IsIgnoredName(const MaskList& ignoreList, const std::string& name);

// True when path is an existing file (not a directory) and a mask of the HTML
// type list matches its lower-cased full path from the first character.
bool IsHtmlType(const MaskList& htmlTypeList, const std::string& path);

// True when the file begins as a binary format does, whatever its name: the
// compound document signature D0 CF 11 E0 A1 B1 1A E1, and those of images,
// archives and compressed files, PDF, executables and other common formats.
// Anything but a regular file is none and is not read (a FIFO would block).
// "Cannot open file %s" when it cannot be opened.
bool HasBinarySignature(const std::string& path);

// ASCII A-Z to a-z. Names here are UTF-8, where no byte of a multi-byte
// character is an ASCII letter, so such characters are left unchanged.
std::string LowerCaseName(std::string_view text);

}  // namespace wenkit
