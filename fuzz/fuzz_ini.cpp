// The settings file reads any content and a write keeps every other line.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/IniFile.h"

namespace {
std::string TempPath() {
  static const std::string path = "/tmp/wenkit-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TempPath();  // made before the handler, so that it is still there when the handler runs
  std::atexit([] { ::unlink(TempPath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(TempPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  wenkit::IniFile ini(TempPath());
  ini.ReadInteger("Data", "Agegbfix", 0);
  ini.ReadBool("data", "FIXHTMLCHARSET", true);
  std::string ignore = ini.ReadString("Data", "Ignore", "*.exe");
  if (ignore.size() > 2047) std::abort();
  ini.ValueExists("Data", "HtmlType");
  ini.WriteInteger("Data", "Ageb5fix", -12345);
  wenkit::IniFile again(TempPath());
  if (again.ReadInteger("Data", "Ageb5fix", 0) != -12345) std::abort();
  return 0;
}
