#pragma once
// Reading whole files: the program's own (settings, phrase data, index) and
// the inputs of a conversion, copied or mapped into memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace wenkit {

struct FileState;

// A large file is mapped rather than read, and gives up its cached pages
// before it is replaced. Below this size, either would cost more than it saves.
constexpr size_t kLargeFileSize = 1 << 20;

// Reads a whole file of the program's own (settings, phrase data, index),
// taking no lock, so that no other process can keep it from being read.
// Raises "Cannot open file %s" when it cannot be opened or is no regular
// file, and "Stream read error" when reading fails.
std::string ReadWholeFile(const std::string& path);

// A file's bytes mapped read-only into memory; the view ends with the object.
class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;

  std::string_view View() const { return {static_cast<const char*>(data_), size_}; }
  bool Empty() const { return data_ == nullptr; }

 private:
  friend void LoadWholeFile(const std::string&, std::string&, FileMapping&, FileState*);
  friend FileMapping MapWholeFile(const std::string&);
  FileMapping(void* data, size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  size_t size_ = 0;
};

// The whole of one of the program's own files, as ReadWholeFile reads it
// (errors), mapped read-only instead of copied: its pages are those of the
// page cache, none of them fresh. An empty file gives an empty mapping.
FileMapping MapWholeFile(const std::string& path);

// The whole of an input file, as ReadWholeFile reads it (errors), with three
// differences: every link on its path is checked by the protected-links rule
// (PathWalk.h), a forbidden one raising "Cannot open file %s"; it is read
// under a shared, non-blocking advisory lock, so that
// a file another process holds exclusively raises "Cannot open file %s" (as
// a LockedFileError); and
// a large file is mapped into memory rather than read, so that
// it costs neither a copy nor fresh memory. Either data holds the bytes and
// mapping is empty, or mapping holds them and data is empty. A mapped file
// cut short by another program while it is in use ends the process with the
// read error (see HandleMappedFileFaults). read, when given, receives the
// state of the file as it was opened for the read.
void LoadWholeFile(const std::string& path, std::string& data, FileMapping& mapping,
                   FileState* read = nullptr);

// Turns the fault the system raises when a mapped file shrinks under the
// program into the uncaught read-error report and exit status 1, removing
// the temporary files first (see TemporaryFiles.h).
void HandleMappedFileFaults();

}  // namespace wenkit
