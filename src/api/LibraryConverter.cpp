#include "api/LibraryConverter.h"

#include <stdexcept>
#include <string>

#include "convert/ConvertRules.h"
#include "convert/Pipeline.h"
#include "detect/Detect.h"
#include "platform/FileReading.h"
#include "platform/MemoryStream.h"
#include "platform/Resources.h"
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

// The set the face needs, from the caller's data file or the shipped one
// carried inside; the other set empty, as the program loads them.
PhraseLists PhraseListsFor(PhraseSet set, const ConvertOptions& options) {
  if (!FaceNeeds(options.Face, set)) return PhraseLists::Empty(set);
  const char* dataFile = InfoOf(set).DataFile;
  if (options.DataDir.empty()) return PhraseListsFromData(set, ResourceBytes(dataFile));
  const std::string path = options.DataDir + dataFile;
  const std::string data = ReadWholeFile(path);
  try {
    return PhraseListsFromData(set, data);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + " is not phrase data: " + e.what());
  }
}

std::shared_ptr<const ConvertTables> TablesFor(const ConvertOptions& options) {
  auto load = [&options] {
    (void)*static_cast<const volatile char*>(&LibraryResources);
    return std::make_shared<const ConvertTables>(SharedCodeTables(),
                                                 PhraseListsFor(PhraseSet::Big5, options),
                                                 PhraseListsFor(PhraseSet::Gbk, options));
  };
  if (!options.DataDir.empty()) return load();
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

}  // namespace

LibraryConverter::LibraryConverter(ConvertOptions options)
    : options_(std::move(options)), tables_(TablesFor(options_)) {
  // Read once above; the conversions need the folder no more.
  options_.DataDir.clear();
}

void LibraryConverter::Convert(std::string_view input, ByteSink& output) const {
  ConvertOptions options = options_;
  if (options.CodeIn == CodeNone) options.CodeIn = CodeReadAs(DetectEncoding(input));
  // The conversion works on its own copy of the bytes, as on a loaded file.
  MemoryStream stream;
  stream.Assign(std::string(input));
  ConvertStream(stream, options, *tables_, output);
}

}  // namespace wenkit
