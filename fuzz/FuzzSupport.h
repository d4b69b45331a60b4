#pragma once
// Small helpers shared by the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/ConvertTables.h"
#include "tables/CodeTables.h"
#include "tables/FaceSources.h"
#include "tables/PhraseTables.h"

namespace wenkit::fuzz {

// Reads the input front to back: a few control bytes first, the rest as data.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return out;
  }
  std::u16string RestAsUtf16() {
    std::u16string out((size_ - pos_) / 2, u'\0');
    for (auto& unit : out) {
      unit = static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
      pos_ += 2;
    }
    pos_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A private data folder holding copies of the default phrase data (its name
// ends in "/"), removed at exit.
inline const std::string& DefaultDataDir() {
  namespace fs = std::filesystem;
  static const std::string dir = [] {
    std::string templ = (fs::temp_directory_path() / "wenkit-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    for (const char* name : {"gbfix.dat", "b5fix.dat"}) {
      fs::copy_file(fs::path(WENKIT_SOURCE_DIR) / "resources" / name, fs::path(templ) / name);
    }
    return templ + "/";
  }();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  });
  return dir;
}

// The code tables and both default phrase sets, loaded from DefaultDataDir once.
inline const ConvertTables& DefaultTables() {
  static const ConvertTables tables(LoadCodeTables(),
                                    LoadPhraseTables(PhraseSet::Big5, DefaultDataDir()),
                                    LoadPhraseTables(PhraseSet::Gbk, DefaultDataDir()));
  return tables;
}

// The same with the Unicode typeface of both faces, which output that holds
// every character then takes.
inline const ConvertTables& DefaultTablesWithFaces() {
  static const ConvertTables tables(LoadCodeTables(),
                                    LoadPhraseTables(PhraseSet::Big5, DefaultDataDir()),
                                    LoadPhraseTables(PhraseSet::Gbk, DefaultDataDir()),
                                    LoadUnicodeFace(Traditional, "", {}),
                                    LoadUnicodeFace(Simplified, "", {}));
  return tables;
}

}  // namespace wenkit::fuzz
