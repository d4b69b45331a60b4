#pragma once
// A growable in-memory byte stream with a position: the unit of work for a
// file. The buffer is a std::string so hot loops can work on it directly and
// whole contents can be moved in and out without copies. A large file loaded
// from disk is only mapped, until something changes or takes its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace wenkit {

class MemoryStream {
 public:
  size_t Size() const { return View().size(); }
  size_t Position() const { return position_; }
  // Positions past the end are allowed; a later write fills the gap with zeros.
  void Seek(size_t position) { position_ = position; }

  // Reads up to count bytes from the position; returns how many were read.
  size_t Read(void* dest, size_t count);
  // Writes at the position, growing the stream as needed.
  void Write(const void* src, size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Changes the size; the position is kept unless it would lie past the end.
  void SetSize(size_t size);
  void Clear();

  // Whole-content access for the conversion passes: to read, and to change
  // in place (which first copies a mapped file's bytes into the buffer).
  std::string_view View() const {
    return mapping_.Empty() ? std::string_view(buffer_) : mapping_.View();
  }
  std::string& Bytes();
  // Replaces the whole content; position 0.
  void Assign(std::string content);
  // Moves the whole content out, leaving the stream empty; position 0.
  std::string Take();

  // Replaces the content with the whole file (see LoadWholeFile). The file
  // is opened for reading and shared with readers only (a shared advisory
  // lock): "Cannot open file %s" when it cannot be opened or another process
  // holds it exclusively, "Stream read error" when reading fails.
  void LoadFromFile(const std::string& path);
  // Saves the whole content to path, replacing it safely (see
  // WriteFileReplacing in FileSystem.h).
  void SaveToFile(const std::string& path, Flush flush = Flush::WhenReplacing) const;

 private:
  std::string buffer_;
  FileMapping mapping_;  // when not empty, the content instead of the buffer
  size_t position_ = 0;
};

}  // namespace wenkit
