// Wenkit for C++: the C API of wenkit.h behind classes that own what it
// hands out, throwing wenkit::LibraryError where the C functions return NULL.
//
//   wenkit::Converter toBig5(nullptr, "BIG5");
//   wenkit::Output big5 = toBig5.Convert(gbkText);
//   std::fwrite(big5.Data(), 1, big5.Size(), stdout);
//
// A text in parts goes through Feed, a part at a time, then Finish. The
// header needs C++17 (std::string_view).
#ifndef WENKIT_WENKIT_HPP
#define WENKIT_WENKIT_HPP

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "wenkit/wenkit.h"

namespace wenkit {

// A failed call; what() is the library's message.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of one conversion, kept where the library wrote them.
class Output {
 public:
  const char* Data() const { return bytes_.get(); }
  size_t Size() const { return size_; }
  std::string_view View() const { return {bytes_.get(), size_}; }
  operator std::string_view() const { return View(); }

 private:
  friend class Converter;
  struct Free {
    void operator()(char* output) const { wenkit_free(output); }
  };
  Output(char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  std::unique_ptr<char, Free> bytes_;
  size_t size_;
};

class Converter {
 public:
  // As wenkit_open_with; a null pointer stands for NULL there.
  explicit Converter(const char* codeIn, const char* codeOut, const char* face = nullptr,
                     unsigned options = 0, const char* dataDir = nullptr)
      : converter_(wenkit_open_with(codeIn, codeOut, face, options, dataDir)) {
    if (!converter_) throw LibraryError(wenkit_error());
  }

  Output Convert(std::string_view input) {
    size_t length = 0;
    return Checked(wenkit_convert(converter_.get(), input.data(), input.size(), &length), length);
  }

  // As wenkit_feed and wenkit_finish.
  Output Feed(std::string_view input) {
    size_t length = 0;
    return Checked(wenkit_feed(converter_.get(), input.data(), input.size(), &length), length);
  }
  Output Finish() {
    size_t length = 0;
    return Checked(wenkit_finish(converter_.get(), &length), length);
  }

  // The code name that detection gives ("GBK" when it cannot tell).
  static std::string Detect(std::string_view input) {
    const char* name = wenkit_detect(input.data(), input.size());
    if (!name) throw LibraryError(wenkit_error());
    return name;
  }

 private:
  // length is read once the call has filled it in.
  static Output Checked(char* output, const size_t& length) {
    if (!output) throw LibraryError(wenkit_error());
    return Output(output, length);
  }
  struct Close {
    void operator()(wenkit_converter* c) const { wenkit_close(c); }
  };
  std::unique_ptr<wenkit_converter, Close> converter_;
};

}  // namespace wenkit

#endif  // WENKIT_WENKIT_HPP
