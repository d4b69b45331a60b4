/*
 * Replaces the charset named in each meta tag with a new name, at most once per tag, in a UTF-16
 * form and a byte form. Both try the names of CharsetNameTable and then those of
 * CharsetLabelTable, and a label counts only where CharsetRangeOf finds it in label position. The
 * UTF-16 form records all tags first and corrects the later offsets after a splice, while the byte
 * form looks for the next tag after each one. Offsets count from 0 in the first; positions count
 * from 1 in the second, where 0 means not found.
 */
#pragma once
// The meta charset rewrite done the plain way, each replacement spliced into
// the text in place and every tag searched over its whole range: quadratic on
// large pages, but simple enough to trust as the model of the fast forms.
#include <string>
#include <string_view>
#include <vector>

#include "convert/HtmlCharset.h"
#include "convert/constant.h"
#include "encoding/UnicodeCodec.h"
#include "platform/ByteSearch.h"
#include "search/USearch.h"

namespace wenkit::fuzz {

inline void ModelRewriteMetaCharset(std::u16string& text, std::u16string_view newName) {
  // Marks a tag with no ">" after it. Such a tag is left unchanged here, whereas the byte form
  // lets it run to the end of the text.
  constexpr size_t noEnd = static_cast<size_t>(-1);
  TUTBMSearch engine;
  engine.PreparePattern(u"<Meta", 0);
  if (!engine.SearchAll(text)) return;
  const size_t tagCount = engine.ResultCount();
  std::vector<size_t> starts(tagCount);
  std::vector<size_t> ends(tagCount);
  for (size_t i = 0; i < tagCount; ++i) {
    size_t matchEnd;
    engine.ResultAt(i, starts[i], matchEnd);
  }
  for (size_t i = 0; i < tagCount; ++i) {
    engine.Reset();
    engine.PreparePattern(u">", 0);
    size_t ms;
    size_t me;
    // The match is relative to the tag's start, and me lies just past the ">". The search does not
    // stop at the next tag, so in "<meta<meta gbk>" both tags end at offset 15.
    const bool found = engine.SearchFirst(text.data() + starts[i], text.size() - starts[i], ms, me);
    ends[i] = found ? starts[i] + me : noEnd;
  }
  for (size_t i = 0; i < tagCount; ++i) {
    if (ends[i] == noEnd) continue;
    // Table order decides, not the place in the tag: the first name found anywhere in it is used.
    for (size_t k = 0; k < CharsetNameTable.size() + CharsetLabelTable.size(); ++k) {
      const bool label = k >= CharsetNameTable.size();
      const std::string_view ascii =
          label ? CharsetLabelTable[k - CharsetNameTable.size()] : CharsetNameTable[k];
      const std::u16string name(ascii.begin(), ascii.end());
      engine.Reset();
      engine.PreparePattern(name, 0);
      size_t ms;
      size_t me;
      if (!engine.SearchFirst(text.data() + starts[i], ends[i] - starts[i], ms, me)) continue;
      const CharsetRange range = CharsetRangeOf(
          std::u16string_view(text).substr(starts[i], ends[i] - starts[i]), ms, me - ms);
      if (label && !range.inLabel) continue;
      // The splice takes positions counted from 1: a tag at offset 10 with range.start 14 is
      // spliced from 25.
      SpliceUtf16(text, newName, starts[i] + range.start + 1, starts[i] + range.end + 1);
      const ptrdiff_t delta =
          static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(range.end - range.start);
      // The recorded offsets predate the splice. A negative delta wraps in size_t and so still
      // subtracts; noEnd must stay untouched or it would pass for a real end.
      for (size_t later = i + 1; later < tagCount; ++later) {
        starts[later] += delta;
        if (ends[later] != noEnd) ends[later] += delta;
      }
      break;
    }
  }
}

inline void ModelRewriteMetaCharsetBytes(std::string& bytes, std::string_view newName) {
  size_t position = 1;
  for (;;) {
    ptrdiff_t delta = 0;
    const size_t p = FindNoCase("<meta", bytes, position);
    if (p == 0) return;
    size_t g = FindNoCase(">", bytes, p);
    if (g == 0) g = bytes.size();
    // p counts from 1, so the tag starts at p - 1. In "x<meta charset=gbk>" p is 2 and g is 19,
    // which gives 18 characters, the ">" included.
    const std::string tag = bytes.substr(p - 1, g - p + 1);
    for (size_t k = 0; k < CharsetNameTable.size() + CharsetLabelTable.size(); ++k) {
      const bool label = k >= CharsetNameTable.size();
      const std::string_view name =
          label ? CharsetLabelTable[k - CharsetNameTable.size()] : CharsetNameTable[k];
      const size_t q = FindNoCase(name, tag, 1);
      if (q == 0) continue;
      const CharsetRange range = CharsetRangeOf(tag, q - 1, name.size());
      if (label && !range.inLabel) continue;
      SpliceBytes(bytes, newName, p + range.start, p + range.end);
      delta =
          static_cast<ptrdiff_t>(newName.size()) - static_cast<ptrdiff_t>(range.end - range.start);
      break;
    }
    // g was found before the splice, so delta carries it to the same place in the changed text;
    // without a replacement delta is 0.
    position = g + delta;
    if (bytes.size() < g) return;
  }
}

}  // namespace wenkit::fuzz
