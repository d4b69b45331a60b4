#pragma once
// A growable in-memory byte stream: the unit of work for a file. The buffer is a std::string so hot
// loops can work on it directly and whole contents can be moved in and out without copies. A large
// file loaded from disk is only mapped, until something changes or takes its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileReading.h"
#include "platform/ReplacingFile.h"

namespace wenkit {

class MemoryStream {
 public:
  size_t Size() const { return View().size(); }
  void Clear();

  // Whole-content access for the conversion passes: to read, and to change
  // in place (which first copies a mapped file's bytes into the buffer).
  std::string_view View() const {
    return mapping_.Empty() ? std::string_view(buffer_) : mapping_.View();
  }
  std::string& Bytes();
  // Replaces the whole content.
  void Assign(std::string content);
  // Moves the whole content out, leaving the stream empty.
  std::string Take();

  // Replaces the content with the whole file (see LoadWholeFile). The file
  // is opened for reading and shared with readers only (a shared advisory
  // lock): "Cannot open file %s" when it cannot be opened or another process
  // holds it exclusively, "Stream read error" when reading fails. read, when
  // given, receives the file's state as it was read.
  void LoadFromFile(const std::string& path, FileState* read = nullptr);
  // Saves the whole content to path, replacing it safely (see
  // WriteFileReplacing in ReplacingFile.h).
  void SaveToFile(const std::string& path, Flush flush = Flush::WhenReplacing,
                  mode_t newMode = 0666) const;

 private:
  std::string buffer_;
  FileMapping mapping_;  // when not empty, the content instead of the buffer
};

}  // namespace wenkit
