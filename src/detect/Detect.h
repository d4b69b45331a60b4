#pragma once
// Input encoding detection: byte-order mark, UTF-8 test, GBK/Big5 statistics.
#include "cli/constant.h"
#include "platform/MemoryStream.h"

namespace wenkit {

// The encoding of the stream's whole content, CodeNone when unsure; the
// stream's content is left as it was.
CodeKind DetectEncoding(MemoryStream& stream);
CodeKind DetectByteOrderMark(MemoryStream& stream);
// Reads from the stream's position; the position is 0 afterwards.
bool LooksLikeUtf8(MemoryStream& stream);

}  // namespace wenkit
