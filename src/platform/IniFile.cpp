#include "platform/IniFile.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Error.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/FolderTurn.h"
#include "platform/PathParts.h"
#include "platform/ReplacingFile.h"

namespace wenkit {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line of the settings text: its body without the line ending, the
// ending ("\r\n", "\n", or "" for a last line without one), and where the
// next line starts.
struct IniLine {
  std::string_view body;
  std::string_view ending;
  size_t next;
};

IniLine LineAt(std::string_view text, size_t at) {
  const size_t lf = text.find('\n', at);
  if (lf == std::string_view::npos) return {text.substr(at), {}, text.size()};
  const size_t bodyEnd = (lf > at && text[lf - 1] == '\r') ? lf - 1 : lf;
  return {text.substr(at, bodyEnd - at), text.substr(bodyEnd, lf + 1 - bodyEnd), lf + 1};
}

}  // namespace

// The file's text, read through line by line where it lies, so that a read
// costs little more memory than the file's size and a rewrite reproduces every
// untouched byte. A UTF-8 mark at the start, as editors often write one, is
// no part of the first line and stays in place when the file is rewritten.
struct IniText {
  static constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

  std::string text;
  bool readable = true;  // false: the file exists but could not be read
  bool writable = true;  // false: the file is read-only

  size_t FirstLine() const { return text.starts_with(Utf8Mark) ? Utf8Mark.size() : 0; }

  // The style of the file's first line ending.
  std::string NewLine() const {
    const size_t lf = text.find('\n');
    return (lf != std::string::npos && lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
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

  // The byte range [first, last) of the lines of the first section named so
  // (the lines below its header), or nullopt.
  std::optional<std::pair<size_t, size_t>> FindSection(std::string_view section) const {
    for (size_t at = FirstLine(); at < text.size();) {
      const IniLine line = LineAt(text, at);
      at = line.next;
      auto name = SectionName(line.body);
      if (!name || !SameIgnoringAsciiCase(*name, section)) continue;
      size_t end = at;
      while (end < text.size() && !SectionName(LineAt(text, end).body))
        end = LineAt(text, end).next;
      return std::make_pair(at, end);
    }
    return std::nullopt;
  }

  // Where the key's first line in the range starts, or npos.
  size_t FindKey(std::pair<size_t, size_t> range, std::string_view key) const {
    for (size_t at = range.first; at < range.second;) {
      const IniLine line = LineAt(text, at);
      size_t eq = EqualsOf(line.body);
      if (eq != std::string_view::npos && SameIgnoringAsciiCase(Trim(line.body.substr(0, eq)), key))
        return at;
      at = line.next;
    }
    return std::string_view::npos;
  }

  // Just past the range's last line that is not blank, or its start.
  size_t AfterLastFilledLine(std::pair<size_t, size_t> range) const {
    size_t after = range.first;
    for (size_t at = range.first; at < range.second;) {
      const IniLine line = LineAt(text, at);
      at = line.next;
      if (!Trim(line.body).empty()) after = at;
    }
    return after;
  }
};

namespace {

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

IniSnapshot::IniSnapshot(const std::string& path)
    : ini_(std::make_shared<const IniText>(Load(path))) {}

std::optional<std::string> IniSnapshot::FindValue(const std::string& section,
                                                  const std::string& key) const {
  auto range = ini_->FindSection(section);
  if (!range) return std::nullopt;
  size_t at = ini_->FindKey(*range, key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view body = LineAt(ini_->text, at).body;
  std::string_view value = Trim(body.substr(IniText::EqualsOf(body) + 1));
  return std::string(value.substr(0, MaxValueLength));
}

int32_t IniSnapshot::ReadInteger(const std::string& section, const std::string& key,
                                 int32_t def) const {
  auto value = FindValue(section, key);
  if (!value) return def;
  return ParseIniInteger(*value).value_or(def);
}

bool IniSnapshot::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::string IniSnapshot::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  return FindValue(section, key).value_or(def);
}

bool IniSnapshot::ValueExists(const std::string& section, const std::string& key) const {
  return FindValue(section, key).has_value();
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t def) const {
  return IniSnapshot(path_).ReadInteger(section, key, def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return IniSnapshot(path_).ReadBool(section, key, def);
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return IniSnapshot(path_).ReadString(section, key, def);
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  return IniSnapshot(path_).ValueExists(section, key);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const FolderTurn turn(ParentDir(path_));
  if (turn.TimedOut()) throw IniFileError(path_);
  Write(section, {{key, value}});
}

void IniFile::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& values,
                           const FolderTurn& held) {
  if (held.TimedOut()) throw IniFileError(path_);
  Write(section, values);
}

namespace {

// The text with one line replaced or inserted; every other byte is copied as
// it was.
std::string WithValue(const IniText& ini, const std::string& section, const std::string& key,
                      const std::string& value) {
  const std::string_view text = ini.text;
  const std::string newLine = ini.NewLine();
  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  // A new line may follow a last line that had no ending of its own.
  auto endLine = [&] {
    if (out.size() > ini.FirstLine() && out.back() != '\n') out += newLine;
  };
  const std::string keyLine = key + "=" + value;

  auto range = ini.FindSection(section);
  if (!range) {
    out.append(text);
    endLine();
    out += "[" + section + "]" + newLine + keyLine + newLine;
  } else if (size_t at = ini.FindKey(*range, key); at != std::string_view::npos) {
    const IniLine line = LineAt(text, at);
    out.append(text.substr(0, at));
    out.append(line.body.substr(0, IniText::EqualsOf(line.body) + 1));
    out += value;
    out.append(line.ending);
    out.append(text.substr(line.next));
  } else {
    // After the section's last line that is not blank, so that blank lines
    // separating it from the next section stay where they are.
    const size_t insertAt = ini.AfterLastFilledLine(*range);
    out.append(text.substr(0, insertAt));
    endLine();
    out += keyLine + newLine;
    out.append(text.substr(insertAt));
  }
  return out;
}

}  // namespace

void IniFile::Write(const std::string& section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
  IniText ini = Load(path_);
  if (!ini.readable || !ini.writable) throw IniFileError(path_);
  for (const auto& [key, value] : values) ini.text = WithValue(ini, section, key, value);

  try {
    WriteFileReplacing(path_, ini.text);
  } catch (const Error& e) {
    throw IniFileError(path_, e.Cause());
  }
}

}  // namespace wenkit
