#pragma once
// The run's arguments and the process-wide flags.
#include <string>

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

}  // namespace wenkit
