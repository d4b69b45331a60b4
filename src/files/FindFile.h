#pragma once
// Lists the entries of a directory whose names match a wildcard filter and
// whose attributes pass an attribute filter.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace wenkit {

enum TAttrOption { ffReadOnly, ffHidden, ffSystem, ffVolumeID, ffDirectory, ffArchive };

// A set of TAttrOption; each member stands for the attribute bit 1 << member.
class TAttrOptions {
 public:
  TAttrOptions(std::initializer_list<TAttrOption> options) {
    for (TAttrOption o : options) bits_ |= Bit(o);
  }
  bool Contains(TAttrOption o) const { return (bits_ & Bit(o)) != 0; }
  // The sum of the members' attribute bits.
  int Mask() const { return bits_; }
  bool operator==(const TAttrOptions&) const = default;

 private:
  static int Bit(TAttrOption o) { return 1 << static_cast<int>(o); }
  int bits_ = 0;
};

class TFindFile {
 public:
  std::string Directory;  // empty: nothing is listed
  // "*" any run, "?" one character, ASCII letters without regard to case;
  // a trailing ".*" also matches a name without extension, so "*.*" lists every entry.
  std::string Filter = "*.*";
  std::vector<std::string> Files;                // full path of every listed entry
  std::vector<std::optional<FileState>> States;  // each one's state as listed, links followed
  TAttrOptions Attributes = {ffReadOnly, ffHidden, ffSystem, ffArchive};

  void Execute();
};

// The filter's wildcard rules, on one entry name.
bool MatchesFilter(const std::string& name, const std::string& filter);

}  // namespace wenkit
