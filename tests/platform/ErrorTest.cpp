#include <gtest/gtest.h>

#include <string>

#include "platform/Error.h"

namespace wenkit {
namespace {

TEST(Error, KindsAndMessages) {
  struct {
    Error error;
    const char* kind;
    const char* message;
  } cases[] = {
      {FOpenError("/a b/x.txt"), "EFOpenError", "Cannot open file /a b/x.txt"},
      {FCreateError("out"), "EFCreateError", "Cannot create file out"},
      {ReadError(), "EReadError", "Stream read error"},
      {WriteError(), "EWriteError", "Stream write error"},
      {IniFileError("/p/Wenkit.ini"), "EIniFileError", "Unable to write to /p/Wenkit.ini"},
      {ListError(-1), "EListError", "List index out of bounds (-1)"},
      {ResNotFound("STRTBL"), "EResNotFound", "Resource STRTBL not found"},
      {ConvertError("12x"), "EConvertError", "'12x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.Kind(), c.kind);
    EXPECT_EQ(std::string(c.error.what()), c.message);
  }
}

TEST(Error, UncaughtReportIsOneLineOnStandardOutput) {
  testing::internal::CaptureStdout();
  ReportUncaughtError("EFOpenError", "Cannot open file a.txt");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: EFOpenError: Cannot open file a.txt\n");
}

}  // namespace
}  // namespace wenkit
