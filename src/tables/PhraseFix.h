#pragma once
#include <atomic>

#include "platform/MemoryStream.h"
#include "tables/PhraseLookup.h"
#include "tables/PhraseTables.h"

namespace wenkit {

// Replaces every phrase of the lookup's set in the stream (the Big5 set over
// Big5 text, the GBK set over GBK text).
void FixPhrases(MemoryStream& stream, const PhraseLookup& lookup);

// The same pass as the rules state it, over the lists and the key table
// themselves: each character's slot, then its run of entries in list order
// until one matches. It needs nothing built, which makes it the faster for a
// short text; the lookup's pass is checked against it.
void FixPhrasesPlain(MemoryStream& stream, PhraseSet set, const PhraseLists& lists);

// One loaded set and its pass. Building the lookup costs about as much as
// the plain pass over some kilobytes of text, so a text shorter than
// kLookupWorthBytes takes the plain pass, and the lookup is built at the
// first longer one (on whichever thread comes first).
class PhrasePass {
 public:
  static constexpr size_t kLookupWorthBytes = 16 * 1024;

  PhrasePass(PhraseSet set, PhraseLists lists) : set_(set), lists_(std::move(lists)) {}
  PhrasePass(PhrasePass&& other) noexcept;
  PhrasePass& operator=(PhrasePass&&) = delete;
  ~PhrasePass() { delete lookup_.load(); }

  PhraseSet Set() const { return set_; }
  const PhraseLists& Lists() const { return lists_; }
  const PhraseLookup& Lookup() const;

 private:
  PhraseSet set_;
  PhraseLists lists_;
  mutable std::atomic<const PhraseLookup*> lookup_{nullptr};
};

// The pass that pays for the stream's length.
void FixPhrases(MemoryStream& stream, const PhrasePass& pass);

}  // namespace wenkit
