#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file's text split into lines; each line keeps its own ending so that a
// rewrite reproduces every untouched line exactly.
struct IniText {
  struct Line {
    std::string_view body;    // without its line ending
    std::string_view ending;  // "\r\n", "\n" or "" (a last line without one)
  };

  std::string text;
  bool readable = true;  // false: the file exists but could not be read
  bool writable = true;  // false: the file is read-only
  std::vector<Line> lines;
  std::string newLine = "\n";  // the style of the file's first line ending

  void Split() {
    std::string_view rest = text;
    bool styleSeen = false;
    while (!rest.empty()) {
      size_t lf = rest.find('\n');
      Line line;
      if (lf == std::string_view::npos) {
        line.body = rest;
        rest = {};
      } else {
        size_t bodyEnd = (lf > 0 && rest[lf - 1] == '\r') ? lf - 1 : lf;
        line.body = rest.substr(0, bodyEnd);
        line.ending = rest.substr(bodyEnd, lf + 1 - bodyEnd);
        rest.remove_prefix(lf + 1);
        if (!styleSeen) {
          newLine = std::string(line.ending);
          styleSeen = true;
        }
      }
      lines.push_back(line);
    }
  }

  static std::optional<std::string_view> SectionName(std::string_view body) {
    std::string_view t = Trim(body);
    if (t.empty() || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
  }

  // The position of "=" in a key line, npos for comments and other lines.
  static size_t EqualsOf(std::string_view body) {
    std::string_view t = Trim(body);
    if (t.empty() || t.front() == ';') return std::string_view::npos;
    return body.find('=');
  }

  // The lines [first, last) of the first section named so, or nullopt.
  std::optional<std::pair<size_t, size_t>> FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      auto name = SectionName(lines[i].body);
      if (!name || !SameName(*name, section)) continue;
      size_t end = i + 1;
      while (end < lines.size() && !SectionName(lines[end].body)) ++end;
      return std::make_pair(i + 1, end);
    }
    return std::nullopt;
  }

  // The index of the key's first line in [first, last), or npos.
  size_t FindKey(std::pair<size_t, size_t> range, std::string_view key) const {
    for (size_t i = range.first; i < range.second; ++i) {
      size_t eq = EqualsOf(lines[i].body);
      if (eq != std::string_view::npos && SameName(Trim(lines[i].body.substr(0, eq)), key)) {
        return i;
      }
    }
    return std::string_view::npos;
  }
};

// Several runs may share one program folder and write the settings at the
// same moment. A write reads the file and replaces it whole, so two at once
// could each drop the other's key: writers take turns on an exclusive lock
// of the file's directory. Readers need no turn, a replacement appears whole.
class WriterTurn {
 public:
  explicit WriterTurn(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without the lock the write still goes ahead, as it would alone.
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~WriterTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

 private:
  int fd_ = -1;
};

IniText Load(const std::string& path) {
  IniText ini;
  int attr = FileGetAttr(path);
  // A settings file the user made read-only is not rewritten behind their back.
  ini.writable = attr == -1 || (attr & faReadOnly) == 0;
  if (attr != -1) {
    try {
      ini.text = ReadWholeFile(path);
    } catch (const Error&) {
      // Reads then give their defaults; a write must not replace a file whose
      // content it never saw.
      ini.readable = false;
      return ini;
    }
  }
  ini.Split();
  return ini;
}

}  // namespace

std::optional<int32_t> ParseIniInteger(const std::string& text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  if (s.front() == '$' || s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(s.front() == '$' ? 1 : 2);
    if (s.empty()) return std::nullopt;
    // More than 32 bits is malformed, unless the surplus is leading zeros.
    while (s.size() > 8 && s.front() == '0') s.remove_prefix(1);
    if (s.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : s) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::FindValue(const std::string& section,
                                              const std::string& key) const {
  IniText ini = Load(path_);
  auto range = ini.FindSection(section);
  if (!range) return std::nullopt;
  size_t at = ini.FindKey(*range, key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view body = ini.lines[at].body;
  std::string_view value = Trim(body.substr(IniText::EqualsOf(body) + 1));
  return std::string(value.substr(0, MaxValueLength));
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t def) const {
  auto value = FindValue(section, key);
  if (!value) return def;
  return ParseIniInteger(*value).value_or(def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return FindValue(section, key).value_or(def);
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindValue(section, key).has_value();
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const WriterTurn turn(path_);
  IniText ini = Load(path_);
  if (!ini.readable || !ini.writable) throw IniFileError(path_);

  // The new text is the old one with one line replaced or inserted; every
  // other byte is copied as it was.
  std::string out;
  out.reserve(ini.text.size() + section.size() + key.size() + value.size() + 8);
  auto copyLines = [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      out.append(ini.lines[i].body);
      out.append(ini.lines[i].ending);
    }
  };
  // A new line may follow a last line that had no ending of its own.
  auto endLine = [&] {
    if (!out.empty() && out.back() != '\n') out += ini.newLine;
  };
  const std::string keyLine = key + "=" + value;

  auto range = ini.FindSection(section);
  if (!range) {
    copyLines(0, ini.lines.size());
    endLine();
    out += "[" + section + "]" + ini.newLine + keyLine + ini.newLine;
  } else if (size_t at = ini.FindKey(*range, key); at != std::string_view::npos) {
    copyLines(0, at);
    std::string_view body = ini.lines[at].body;
    out.append(body.substr(0, IniText::EqualsOf(body) + 1));
    out += value;
    out.append(ini.lines[at].ending);
    copyLines(at + 1, ini.lines.size());
  } else {
    // After the section's last line that is not blank, so that blank lines
    // separating it from the next section stay where they are.
    size_t insertAt = range->second;
    while (insertAt > range->first && Trim(ini.lines[insertAt - 1].body).empty()) --insertAt;
    copyLines(0, insertAt);
    endLine();
    out += keyLine + ini.newLine;
    copyLines(insertAt, ini.lines.size());
  }

  try {
    WriteFileReplacing(path_, out);
  } catch (const Error&) {
    throw IniFileError(path_);
  }
}

}  // namespace wenkit
