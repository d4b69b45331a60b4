/*
 * Captures standard output to check that a console line keeps its bytes, NUL and carriage return
 * included, and gains one line feed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Console.h"

namespace wenkit {
namespace {

TEST(Console, WritesTheBytesAsTheyAreAndOneLineFeed) {
  const std::string text("a\nb\r\n\xB0\xA1\0z", 9);
  testing::internal::CaptureStdout();
  WriteConsoleLine(text);
  WriteConsoleLine("");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text + "\n\n");
}

}  // namespace
}  // namespace wenkit
