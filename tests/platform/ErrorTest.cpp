/*
 * Pins the kind and the exact message of each error, the system error number it carries as its
 * cause, and the line printed for an error nobody caught. The texts are compared whole, so a
 * change of wording fails here.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/Error.h"

namespace wenkit {
namespace {

TEST(Error, KindsAndMessages) {
  struct {
    // Held as plain Error, so kind and message have to be readable through that type alone.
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

TEST(Error, UncaughtReportIsOneLineOnStandardErrorWithItsCause) {
  struct Case {
    const char* kind;
    const char* message;
    // An errno value; 0 means no known cause, and the report then has no bracketed part.
    int cause;
    const char* line;
  };
  const Case cases[] = {
      {"EFOpenError", "Cannot open file a.txt", 0, "Error: EFOpenError: Cannot open file a.txt\n"},
      {"EWriteError", "Stream write error", ENOSPC,
       "Error: EWriteError: Stream write error (No space left on device)\n"},
      {"EFOpenError", "Cannot open file a.txt", EACCES,
       "Error: EFOpenError: Cannot open file a.txt (Permission denied)\n"},
  };
  for (const Case& c : cases) {
    // Both streams are captured, so that a report straying to standard output is noticed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReportUncaughtError(c.kind, c.message, c.cause);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(Error, KindsCarryTheirCause) {
  EXPECT_EQ(WriteError(ENOSPC).Cause(), ENOSPC);
  EXPECT_EQ(FOpenError("a", EACCES).Cause(), EACCES);
  // Without a second argument the cause is 0.
  EXPECT_EQ(FCreateError("a").Cause(), 0);
  // The cause is kept apart from the message: EROFS adds nothing to the text.
  EXPECT_EQ(std::string(IniFileError("x.ini", EROFS).what()), "Unable to write to x.ini");
}

}  // namespace
}  // namespace wenkit
