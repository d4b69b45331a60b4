#include "files/MaskList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/AsciiCase.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace wenkit {
namespace {

std::string_view Trim(std::string_view item) {
  while (!item.empty() && static_cast<unsigned char>(item.front()) <= 32) item.remove_prefix(1);
  while (!item.empty() && static_cast<unsigned char>(item.back()) <= 32) item.remove_suffix(1);
  return item;
}

}  // namespace

std::string LowerCaseName(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

MaskList::MaskList(std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') {
      items_.push_back(LowerCaseName(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start < text.size()) items_.push_back(LowerCaseName(text.substr(start)));
  masks_.resize(items_.size());
  malformed_.resize(items_.size());
  for (size_t k = 0; k < items_.size(); ++k) {
    const std::string_view mask = Trim(items_[k]);
    // An empty mask would match every name; leaving it out keeps stray commas harmless.
    if (mask.empty()) continue;
    try {
      masks_[k].emplace(mask);
    } catch (const EMaskError&) {
      malformed_[k] = true;
    }
  }
}

bool MaskList::Matches(std::string_view text) const {
  const std::string lowered = LowerCaseName(text);
  for (size_t k = 0; k < masks_.size(); ++k) {
    if (malformed_[k]) throw EMaskError();
    if (masks_[k] && masks_[k]->Matches(lowered)) return true;
  }
  return false;
}

bool IsIgnoredName(const MaskList& ignoreList, const std::string& name) {
  return ignoreList.Matches(name);
}

bool IsHtmlType(const MaskList& htmlTypeList, const std::string& path) {
  return FileExists(path) && htmlTypeList.Matches(path);
}

namespace {

// A file format told by its first bytes: head at the start and, when given,
// tail at tailAt. Every one holds a byte no text holds (a NUL or another
// control character, or a byte no Chinese encoding begins a character with),
// or stands at a fixed place no text puts it, so no text file is taken for one.
struct Signature {
  std::string_view head;
  std::string_view tail = {};
  size_t tailAt = 0;
};

using namespace std::string_view_literals;

const Signature kBinarySignatures[] = {
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv},      // compound document (Office 97-2003)
    {"\x89PNG\r\n\x1A\n"sv},                     // PNG
    {"GIF87a"sv},                                // GIF
    {"GIF89a"sv},                                //
    {"\xFF\xD8\xFF"sv},                          // JPEG
    {"RIFF"sv, "WEBP"sv, 8},                     // WebP
    {"RIFF"sv, "WAVE"sv, 8},                     // WAV
    {"RIFF"sv, "AVI "sv, 8},                     // AVI
    {"\x1F\x8B"sv},                              // gzip
    {"BZh"sv, "1AY&SY"sv, 4},                    // bzip2, after the block size digit
    {"BZh"sv, "\x17\x72\x45\x38\x50\x90"sv, 4},  // bzip2, empty
    {"\xFD\x37zXZ\0"sv},                         // xz
    {"\x28\xB5\x2F\xFD"sv},                      // zstd
    {"PK\x03\x04"sv},                            // zip, and the office, jar and epub files in it
    {"PK\x05\x06"sv},                            // zip, empty
    {"PK\x07\x08"sv},                            // zip, spanned
    {"7z\xBC\xAF\x27\x1C"sv},                    // 7z
    {"Rar!\x1A\x07"sv},                          // rar
    {""sv, "ustar\0"sv, 257},                    // tar
    {""sv, "ustar  \0"sv, 257},                  // tar (GNU)
    {"%PDF-"sv},                                 // PDF
    {"\x7F\x45LF"sv},                            // ELF
    // Mach-O: the processor type that follows holds a NUL at byte 5. Java
    // class files and Mach-O universal files share their magic number, and
    // a NUL after it: the GBK text 漱壕 begins with the same four bytes.
    {"\xFE\xED\xFA\xCE"sv, "\0"sv, 5},
    {"\xFE\xED\xFA\xCF"sv, "\0"sv, 5},
    {"\xCE\xFA\xED\xFE"sv, "\0"sv, 5},
    {"\xCF\xFA\xED\xFE"sv, "\0"sv, 5},
    {"\xCA\xFE\xBA\xBE\0"sv},  // Java class, Mach-O universal
    {"SQLite format 3\0"sv},   // SQLite
    {"OggS\0"sv},              // Ogg
};

// The most bytes any signature reaches.
constexpr size_t kSignatureReach = 265;

bool HasSignature(std::string_view head, const Signature& s) {
  return head.starts_with(s.head) &&
         (s.tail.empty() || head.substr(std::min(s.tailAt, head.size())).starts_with(s.tail));
}

}  // namespace

bool HasBinarySignature(const std::string& path) {
  // No lock: others may go on reading and writing meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FOpenError(path, errno);
  char head[kSignatureReach];
  size_t got = 0;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < sizeof head) {
      const ssize_t n = ::read(fd, head + got, sizeof head - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  const std::string_view read(head, got);
  return std::any_of(std::begin(kBinarySignatures), std::end(kBinarySignatures),
                     [read](const Signature& s) { return HasSignature(read, s); });
}

}  // namespace wenkit
