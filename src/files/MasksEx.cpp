#include "files/MasksEx.h"

#include <string_view>
#include <vector>

namespace wenkit {
namespace {

bool IsSpecial(char c) {
  return c == '!' || c == '#' || c == '(' || c == '*' || c == '?' || c == '[';
}

}  // namespace

void TMaskEx::Place(EntryKind kind, std::string argument) {
  if (count_ == kMaxEntries) throw EMaskError();
  entries_[count_].Kind = kind;
  entries_[count_].Argument = std::move(argument);
  ++count_;
}

TMaskEx::TMaskEx(std::string_view mask) {
  const size_t n = mask.size();
  size_t pos = 0;
  for (;;) {
    size_t scan = pos;
    while (scan < n && !IsSpecial(mask[scan])) ++scan;
    if (scan == n) {
      // Only ordinary characters are left (possibly none).
      if (scan > pos) Place(EntryKind::Literal, std::string(mask.substr(pos)));
      pos = n;
    } else {
      if (scan > pos) Place(EntryKind::Literal, std::string(mask.substr(pos, scan - pos)));
      const size_t i = scan;
      switch (mask[i]) {
        case '*':
          Place(EntryKind::Star);
          pos = i + 1;
          break;
        case '?':
          Place(EntryKind::AnyChar);
          pos = i + 1;
          break;
        case '!':
        case '#':
          if (i + 1 == n) throw EMaskError();
          Place(mask[i] == '!' ? EntryKind::NotChar : EntryKind::Escape,
                std::string(1, mask[i + 1]));
          pos = i + 2;
          break;
        case '[': {
          const size_t close = mask.find(']', i + 1);
          if (close == std::string_view::npos) throw EMaskError();
          const std::string_view body = mask.substr(i + 1, close - i - 1);
          const bool negated = !body.empty() && body[0] == '!';
          const size_t lo = negated ? 1 : 0;
          if (body.size() <= lo + 1 || body[lo + 1] != '-') throw EMaskError();
          // A body too short to hold hi takes the closing bracket as hi.
          const char hi = body.size() > lo + 2 ? body[lo + 2] : ']';
          Place(negated ? EntryKind::NotRange : EntryKind::Range, {body[lo], hi});
          pos = close + 1;
          break;
        }
        default: {  // '('
          const size_t close = mask.find(')', i + 1);
          if (close == std::string_view::npos) throw EMaskError();
          const std::string_view body = mask.substr(i + 1, close - i - 1);
          if (!body.empty() && body[0] == '!') {
            Place(EntryKind::NotInList, std::string(body.substr(1)));
          } else {
            Place(EntryKind::InList, std::string(body));
          }
          pos = close + 1;
          break;
        }
      }
    }
    if (pos >= n) {
      Place(EntryKind::End);
      return;
    }
  }
}

bool TMaskEx::Matches(std::string_view text) const {
  FailedStates failed{std::vector<bool>(count_ * (text.size() + 1)), text.size() + 1};
  return MatchFrom(0, text, failed);
}

bool TMaskEx::MatchFrom(size_t entry, std::string_view text, FailedStates& failed) const {
  // The text is always a suffix of the one under test, so its length names
  // it; a state that failed once fails again. This keeps masks with many
  // stars linear in the text instead of exponential.
  const size_t state = entry * failed.stride + text.size();
  if (failed.bits[state]) return false;
  if (MatchEntries(entry, text, failed)) return true;
  failed.bits[state] = true;
  return false;
}

bool TMaskEx::MatchEntries(size_t entry, std::string_view text, FailedStates& failed) const {
  for (; entry < count_; ++entry) {
    const Entry& e = entries_[entry];
    const std::string& arg = e.Argument;
    switch (e.Kind) {
      case EntryKind::End:
        return true;
      case EntryKind::Literal:
        if (text.substr(0, arg.size()) != arg) return false;
        text.remove_prefix(arg.size());
        continue;
      case EntryKind::AnyChar:
        if (!text.empty()) text.remove_prefix(1);
        continue;
      case EntryKind::Star:
        // The rest of the mask decides the whole match, tried from every
        // offset but the very end: from here, then one character further on
        // while more than one is left. Each further offset is a state of the
        // star's own; it is marked failed on the way, since a match found
        // from it ends the whole test at once.
        for (;;) {
          if (MatchFrom(entry + 1, text, failed)) return true;
          if (text.size() < 2) return false;
          text.remove_prefix(1);
          const size_t state = entry * failed.stride + text.size();
          if (failed.bits[state]) return false;
          failed.bits[state] = true;
        }
      default:
        break;
    }
    // The one-character tests: each fails on an empty text and consumes one.
    if (text.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    bool ok = false;
    switch (e.Kind) {
      case EntryKind::NotChar:
        ok = text[0] != arg[0];
        break;
      case EntryKind::Escape:
        ok = text[0] == arg[0];
        break;
      case EntryKind::Range:
      case EntryKind::NotRange: {
        const bool inRange =
            c >= static_cast<unsigned char>(arg[0]) && c <= static_cast<unsigned char>(arg[1]);
        ok = (e.Kind == EntryKind::Range) == inRange;
        break;
      }
      case EntryKind::InList:
        ok = arg.find(text[0]) != std::string::npos;
        break;
      default:  // NotInList
        ok = arg.find(text[0]) == std::string::npos;
        break;
    }
    if (!ok) return false;
    text.remove_prefix(1);
  }
  return false;
}

}  // namespace wenkit
