#pragma once
// The mask language of the Ignore and HtmlType settings: literals, "*", "?",
// "!c" (any character but c), "#c" (exactly c), "[a-z]", "[!a-z]", "(abc)" and
// "(!abc)". A match needs only a beginning of the text to fit the mask: the
// end of the mask accepts whatever text is left.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace wenkit {

// Raised for a malformed mask.
class EMaskError : public Error {
 public:
  EMaskError() : Error("EMaskError", "Error") {}
};

class TMaskEx {
 public:
  // Compiles the mask; raises EMaskError when it is malformed or needs more
  // than 15 entries (the closing End entry included). An empty mask compiles
  // to End alone and so matches every text; callers that must not match
  // everything leave empty masks out.
  explicit TMaskEx(std::string_view mask);

  // Byte comparisons throughout; callers lower-case both mask and text.
  bool Matches(std::string_view text) const;

 private:
  enum class EntryKind {
    Literal,
    Star,
    AnyChar,
    NotChar,
    Escape,
    Range,
    NotRange,
    InList,
    NotInList,
    End
  };
  struct Entry {
    EntryKind Kind = EntryKind::End;
    std::string Argument;  // Range/NotRange: lo then hi; NotChar/Escape: the character
  };
  static constexpr size_t kMaxEntries = 15;

  void Place(EntryKind kind, std::string argument = {});
  // Match states already known to fail: entry * stride + length of the text left.
  struct FailedStates {
    std::vector<bool> bits;
    size_t stride;
  };
  bool MatchFrom(size_t entry, std::string_view text, FailedStates& failed) const;
  bool MatchEntries(size_t entry, std::string_view text, FailedStates& failed) const;

  std::array<Entry, kMaxEntries> entries_;
  size_t count_ = 0;
};

}  // namespace wenkit
