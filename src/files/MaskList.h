#pragma once
// The comma-separated mask lists of the settings and the file-type tests
// built on them.
#include <string>
#include <string_view>
#include <vector>

namespace wenkit {

// Clears the list, then adds the lower-cased comma-separated items of text in
// order. Items are not trimmed; an empty item between commas is kept, an empty
// last item is not.
void ParseMaskList(std::vector<std::string>& list, std::string_view text);

// True when a mask of the ignore list matches the lower-cased bare name.
// Every item is trimmed and compiled afresh; a malformed one raises EMaskError.
// An item that is empty after trimming matches nothing.
bool IsIgnoredName(const std::vector<std::string>& ignoreList, const std::string& name);

// True when path is an existing file (not a directory) and a mask of the HTML
// type list matches its lower-cased full path from the first character.
bool IsHtmlType(const std::vector<std::string>& htmlTypeList, const std::string& path);

// True when the file begins with the compound document signature
// D0 CF 11 E0 A1 B1 1A E1. Anything but a regular file is no document and is
// not read (a FIFO would block). "Cannot open file %s" when it cannot be opened.
bool IsCompoundDocument(const std::string& path);

// ASCII A-Z to a-z. Names here are UTF-8, where no byte of a multi-byte
// character is an ASCII letter, so such characters are left unchanged.
std::string LowerCaseName(std::string_view text);

}  // namespace wenkit
