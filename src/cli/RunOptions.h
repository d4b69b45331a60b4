#pragma once
// The run's arguments, the process-wide flags and the mask lists of the settings.
#include <string>
#include <vector>

#include "encoding/constant.h"

namespace wenkit {

struct CommandLine {
  std::string FileIn;
  std::string FileOut;
  CodeKind CodeIn = CodeNone;
  CodeKind CodeOut = CodeNone;
  wenkit::Face Face = Default;
};

struct RunOptionFlags {
  bool Quiet = false;
  bool Backup = false;
  bool AutoDetect = false;
  bool DecodeNcr = false;
  bool FixHtmlCharset = false;
  bool AddBOMtoUTF8 = false;
  unsigned Threads = 1;  // for one large file: WENKIT_THREADS, else the available cores
};

// Process-wide: set by the parse and the settings, read everywhere else.
inline RunOptionFlags RunOptions;

// The executable's directory with its trailing "/": Wenkit.ini, the phrase
// data and the index files live there.
inline std::string ProgramDir;

// Filled from the Ignore and HtmlType settings for one run; the run driver
// empties them when the run ends.
inline std::vector<std::string> IgnoreList;
inline std::vector<std::string> HtmlTypeList;

}  // namespace wenkit
