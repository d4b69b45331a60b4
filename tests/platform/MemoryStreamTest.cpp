#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/MemoryStream.h"
#include "platform/Resources.h"
#include "support/TempDir.h"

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

TEST(MemoryStream, WritePastTheEndFillsTheGapWithZeros) {
  MemoryStream s;
  s.Seek(3);
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0u);
  s.Write("x", 1);
  EXPECT_EQ(s.Bytes(), std::string("\0\0\0x", 4));
  s.SetSize(6);
  EXPECT_EQ(s.Bytes(), std::string("\0\0\0x\0\0", 6));
  EXPECT_EQ(s.Position(), 4u);
}

TEST(MemoryStream, AssignTakeAndFiles) {
  test::TempDir dir;
  MemoryStream s;
  s.Assign(std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Position(), 0u);
  s.SaveToFile(dir / "out.bin");
  EXPECT_EQ(test::ReadFile(dir / "out.bin"), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Take(), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Size(), 0u);
  s.Write("zz", 2);
  s.LoadFromFile(dir / "out.bin");
  EXPECT_EQ(s.Bytes(), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(s.Position(), 0u);
  EXPECT_THROW(s.LoadFromFile(dir / "missing"), Error);
}

TEST(Resources, EmbeddedTestResourceIsFoundByName) {
  EXPECT_EQ(ResourceBytes("TESTRES"), "embedded test resource\n");
  EXPECT_FALSE(HasResource("NOSUCH"));
  EXPECT_THROW(ResourceBytes("NOSUCH"), std::exception);
}

}  // namespace
}  // namespace wenkit
