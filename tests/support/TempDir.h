#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
#include <string>
#include <string_view>

namespace wenkit::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing "/".
  const std::string& Path() const { return path_; }
  // The path of name inside the directory.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Whole-file helpers for fixtures.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

}  // namespace wenkit::test
