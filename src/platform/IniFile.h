#pragma once
// The settings file: "[Section]" lines and "key=value" lines below them.
// Section and key names match without regard to ASCII case. Every write
// rewrites the file at once (safely, see WriteFileReplacing): the key's value
// is replaced in place, or the key is added at the end of its section, and
// every other line stays as it was; a missing file or section is created. A
// value is read up to 2047 characters. A failed write raises "Unable to write
// to %s" with the file's path.
#include <cstdint>
#include <string>
#include <vector>

namespace wenkit {

class IniFile {
 public:
  explicit IniFile(std::string path);  // a missing file is no error
  const std::string& Path() const { return path_; }

  // Decimal digits with an optional sign, or hexadecimal after "$", "0x" or
  // "0X"; a missing key, an empty or malformed value gives the default.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);  // "1"/"0"
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
  std::vector<std::string> lines_;
  std::string lineEnd_ = "\n";  // the file's own line ending is kept on rewrite
};

}  // namespace wenkit
