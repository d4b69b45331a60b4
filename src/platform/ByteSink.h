#pragma once
// Where converted bytes go, in order: a string in memory, or a file written
// while the conversion runs (ReplacingFile in FileSystem.h).
#include <string>
#include <string_view>

namespace wenkit {

class ByteSink {
 public:
  virtual void Append(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Collects the bytes in a string.
class StringSink final : public ByteSink {
 public:
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace wenkit
