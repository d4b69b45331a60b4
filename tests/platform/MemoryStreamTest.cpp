#include <gtest/gtest.h>

#include "platform/MemoryStream.h"
#include "platform/Resources.h"

namespace wenkit {
namespace {

TEST(MemoryStream, WriteSeekReadAndSetSize) {
  MemoryStream s;
  s.Write("abcdef", 6);
  EXPECT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.Position(), 6u);
  s.Seek(2);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4u);
  EXPECT_STREQ(buf, "cdef");
  s.Seek(4);
  s.Write("XYZ", 3);
  EXPECT_EQ(s.Bytes(), "abcdXYZ");
  s.SetSize(2);
  EXPECT_EQ(s.Bytes(), "ab");
  EXPECT_EQ(s.Position(), 2u);
  s.Clear();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.Position(), 0u);
}

TEST(Resources, EmbeddedTestResourceIsFoundByName) {
  EXPECT_EQ(ResourceBytes("TESTRES"), "embedded test resource\n");
  EXPECT_FALSE(HasResource("NOSUCH"));
  EXPECT_THROW(ResourceBytes("NOSUCH"), std::exception);
}

}  // namespace
}  // namespace wenkit
