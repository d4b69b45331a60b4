#pragma once
// Where a text that arrives a piece at a time may be cut, so that converting
// the part before the cut and the part after it, each on its own, gives the
// bytes of the whole. The cuts are the line feeds of LinePieces (no phrase
// holds one; the decoders read one as a character of its own), taken only
// outside an HTML tag when meta tags are rewritten and outside a numeric
// reference when those are decoded: both may run over lines.
#include <cstddef>
#include <string_view>

#include "convert/ConvertOptions.h"
#include "encoding/constant.h"

namespace wenkit {

class StreamCuts {
 public:
  // options.CodeIn is the text's code, known.
  explicit StreamCuts(const ConvertOptions& options);

  // Looks at the held bytes not looked at yet (held begins at the last cut
  // taken and has only grown since) and returns the last cut found in held
  // so far, 0 when none. Bytes that the next ones could still change the
  // reading of are left for a later call.
  size_t Find(std::string_view held);

  // held lost its first cut bytes, cut being what Find returned.
  void Take(size_t cut);

 private:
  CodeKind code_;
  bool tags_;        // meta tags are rewritten: no cut inside a tag
  bool references_;  // references are decoded: no cut inside one
  size_t seen_ = 0;  // bytes of held looked at
  size_t cut_ = 0;   // the last cut found
  bool tagOpen_ = false;        // a "<" since the last ">" that stands alone
  bool referenceOpen_ = false;  // a "&#" since the last ";"
  bool afterAmpersand_ = false;
  bool leadPending_ = false;  // code pages: the last byte looked at is a lead
};

}  // namespace wenkit
