#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "platform/FileSystem.h"

namespace wenkit {

std::string& MemoryStream::Bytes() {
  if (!mapping_.Empty()) {
    buffer_.assign(mapping_.View());
    mapping_ = FileMapping();
  }
  return buffer_;
}

size_t MemoryStream::Read(void* dest, size_t count) {
  const std::string_view bytes = View();
  if (position_ >= bytes.size()) return 0;
  size_t n = std::min(count, bytes.size() - position_);
  std::memcpy(dest, bytes.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::Write(const void* src, size_t count) {
  if (count == 0) return;
  std::string& bytes = Bytes();
  if (position_ + count > bytes.size()) bytes.resize(position_ + count);
  std::memcpy(bytes.data() + position_, src, count);
  position_ += count;
}

void MemoryStream::SetSize(size_t size) {
  Bytes().resize(size);
  if (position_ > size) position_ = size;
}

void MemoryStream::Clear() {
  buffer_.clear();
  mapping_ = FileMapping();
  position_ = 0;
}

void MemoryStream::Assign(std::string content) {
  buffer_ = std::move(content);
  mapping_ = FileMapping();
  position_ = 0;
}

std::string MemoryStream::Take() {
  std::string out = std::move(Bytes());
  buffer_.clear();
  position_ = 0;
  return out;
}

void MemoryStream::LoadFromFile(const std::string& path) {
  LoadWholeFile(path, buffer_, mapping_);
  position_ = 0;
}

void MemoryStream::SaveToFile(const std::string& path, Flush flush) const {
  WriteFileReplacing(path, View(), flush);
}

}  // namespace wenkit
