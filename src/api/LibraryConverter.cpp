#include "api/LibraryConverter.h"

#include <cerrno>
#include <stdexcept>
#include <string>

#include "convert/ConvertRules.h"
#include "convert/Pipeline.h"
#include "detect/Detect.h"
#include "platform/Error.h"
#include "platform/FileReading.h"
#include "platform/MemoryStream.h"
#include "platform/Resources.h"
#include "tables/FaceSources.h"
#include "tables/PhraseTables.h"

namespace wenkit {

// Defined with the library's embedded resources; referring to it links them
// into a program that uses the static library.
extern const char LibraryResources;

namespace {

const CodeTables& SharedCodeTables() {
  static const CodeTables codes = LoadCodeTables();
  return codes;
}

// The bytes of a file the caller gave, one that cannot be read a data
// file's error.
std::string CallersFile(const std::string& path) {
  errno = 0;
  try {
    return ReadWholeFile(path);
  } catch (const Error& e) {
    // The failed call's error number, 0 for a file that opened but is no
    // regular file.
    throw DataFileError(e.what(), errno);
  }
}

// The bytes of the set's data file: the caller's, or the shipped one
// carried inside.
std::string DataFileFor(PhraseSet set, const ConvertOptions& options) {
  const char* dataFile = InfoOf(set).DataFile;
  if (options.DataDir.empty()) return std::string(ResourceBytes(dataFile));
  return CallersFile(options.DataDir + dataFile);
}

// The caller's own phrases, read when the face takes phrases.
std::vector<FacePhrase> UserPhrasesFor(const ConvertOptions& options) {
  if (options.UserPhraseFile.empty() || options.Face == Default) return {};
  return ParseUserPhrases(CallersFile(options.UserPhraseFile));
}

// The set the face needs, with the user's phrases among its lines; the
// other set empty, as the program loads them.
PhraseLists PhraseListsFor(PhraseSet set, const ConvertOptions& options,
                           const std::vector<FacePhrase>& user) {
  if (!FaceNeeds(options.Face, set)) return PhraseLists::Empty(set);
  const std::string data =
      DataWithPhrases(set, DataFileFor(set, options), user, SharedCodeTables());
  try {
    return PhraseListsFromData(set, data);
  } catch (const std::runtime_error& e) {
    const std::string name = options.DataDir.empty() ? "the shipped phrase data"
                                                     : options.DataDir + InfoOf(set).DataFile;
    throw DataFileError(name + " is not phrase data: " + e.what(), 0);
  }
}

// The tables of the options' face; for a face, its Unicode typeface too,
// which the conversions take for output that holds every character.
std::shared_ptr<const ConvertTables> TablesFor(const ConvertOptions& options) {
  auto load = [&options] {
    (void)*static_cast<const volatile char*>(&LibraryResources);
    const std::vector<FacePhrase> user = UserPhrasesFor(options);
    const Face face = options.Face;
    std::shared_ptr<const UnicodeFace> unicode;
    if (face == Traditional || face == Simplified) {
      const PhraseSet set = face == Traditional ? PhraseSet::Big5 : PhraseSet::Gbk;
      unicode = LoadUnicodeFace(face, DataFileFor(set, options), user);
    }
    return std::make_shared<const ConvertTables>(
        SharedCodeTables(), PhraseListsFor(PhraseSet::Big5, options, user),
        PhraseListsFor(PhraseSet::Gbk, options, user), face == Traditional ? unicode : nullptr,
        face == Simplified ? unicode : nullptr);
  };
  if (!options.DataDir.empty() || !options.UserPhraseFile.empty()) return load();
  // The shipped tables of each face are loaded once and shared.
  switch (options.Face) {
    case Traditional: {
      static const auto traditional = load();
      return traditional;
    }
    case Simplified: {
      static const auto simplified = load();
      return simplified;
    }
    case Default:
      break;
  }
  static const auto plain = load();
  return plain;
}

// The conversions work on their own copy of the bytes, as on a loaded file.
MemoryStream StreamOf(std::string_view bytes) {
  MemoryStream stream;
  stream.Assign(std::string(bytes));
  return stream;
}

}  // namespace

LibraryConverter::LibraryConverter(ConvertOptions options)
    : options_(std::move(options)), tables_(TablesFor(options_)) {
  // Read once above; the conversions need the folder and the file no more.
  options_.DataDir.clear();
  options_.UserPhraseFile.clear();
}

void LibraryConverter::Convert(std::string_view input, ByteSink& output) const {
  ConvertOptions options = options_;
  if (options.CodeIn == CodeNone) options.CodeIn = CodeReadAs(DetectEncoding(input));
  MemoryStream stream = StreamOf(input);
  ConvertStream(stream, options, *tables_, output);
}

void LibraryConverter::Feed(std::string_view input, ByteSink& output) {
  held_.append(input);
  if (!cuts_) {
    if (options_.CodeIn != CodeNone) {
      Begin(options_.CodeIn);
    } else {
      // Tried again each time the held bytes double, so that a text that
      // keeps detection waiting costs a bounded number of passes a byte.
      if (held_.size() < detectAt_) return;
      const std::optional<CodeKind> code = DetectEncodingOfStart(held_);
      if (!code) {
        detectAt_ = 2 * held_.size();
        return;
      }
      Begin(CodeReadAs(*code));
    }
  }
  const size_t cut = cuts_->Find(held_);
  if (cut == 0) return;
  ConvertPiece(std::string_view(held_).substr(0, cut), output);
  held_.erase(0, cut);
  cuts_->Take(cut);
}

void LibraryConverter::Finish(ByteSink& output) {
  if (!cuts_) {
    Begin(options_.CodeIn != CodeNone ? options_.CodeIn : CodeReadAs(DetectEncoding(held_)));
  }
  // A text fed nothing still gets what Convert gives for no bytes (a mark).
  if (!held_.empty() || !text_.ContinuesText) ConvertPiece(held_, output);
  Drop();
}

void LibraryConverter::Begin(CodeKind code) {
  text_ = options_;
  text_.CodeIn = code;
  cuts_.emplace(text_);
}

void LibraryConverter::ConvertPiece(std::string_view piece, ByteSink& output) {
  try {
    MemoryStream stream = StreamOf(piece);
    ConvertStream(stream, text_, *tables_, output);
  } catch (...) {
    Drop();
    throw;
  }
  text_.ContinuesText = true;
}

void LibraryConverter::Drop() {
  held_.clear();
  cuts_.reset();
  detectAt_ = 0;
}

}  // namespace wenkit
