#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "platform/FileSystem.h"

namespace wenkit {

size_t MemoryStream::Read(void* dest, size_t count) {
  if (position_ >= buffer_.size()) return 0;
  size_t n = std::min(count, buffer_.size() - position_);
  std::memcpy(dest, buffer_.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::Write(const void* src, size_t count) {
  if (count == 0) return;
  if (position_ + count > buffer_.size()) buffer_.resize(position_ + count);
  std::memcpy(buffer_.data() + position_, src, count);
  position_ += count;
}

void MemoryStream::SetSize(size_t size) {
  buffer_.resize(size);
  if (position_ > size) position_ = size;
}

void MemoryStream::Clear() {
  buffer_.clear();
  position_ = 0;
}

void MemoryStream::Assign(std::string content) {
  buffer_ = std::move(content);
  position_ = 0;
}

std::string MemoryStream::Take() {
  std::string out = std::move(buffer_);
  buffer_.clear();
  position_ = 0;
  return out;
}

void MemoryStream::LoadFromFile(const std::string& path) {
  Assign(ReadWholeFile(path));
}

void MemoryStream::SaveToFile(const std::string& path) const { WriteFileReplacing(path, buffer_); }

}  // namespace wenkit
