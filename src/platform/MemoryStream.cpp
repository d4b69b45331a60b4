/*
 * Holds content in a buffer or a file mapping; a mapping that is not empty hides the buffer, so
 * changes must drop it.
 */
#include "platform/MemoryStream.h"

#include "platform/FileReading.h"
#include "platform/ReplacingFile.h"

namespace wenkit {

std::string& MemoryStream::Bytes() {
  if (!mapping_.Empty()) {
    // Copied before the mapping goes, since the view points into it.
    buffer_.assign(mapping_.View());
    mapping_ = FileMapping();
  }
  return buffer_;
}

void MemoryStream::Clear() {
  buffer_.clear();
  mapping_ = FileMapping();
}

void MemoryStream::Assign(std::string content) {
  buffer_ = std::move(content);
  mapping_ = FileMapping();
}

std::string MemoryStream::Take() {
  std::string out = std::move(Bytes());
  // A moved-from string may still hold anything.
  buffer_.clear();
  return out;
}

void MemoryStream::LoadFromFile(const std::string& path, FileState* read) {
  LoadWholeFile(path, buffer_, mapping_, read);
}

void MemoryStream::SaveToFile(const std::string& path, Flush flush, mode_t newMode) const {
  WriteFileReplacing(path, View(), flush, newMode);
}

}  // namespace wenkit
