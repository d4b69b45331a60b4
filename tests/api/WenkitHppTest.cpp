// The C++ header, as a C++ program uses it over the shared library.
#include <gtest/gtest.h>

#include <string>

#include "wenkit/wenkit.hpp"

namespace {

TEST(WenkitHpp, ConvertOwnsItsOutput) {
  // A null input code leaves the code to be detected from the input.
  wenkit::Converter toBig5(nullptr, "BIG5");
  const wenkit::Output big5 = toBig5.Convert("\xCD\xB7\xB7\xA2");  // 头发
  EXPECT_EQ(big5.View(), "\xC0\x59\xBE\x76");                      // 頭髮, by the phrase set
  // The closing NUL lies just past Size() and is not counted in it.
  EXPECT_EQ(big5.Data()[big5.Size()], '\0');
  // The converter is used again for the next input.
  EXPECT_EQ(std::string_view(toBig5.Convert("")), "");
}

TEST(WenkitHpp, FailuresThrowTheLibrarysMessage) {
  auto messageOf = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const wenkit::LibraryError& e) {
      // Returned as a std::string, because the text of what() does not outlive the exception.
      return e.what();
    }
    return "no error";
  };
  EXPECT_NE(messageOf([] { wenkit::Converter(nullptr, "UTF-16"); }).find("\"UTF-16\""),
            std::string::npos);
  wenkit::Converter references("GBK", "UTF8", nullptr, WENKIT_NCR);
  EXPECT_EQ(messageOf([&] { references.Convert("&#1.5;"); }), "'1.5' is not a valid integer value");
  // The converter still works after its failure. 26085 is 0x65E5 (日), in UTF-8 E6 97 A5, after the
  // mark EF BB BF.
  EXPECT_EQ(std::string_view(references.Convert("&#26085;")), "\xEF\xBB\xBF\xE6\x97\xA5");
}

TEST(WenkitHpp, FeedKeepsAPhraseCutInTwo) {
  wenkit::Converter toBig5("GBK", "BIG5");
  std::string big5;
  // The cuts fall inside both characters, CD|B7 and B7|A2, so Feed has to carry bytes over; Finish
  // gives what is still held back.
  for (std::string_view piece : {"\xCD", "\xB7\xB7", "\xA2\nabc", "d"}) big5 += toBig5.Feed(piece).View();
  big5 += toBig5.Finish().View();
  EXPECT_EQ(big5, "\xC0\x59\xBE\x76\nabcd");
  EXPECT_THROW(wenkit::Converter("GBK", "UTF8", nullptr, WENKIT_NCR).Feed("&#+;\nabcd"),
               wenkit::LibraryError);
}

TEST(WenkitHpp, Detect) {
  EXPECT_EQ(wenkit::Converter::Detect("\xFE\xFF\x4E\x2D"), "UBE");
  // Without a mark the bytes themselves must decide; these are 中文字 in Big5.
  EXPECT_EQ(wenkit::Converter::Detect("\xA4\xA4\xA4\xE5\xA6\x72"), "BIG5");
}

}  // namespace
