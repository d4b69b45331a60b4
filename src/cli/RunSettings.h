#pragma once
// Everything a run goes by, built once by the run driver from the parsed
// command line and the one read of Wenkit.ini, and passed down as a value.
#include <string>

#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "convert/ConvertOptions.h"
#include "files/MaskList.h"
#include "platform/IniFile.h"
#include "platform/StandardStreams.h"

namespace wenkit {

struct RunSettings {
  CommandLine Cmd;         // names without their quotes
  std::string ProgramDir;  // the executable's folder with its trailing "/": Wenkit.ini, phrase data
  unsigned Threads = 1;    // for one large file, and a batch's files made ahead
  bool FixHtmlCharset = false;
  bool AddBOMtoUTF8 = false;  // read only for UTF-8 output
  bool TypefaceInUnicode = true;  // Unicode output takes the typeface in Unicode characters
  std::string UserDir;            // the user's own phrase files, with its trailing "/"; empty: none
  MaskList Ignore;            // compiled once for the run
  MaskList HtmlType;
  Messages Say;
  // The current folder and FileOut made absolute, read once for the run's
  // names; empty where the current folder could not be read, in which case
  // each name that needs it raises that error in its place.
  std::string CurrentDir;
  std::string FullFileOut;
  StandardStreamFiles Streams;  // an output that is one of them is written to it

  // The settings of the keys of Wenkit.ini as the run read them.
  static RunSettings Make(CommandLine cmd, std::string programDir, unsigned threads,
                          Messages messages, const IniSnapshot& ini, std::string userDir = {});

  // The conversion of one file: the run's codes and face with the code its
  // input is read in, the run's flags, and the file's own HTML flag.
  ConvertOptions ConvertOptionsFor(CodeKind codeIn, bool html) const;
};

}  // namespace wenkit
