// A phrase set loaded from any data file, or from any index files found on
// disk (damaged ones included): loading raises nothing, every slot points
// into the lists, and the phrase pass over the loaded set stays in bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tables/PhraseFix.h"

namespace {

std::string dataDir;

void Put(const std::string& name, std::string_view bytes) {
  const std::string path = dataDir + name;
  // The program leaves its index files read-only.
  if (wenkit::FileExists(path)) wenkit::FileClearAttributes(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t Length(wenkit::fuzz::Input& in, size_t left) {
  const size_t wanted = in.Byte() | (size_t{in.Byte()} << 8);
  return wanted < left ? wanted : left;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dataDir = wenkit::fuzz::DefaultDataDir();
  // Each failed rebuild prints its line; the fuzzer's own output is on stderr.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) std::abort();
  ::close(null);
  // Small data files, so that refusing a damaged index and rebuilding is cheap.
  Put("b5fix.dat", "h\r\nh\r\n\xA4\xA4\xA4\xE5,\xA4\xE5\r\n");
  Put("gbfix.dat", "h\r\nh\r\n\xD6\xD0\xCE\xC4,\xCE\xC4\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wenkit;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const PhraseSet set = (mode & 1) ? PhraseSet::Gbk : PhraseSet::Big5;
  const PhraseSetInfo& info = InfoOf(set);
  if (mode & 2) {
    // Index files as found: key file, phrase list, replacement list, with
    // the age key saying they are current.
    const size_t keyLength = Length(in, size);
    const size_t phraseLength = Length(in, size);
    const std::string rest = in.Rest();
    const size_t keyEnd = keyLength < rest.size() ? keyLength : rest.size();
    const size_t phraseEnd =
        keyEnd + (phraseLength < rest.size() - keyEnd ? phraseLength : rest.size() - keyEnd);
    Put(info.KeyFile, std::string_view(rest).substr(0, keyEnd));
    Put(info.PhraseFile, std::string_view(rest).substr(keyEnd, phraseEnd - keyEnd));
    Put(info.ReplacementFile, std::string_view(rest).substr(phraseEnd));
    IniFile(dataDir + "Wenkit.ini")
        .WriteInteger("Data", info.AgeKey, FileAgeStamp(dataDir + info.DataFile));
  } else {
    // A data file of any content; without its key file the set is rebuilt.
    Put(info.DataFile, in.Rest());
    ::unlink((dataDir + info.KeyFile).c_str());
  }
  const PhraseLists lists = LoadPhraseTables(set, dataDir);

  const auto& phrases = lists.PhraseList;
  if (phrases.size() != lists.ReplacementList.size()) std::abort();
  for (size_t slot = 0; slot < lists.KeyTable.size(); ++slot) {
    const KeyRange range = lists.KeyTable[slot];
    if (range.First == -1 || range.Last < range.First) continue;
    if (range.First < 0 || static_cast<size_t>(range.Last) >= phrases.size()) std::abort();
  }
  MemoryStream stream;
  stream.Assign(std::string(reinterpret_cast<const char*>(data), size));
  FixPhrases(stream, PhraseLookup(set, lists));
  return 0;
}
