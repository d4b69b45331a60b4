#include "files/MaskList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool IsCompoundDocument(const std::string& path) {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // No lock: others may go on reading and writing meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FOpenError(path, errno);
  unsigned char head[8];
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
  return got == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

}  // namespace wenkit
