// The Boyer-Moore engine against the plain reference search, over texts and
// patterns drawn from an alphabet of case traps and surrogates.
#include <cstdlib>

#include "FuzzSupport.h"
#include "support/ReferenceSearch.h"

namespace {
// Each input byte after the first picks one entry here, modulo the table's size, to build first
// the pattern and then the text. One prepared engine then runs a full search and a first-match
// search, and both must agree with the reference. Since the engine is reused, state left over from
// the full search would show in the second.
const std::u16string_view kAlphabet[] = {
    u"a",      u"i",      u"I",      u"\u0130", u"\u0131", u"\U0001F600", u"\U0001F601", u"\xD83D",
    u"\xDE00", u"\xDC00", u"k",      u"K",      u"\u212A", u"s",          u"S",          u"\u017F",
    u"\u03C3", u"\u03C2", u"\u03A3", u"<",      u"m",      u"E",          u"\u4E2D",     u"\u4E61",
    u"\u0169", u"\u01C4", u"\u01C5", u"\u01C6", u"\0"};
constexpr size_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wenkit;
  fuzz::Input in(data, size);
  const uint8_t head = in.Byte();
  const SearchFlags flags = head & 0x80 ? CaseSensitive : 0;
  // A head of 0x82 means case-sensitive with three pattern items; an item may be two units long,
  // so eight items can make sixteen units.
  const size_t patternItems = 1 + (head & 0x07);
  std::u16string pattern;
  std::u16string text;
  std::string rest = in.Rest();
  for (size_t i = 0; i < rest.size(); ++i) {
    (i < patternItems ? pattern : text) += kAlphabet[static_cast<uint8_t>(rest[i]) % kAlphabetSize];
  }
  TUTBMSearch engine;
  engine.PreparePattern(pattern, flags);
  engine.SearchAll(text);
  if (reference::Recorded(engine) != reference::RefSearch(pattern, text, flags, false))
    std::abort();
  size_t start = 0;
  size_t end = 0;
  const reference::Matches first = reference::RefSearch(pattern, text, flags, true);
  if (engine.SearchFirst(text, start, end) != !first.empty()) std::abort();
  // Positions are compared only when the reference found a match.
  if (!first.empty() && std::make_pair(start, end) != first[0]) std::abort();
  return 0;
}
