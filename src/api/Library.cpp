// The C functions of wenkit.h: arguments checked and turned into a
// converter's settings, every failure caught and kept as this thread's
// message.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/LibraryConverter.h"
#include "convert/ConvertRules.h"
#include "detect/Detect.h"
#include "encoding/EncodingTraits.h"
#include "platform/AsciiCase.h"
#include "platform/Error.h"
#include "wenkit/wenkit.h"

// Holds the opaque handle and carries C calls into LibraryConverter, which does the conversion.
// The three open functions end in one that builds a ConvertOptions and constructs the converter.
// Convert, feed and finish pass through OutputOf, which lends the converter a MallocSink and hands
// its buffer to the caller only when the work ends without an exception. Fallible calls run inside
// Guarded, so that a C caller sees NULL and asks wenkit_error on the same thread, before another
// failure there replaces the message.
struct wenkit_converter {
  wenkit::LibraryConverter converter;
};

namespace wenkit {
namespace {

// These three are set together by Failed and by nothing else. A call that succeeds leaves them
// alone, so they tell of a failure only after a call has returned NULL.
thread_local std::string lastError;
thread_local int lastKind = WENKIT_ERROR_NONE;
thread_local int lastSystemError = 0;

constexpr unsigned kKnownOptions = WENKIT_HTML | WENKIT_NCR | WENKIT_NO_UTF8_MARK;

// A refused argument; its message is the whole story.
struct BadArgument {
  std::string message;
};

void Failed(int kind, std::string message, int systemError = 0) {
  lastKind = kind;
  lastError = std::move(message);
  lastSystemError = systemError;
}

// Runs body, turning whatever it throws into this thread's message and the
// value failed.
template <class Body, class Result = std::invoke_result_t<Body>>
Result Guarded(Body&& body, Result failed = nullptr) {
  // The order of the handlers matters: bad_alloc derives from std::exception and would be reported
  // as WENKIT_ERROR_OTHER if the general handler came first. BadArgument has no base class, so
  // only its own handler takes it.
  try {
    return body();
  } catch (const BadArgument& e) {
    Failed(WENKIT_ERROR_ARGUMENT, e.message);
  } catch (const DataFileError& e) {
    Failed(WENKIT_ERROR_DATA_FILE, e.what(), e.SystemError());
  } catch (const Error& e) {
    Failed(e.Kind() == "EConvertError" ? WENKIT_ERROR_TEXT : WENKIT_ERROR_OTHER, e.what());
  } catch (const std::bad_alloc&) {
    Failed(WENKIT_ERROR_MEMORY, "out of memory");
  } catch (const std::exception& e) {
    Failed(WENKIT_ERROR_OTHER, e.what());
  }
  return failed;
}

// NULL is refused here, so a caller for whom NULL means detection must test for it first, as the
// input code's does. role only words the message.
CodeKind CodeNamed(const char* name, const char* role) {
  if (name == nullptr) throw BadArgument{std::string("no ") + role + " code given"};
  const CodeKind code = CodeByName(name);
  if (code == CodeNone) {
    throw BadArgument{std::string("unknown ") + role + " code \"" + name +
                      "\" (expected ULE, UBE, UTF8, GBK, BIG5 or GB18030)"};
  }
  return code;
}

// The face named by its word or its letter, any case (/f: takes the same
// words), none when no name is given.
std::optional<Face> FaceNamed(const char* name) {
  if (name == nullptr) return std::nullopt;
  constexpr std::string_view kWords[] = {"Traditional", "Simplified", "Default"};  // by Face
  const std::optional<Face> face = FaceByLetter(name[0]);
  // The first letter picks the face, then the name must be that letter alone or the whole word:
  // "s" and "SIMPLIFIED" pass, "Simp" is refused. kWords is indexed by the enum's value, so its
  // order must follow Face.
  if (face && (name[1] == '\0' || SameIgnoringAsciiCase(name, kWords[*face]))) return face;
  throw BadArgument{std::string("unknown face \"") + name +
                    "\" (expected Traditional, Simplified or Default, or T, S or D)"};
}

std::string_view InputView(const char* input, size_t length) {
  if (input == nullptr && length != 0) throw BadArgument{"input is NULL but its length is not 0"};
  return input == nullptr ? std::string_view() : std::string_view(input, length);
}

// Collects the output in memory that the caller frees with wenkit_free, so
// that it is never copied once converted.
class MallocSink final : public ByteSink {
 public:
  MallocSink() = default;
  MallocSink(const MallocSink&) = delete;
  MallocSink& operator=(const MallocSink&) = delete;
  // Frees a partial output when the work throws; after Release the pointer is null and free does
  // nothing.
  ~MallocSink() { std::free(bytes_); }

  void Append(std::string_view bytes) override {
    Reserve(size_ + bytes.size());
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(bytes_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // The bytes followed by one NUL, handed over to the caller.
  char* Release(size_t* size) {
    // Room for the NUL is reserved even when nothing was appended, so an empty output is still a
    // non-null pointer and can't be mistaken for an error.
    Reserve(size_ + 1);
    bytes_[size_] = '\0';
    if (size != nullptr) *size = size_;
    char* bytes = bytes_;
    bytes_ = nullptr;
    return bytes;
  }

 private:
  void Reserve(size_t needed) {
    if (needed <= capacity_ && bytes_ != nullptr) return;
    // At least doubling keeps the copying in proportion to the output: 10 bytes take 64, a need of
    // 65 then takes 128, and a need of 300 takes 300 at once.
    const size_t capacity = std::max({needed, 2 * capacity_, size_t{64}});
    // A failed realloc leaves the old block allocated, so bytes_ keeps it until the destructor
    // runs.
    char* grown = static_cast<char*>(std::realloc(bytes_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    bytes_ = grown;
    capacity_ = capacity;
  }

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Runs work with c's converter and an output that goes to the caller.
template <class Work>
char* OutputOf(wenkit_converter* c, size_t* outLength, Work&& work) {
  // The sink lives inside the guarded body, so unwinding frees it before the message is stored.
  // Only Release writes *outLength; a failed call leaves it as it was.
  return Guarded([&] {
    if (c == nullptr) throw BadArgument{"the converter is NULL"};
    MallocSink output;
    work(c->converter, output);
    return output.Release(outLength);
  });
}

}  // namespace
}  // namespace wenkit

using namespace wenkit;

extern "C" {

wenkit_converter* wenkit_open(const char* code_in, const char* code_out, const char* face) {
  return wenkit_open_with(code_in, code_out, face, 0, nullptr);
}

wenkit_converter* wenkit_open_with(const char* code_in, const char* code_out, const char* face,
                                   unsigned options, const char* data_dir) {
  return wenkit_open_with_phrases(code_in, code_out, face, options, data_dir, nullptr);
}

wenkit_converter* wenkit_open_with_phrases(const char* code_in, const char* code_out,
                                           const char* face, unsigned options,
                                           const char* data_dir, const char* user_phrases) {
  return Guarded([&] {
    ConvertOptions settings;
    settings.CodeIn = code_in == nullptr ? CodeNone : CodeNamed(code_in, "input");
    settings.CodeOut = CodeNamed(code_out, "output");
    // Needs CodeOut already set, since the default face depends on the output code.
    settings.Face = FaceFor(settings.CodeOut, FaceNamed(face));
    // Unknown bits are refused rather than ignored: options 0x9 leaves 0x8 here, and the message
    // names just that bit.
    if ((options & ~kKnownOptions) != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", options & ~kKnownOptions);
      throw BadArgument{std::string("unknown options ") + hex};
    }
    settings.FixHtmlCharset = (options & WENKIT_HTML) != 0;
    settings.DecodeNcr = (options & WENKIT_NCR) != 0;
    // The flag is negative and the setting positive, so options 0 writes the mark.
    settings.AddBOMtoUTF8 = (options & WENKIT_NO_UTF8_MARK) == 0;
    if (data_dir != nullptr) {
      // "" would be the root folder once the delimiter is added.
      if (*data_dir == '\0') throw BadArgument{"data_dir is empty"};
      // The file name is later appended directly, so "data" has to become "data/". An empty
      // DataDir selects the shipped data.
      settings.DataDir = std::string(data_dir) + "/";
    }
    if (user_phrases != nullptr) {
      if (*user_phrases == '\0') throw BadArgument{"user_phrases is empty"};
      settings.UserPhraseFile = user_phrases;
    }
    // The constructor loads the tables and reads the caller's files, so data file errors arise
    // here, after the arguments have been checked.
    return new wenkit_converter{LibraryConverter(std::move(settings))};
  });
}

char* wenkit_convert(wenkit_converter* c, const char* input, size_t length, size_t* out_length) {
  // Convert works on its own copy of the settings and leaves the held text of a feed in progress
  // untouched.
  return OutputOf(c, out_length, [&](LibraryConverter& converter, ByteSink& output) {
    converter.Convert(InputView(input, length), output);
  });
}

char* wenkit_feed(wenkit_converter* c, const char* input, size_t length, size_t* out_length) {
  // While the converter is still holding the text back, the result is an empty string, not NULL.
  return OutputOf(c, out_length, [&](LibraryConverter& converter, ByteSink& output) {
    converter.Feed(InputView(input, length), output);
  });
}

char* wenkit_finish(wenkit_converter* c, size_t* out_length) {
  return OutputOf(c, out_length,
                  [](LibraryConverter& converter, ByteSink& output) { converter.Finish(output); });
}

const char* wenkit_version(void) { return WENKIT_VERSION; }

// Must stay the counterpart of MallocSink's realloc; delete would not match it.
void wenkit_free(char* output) { std::free(output); }

void wenkit_close(wenkit_converter* c) { delete c; }

const char* wenkit_error(void) { return lastError.c_str(); }

int wenkit_error_kind(void) { return lastKind; }

int wenkit_error_errno(void) { return lastSystemError; }

const char* wenkit_detect(const char* input, size_t length) {
  return Guarded([&]() -> const char* {
    // The same detection that Convert applies when no input code was given, so the name agrees
    // with what a conversion would read. The caller must not free it.
    return CodeName(CodeReadAs(DetectEncoding(InputView(input, length)))).data();
  });
}

}  // extern "C"
