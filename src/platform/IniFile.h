#pragma once
// The settings file: "[Section]" lines and "key=value" lines below them.
// Section and key names match without regard to ASCII case; blanks around
// names and values are ignored, and lines beginning with ";" are comments.
// Every call reads the file afresh, so two objects on one file never undo
// each other's writes. Every write rewrites the file at once (safely, see
// WriteFileReplacing): the key's value is replaced in place, or the key is
// added at the end of its section, and every other line stays byte for byte
// as it was, line endings included; a missing file or section is created. A
// value is read up to 2047 characters. A failed write raises "Unable to write
// to %s" with the file's path; so does a write to a read-only file, to one
// that exists but cannot be read, and one that does not get its turn.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wenkit {

class FolderTurn;
struct IniText;

// The settings file as read once: every read answers from the text read when
// the snapshot was taken (missing or unreadable: every read its default), so
// that a run reads the file once, whatever number of keys it looks at.
class IniSnapshot {
 public:
  static constexpr size_t MaxValueLength = 2047;

  explicit IniSnapshot(const std::string& path);

  // The reads of IniFile below, as the file was.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

 private:
  std::optional<std::string> FindValue(const std::string& section, const std::string& key) const;

  std::shared_ptr<const IniText> ini_;
};

class IniFile {
 public:
  // The longest value a read returns; longer values are cut.
  static constexpr size_t MaxValueLength = IniSnapshot::MaxValueLength;

  explicit IniFile(std::string path);  // a missing file is no error
  const std::string& Path() const { return path_; }

  // Decimal digits with an optional sign, or hexadecimal after "$", "0x" or
  // "0X" (up to 32 bits, taken as a two's-complement pattern); a missing key,
  // an empty or malformed value, or one outside the 32-bit range gives the
  // default.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  // An integer, nonzero on.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  // Several keys of one section in one rewrite, so that no reader ever sees
  // some of them new and others old; for a writer that already holds the
  // turn of the file's folder.
  void WriteStrings(const std::string& section,
                    const std::vector<std::pair<std::string, std::string>>& values,
                    const FolderTurn& held);
  void WriteBool(const std::string& section, const std::string& key, bool value);  // "1"/"0"
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  void Write(const std::string& section,
             const std::vector<std::pair<std::string, std::string>>& values);

  std::string path_;
};

// The integer rule of the settings file on its own: nullopt when malformed.
std::optional<int32_t> ParseIniInteger(const std::string& text);

}  // namespace wenkit
