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
// the plain pass over some kilobytes of text, so texts take the plain pass
// until they come to kLookupWorthBytes, alone or together (the files of a
// batch, a library's many small texts); then the lookup is built, once, on
// whichever thread comes first, and every later text takes it.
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
  // Whether a text of this size is to take the lookup: true once it is
  // built, or once the texts so far, this one included, reach
  // kLookupWorthBytes.
  bool LookupPays(size_t textSize) const;

 private:
  PhraseSet set_;
  PhraseLists lists_;
  mutable std::atomic<const PhraseLookup*> lookup_{nullptr};
  mutable std::atomic<size_t> plainBytes_{0};  // taken by the plain pass so far
};

// The pass that pays for the stream's length.
void FixPhrases(MemoryStream& stream, const PhrasePass& pass);

}  // namespace wenkit
