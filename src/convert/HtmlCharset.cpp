#include "convert/HtmlCharset.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

#include "convert/constant.h"
#include "encoding/UnicodeCodec.h"
#include "platform/ByteSearch.h"
#include "search/USearch.h"

namespace wenkit {
namespace {

constexpr size_t NoEnd = static_cast<size_t>(-1);

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Replaces one range of a string in place (0-based start, its length).
void ReplaceInPlace(std::string& s, size_t at, size_t length, std::string_view with) {
  SpliceBytes(s, with, at + 1, at + length + 1);
}
void ReplaceInPlace(std::u16string& s, size_t at, size_t length, std::u16string_view with) {
  SpliceUtf16(s, with, at + 1, at + length + 1);
}

// A text taking many replacements in linear time. The text as it stands is
// `done` followed by what is left of the original from `next` on: a
// replacement at or after the end of `done` moves the text up to it into
// `done` and appends the new name there, so the original is copied once
// however many names are replaced. Only a replacement behind the end of
// `done` moves text already written.
template <typename String>
class SplicedText {
 public:
  using View = std::basic_string_view<typename String::value_type>;

  explicit SplicedText(String& original) : original_(original) {}

  size_t size() const { return done_.size() + original_.size() - next_; }

  // The text from `from` on; `from` must not lie before the end of a replacement.
  View Tail(size_t from) const { return View(original_).substr(next_ + (from - done_.size())); }

  // The first place at or after `from` of a pattern of `length` units lying
  // wholly before `to`, or NoEnd. `search` gives the offset of the first match
  // in a view, or NoEnd.
  template <typename Search>
  size_t Find(size_t from, size_t to, size_t length, Search&& search) const {
    const size_t written = done_.size();
    if (to < from + length) return NoEnd;
    if (from >= written) return Found(from, search(Tail(from).substr(0, to - from)));
    if (to <= written) return Found(from, search(View(done_).substr(from, to - from)));
    size_t at = Found(from, search(View(done_).substr(from, written - from)));
    if (at != NoEnd) return at;
    // A place straddling the end of `done` lies in this short stretch.
    const size_t near = std::max(from, written - std::min(written, length - 1));
    scratch_.assign(done_, near, written - near);
    scratch_.append(original_, next_, std::min(to - written, length - 1));
    at = Found(near, search(View(scratch_)));
    if (at != NoEnd && at < written) return at;
    return Found(written, search(Tail(written).substr(0, to - written)));
  }

  // Positions from..to - 1 of the text as it stands.
  String Copy(size_t from, size_t to) const {
    String out;
    const size_t written = done_.size();
    if (from < written) out.assign(done_, from, std::min(to, written) - from);
    if (to > written) {
      const size_t begin = std::max(from, written);
      out.append(Tail(begin).substr(0, to - begin));
    }
    return out;
  }

  // Whether positions at..at + what.size() - 1 hold `what`.
  bool Holds(size_t at, View what) const {
    const size_t written = done_.size();
    if (at >= written) return Tail(at).substr(0, what.size()) == what;
    const size_t inDone = std::min(what.size(), written - at);
    return View(done_).substr(at, inDone) == what.substr(0, inDone) &&
           Tail(written).substr(0, what.size() - inDone) == what.substr(inDone);
  }

  void Replace(size_t at, size_t length, View with) {
    if (at + length > done_.size()) Take(at + length - done_.size());
    if (at == done_.size() - length) {
      done_.resize(at);
      done_.append(with);
    } else {
      ReplaceInPlace(done_, at, length, with);
    }
  }

  // Puts the text as it stands back into the original string.
  void Finish() {
    if (next_ == 0) return;  // nothing was replaced
    done_.append(original_, next_);
    original_.swap(done_);
  }

 private:
  static size_t Found(size_t base, size_t offset) {
    return offset == NoEnd ? NoEnd : base + offset;
  }

  void Take(size_t count) {
    done_.append(original_, next_, count);
    next_ += count;
  }

  String& original_;
  String done_;
  size_t next_ = 0;
  mutable String scratch_;
};

constexpr size_t kMaxLabel = 40;
constexpr size_t kMaxSpaces = 8;

template <typename Char>
bool IsLabelChar(Char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

template <typename Char>
bool IsSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Steps i back over up to kMaxSpaces spaces; false when there are more.
template <typename Char>
bool BackOverSpaces(std::basic_string_view<Char> tag, size_t& i) {
  for (size_t n = 0; i > 0 && IsSpace(tag[i - 1]); ++n, --i) {
    if (n == kMaxSpaces) return false;
  }
  return true;
}

template <typename Char>
CharsetRange RangeOf(std::basic_string_view<Char> tag, size_t at, size_t length) {
  const CharsetRange name{at, at + length, false};
  size_t start = at;
  size_t end = at + length;
  while (start > 0 && IsLabelChar(tag[start - 1])) {
    if (end - start == kMaxLabel) return name;
    --start;
  }
  while (end < tag.size() && IsLabelChar(tag[end])) {
    if (end - start == kMaxLabel) return name;
    ++end;
  }
  size_t i = start;
  if (i > 0 && (tag[i - 1] == '"' || tag[i - 1] == '\'')) --i;
  if (!BackOverSpaces(tag, i) || i == 0 || tag[i - 1] != '=') return name;
  --i;
  if (!BackOverSpaces(tag, i) || i < 7) return name;
  constexpr std::string_view kCharset = "charset";
  for (size_t k = 0; k < kCharset.size(); ++k) {
    const Char c = tag[i - kCharset.size() + k];
    if (c != kCharset[k] && c != kCharset[k] - 'a' + 'A') return name;
  }
  return {start, end, true};
}

using SplicedUtf16 = SplicedText<std::u16string>;

// One charset name in the UTF-16 form, with what is known of where it occurs
// in the text as it stands: every place of it that starts in from_..clear_ - 1
// is in `known_`, in order. Tags are visited with rising starts, so each
// stretch of text is scanned once per name; a replacement makes stale only
// what was known near it, and its window is searched again.
class NameTracker {
 public:
  explicit NameTracker(std::string_view name) : length_(name.size()) {
    engine_.PreparePattern(Widen(name), 0);
  }

  size_t length() const { return length_; }

  // The first place of the name at or after `from`, or NoEnd.
  size_t FirstFrom(const SplicedUtf16& text, size_t from) {
    if (from < from_) {
      known_.clear();
      clear_ = from;
    }
    from_ = from;
    while (!known_.empty() && known_.front() < from) known_.pop_front();
    if (!known_.empty()) return known_.front();
    clear_ = std::max(clear_, from);
    const size_t at = FindWithin(text, clear_, text.size());
    if (at == NoEnd) {
      clear_ = text.size();
    } else {
      known_.push_back(at);
      clear_ = at + 1;
    }
    return at;
  }

  // The first place of the name wholly within positions from..to - 1, or NoEnd.
  size_t FindWithin(const SplicedUtf16& text, size_t from, size_t to) {
    return text.Find(from, to, length_, [this](std::u16string_view range) {
      size_t ms;
      size_t me;
      return engine_.SearchFirst(range.data(), range.size(), ms, me) ? ms : NoEnd;
    });
  }

  // Positions at..at + oldLength - 1 now hold newLength units.
  void Replaced(const SplicedUtf16& text, size_t at, size_t oldLength, size_t newLength) {
    if (clear_ + length_ - 1 <= at) return;  // all that is known lies before the change
    // Any place of the name that overlaps the new units starts in this window.
    const size_t windowStart = std::max(from_, at + 1 >= length_ ? at + 1 - length_ : 0);
    auto first = std::lower_bound(known_.begin(), known_.end(), windowStart);
    if (clear_ < at + oldLength) {
      known_.erase(first, known_.end());
      clear_ = windowStart;
      return;
    }
    auto after = std::lower_bound(first, known_.end(), at + oldLength);
    for (auto it = after; it != known_.end(); ++it) *it = *it + newLength - oldLength;
    clear_ = clear_ + newLength - oldLength;
    first = known_.erase(first, after);
    const size_t windowEnd = std::min(text.size(), at + newLength + length_ - 1);
    for (size_t from = windowStart;; ++from) {
      from = FindWithin(text, from, windowEnd);
      if (from == NoEnd) break;
      first = std::next(known_.insert(first, from));
    }
  }

 private:
  TUTBMSearch engine_;
  size_t length_;
  size_t from_ = 0;
  size_t clear_ = 0;
  std::deque<size_t> known_;
};

// The end of each tag (just past its ">"), or NoEnd. Tags that share a ">"
// share one search.
std::vector<size_t> TagEnds(const std::u16string& text, const std::vector<size_t>& starts) {
  TUTBMSearch engine;
  engine.PreparePattern(u">", 0);
  std::vector<size_t> ends(starts.size(), NoEnd);
  size_t end = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (end <= starts[i]) {
      size_t ms;
      size_t me;
      if (!engine.SearchFirst(text.data() + starts[i], text.size() - starts[i], ms, me)) break;
      end = starts[i] + me;
    }
    ends[i] = end;
  }
  return ends;
}

}  // namespace

CharsetRange CharsetRangeOf(std::u16string_view tag, size_t at, size_t length) {
  return RangeOf(tag, at, length);
}

CharsetRange CharsetRangeOf(std::string_view tag, size_t at, size_t length) {
  return RangeOf(tag, at, length);
}

void RewriteMetaCharset(std::u16string& text, std::u16string_view newName) {
  std::vector<size_t> starts;
  {
    TUTBMSearch engine;
    engine.PreparePattern(u"<Meta", 0);
    if (!engine.SearchAll(text)) return;
    starts.resize(engine.ResultCount());
    for (size_t i = 0; i < starts.size(); ++i) {
      size_t matchEnd;
      engine.ResultAt(i, starts[i], matchEnd);
    }
  }
  // Every tag is located before anything is replaced; each replacement then
  // shifts all later tags by its change in length.
  const std::vector<size_t> ends = TagEnds(text, starts);

  std::deque<NameTracker> names;  // the engines cannot be moved
  for (std::string_view name : CharsetNameTable) names.emplace_back(name);
  for (std::string_view label : CharsetLabelTable) names.emplace_back(label);

  SplicedUtf16 current(text);
  ptrdiff_t shift = 0;
  for (size_t i = 0; i < starts.size() && ends[i] != NoEnd; ++i) {
    const size_t start = starts[i] + shift;
    const size_t end = ends[i] + shift;
    for (size_t k = 0; k < names.size(); ++k) {
      NameTracker& name = names[k];
      size_t at = name.FirstFrom(current, start);
      // A name cannot hold a ">", so one that starts inside the tag ends
      // inside it, unless the shifts have moved the end off the ">".
      if (at != NoEnd && at < end && at + name.length() > end)
        at = name.FindWithin(current, start, end);
      if (at == NoEnd || at + name.length() > end) continue;
      // The label around the name, looked at in a window of the tag.
      const size_t from = std::max(start, at - std::min(at, kCharsetLabelReach));
      const size_t to = std::min(end, at + name.length() + kCharsetLabelReach);
      CharsetRange range = CharsetRangeOf(current.Copy(from, to), at - from, name.length());
      if (!range.inLabel && k >= CharsetNameTable.size()) continue;  // a label only there
      range.start += from;
      range.end += from;
      const size_t length = range.end - range.start;
      // A tag that already names the new charset, as written, stays as it is.
      if (length == newName.size() && current.Holds(range.start, newName)) break;
      current.Replace(range.start, length, newName);
      for (NameTracker& other : names) other.Replaced(current, range.start, length, newName.size());
      shift += static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(length);
      break;
    }
  }
  current.Finish();
}

void RewriteMetaCharsetBytes(std::string& bytes, std::string_view newName) {
  // Tags are taken one after another without overlap, so every replacement
  // lies past the ones before it and the search goes on in what is left.
  SplicedText<std::string> current(bytes);
  size_t from = 0;
  for (;;) {
    const std::string_view rest = current.Tail(from);
    const size_t p = FindNoCase("<meta", rest, 1);
    if (p == 0) break;
    size_t g = FindNoCase(">", rest, p);
    if (g == 0) g = rest.size();
    const std::string_view tag = rest.substr(p - 1, g - p + 1);
    ptrdiff_t delta = 0;
    for (size_t k = 0; k < CharsetNameTable.size() + CharsetLabelTable.size(); ++k) {
      const bool label = k >= CharsetNameTable.size();
      const std::string_view name =
          label ? CharsetLabelTable[k - CharsetNameTable.size()] : CharsetNameTable[k];
      const size_t q = FindNoCase(name, tag, 1);
      if (q == 0) continue;
      const CharsetRange range = CharsetRangeOf(tag, q - 1, name.size());
      if (label && !range.inLabel) continue;
      const size_t length = range.end - range.start;
      current.Replace(from + p - 1 + range.start, length, newName);
      delta = static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(length);
      break;
    }
    // The tag's last byte is its ">" (or the text's last byte), where no
    // "<meta" can start: the search goes on just past it.
    const size_t tagEnd = from + g;
    if (current.size() < tagEnd) break;
    from = tagEnd + delta;
  }
  current.Finish();
}

void SpliceBytes(std::string& bytes, std::string_view replacement, size_t start, size_t end) {
  if (start < 1 || end < start || end > bytes.size() + 1) {
    throw std::out_of_range("splice range outside the text");
  }
  bytes.replace(start - 1, end - start, replacement);
}

}  // namespace wenkit
