#pragma once
// The standard streams as the data's source and destination: standard input
// read to its end, standard output written as the output is made.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSink.h"
#include "platform/FileSystem.h"

namespace wenkit {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the run opens later takes a standard stream's number (and the
// progress lines meant for standard output). Call first, on one thread.
void OpenClosedStandardDescriptors();

// Everything an open descriptor gives until its end: a pipe, a terminal or a
// file. Raises "Stream read error" when reading fails.
std::string ReadToEnd(int fd);

// True when path names the very file that descriptor fd has open (same
// device and inode): for standard output /dev/stdout, /dev/fd/1, or the file
// it was redirected to.
bool IsSameOpenFile(const std::string& path, int fd);

// The files standard output and standard error have open, where they can be
// told; looked at once, a run compares its outputs' names with them.
struct StandardStreamFiles {
  std::optional<FileId> Output;
  std::optional<FileId> Error;
  static StandardStreamFiles Now();
};

// Bytes written to an open descriptor in the order they come, gathered into
// pieces of a useful size; Flush writes what is left. Raises "Stream write
// error" when a write fails.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd);
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

  void Append(std::string_view bytes) override;
  void Flush();

 private:
  int fd_;
  std::vector<char> buffer_;
};

}  // namespace wenkit
