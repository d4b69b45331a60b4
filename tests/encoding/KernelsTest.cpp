// Every implementation of the fast codecs against the plain one beside it,
// whichever the processor would pick: a kernel the processor cannot run is
// skipped with a message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/CodePage.h"
#include "encoding/UnicodeCodec.h"

namespace wenkit {
namespace {

// Lengths around the blocks' sizes and their ends, and a long run.
const size_t kLengths[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 66, 67, 68, 127, 129, 5000};

std::u16string RandomUnits(std::mt19937& rng, size_t length) {
  // ASCII, two- and three-byte units, surrogates paired and lone, U+0000.
  const char16_t starts[] = {u'\x00', u'\x20', u'\x80', u'\x4E00', u'\xD800', u'\xDC00', u'\xFF00'};
  std::u16string text;
  // Runs of one kind, so that whole blocks of it occur.
  while (text.size() < length) {
    const char16_t start = starts[rng() % std::size(starts)];
    for (size_t n = 1 + rng() % 24; n > 0 && text.size() < length; --n) {
      text += static_cast<char16_t>(start + rng() % 0x80);
    }
  }
  return text;
}

std::string Utf8Of(Utf8EncodeKernel kernel, const std::u16string& text) {
  std::string out(3 * text.size() + 32, '\0');
  out.resize(
      Utf8EncodeWith(kernel, text.data(), 2 * text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

class Utf8EncodeKernels : public ::testing::TestWithParam<Utf8EncodeKernel> {};

TEST_P(Utf8EncodeKernels, AgreeWithThePlainLoop) {
  if (!KernelRuns(GetParam())) GTEST_SKIP() << "this processor cannot run the kernel";
  std::mt19937 rng(8);
  for (int round = 0; round < 40; ++round) {
    for (const size_t length : kLengths) {
      const std::u16string text = RandomUnits(rng, length);
      ASSERT_EQ(Utf8Of(GetParam(), text), Utf8Of(Utf8EncodeKernel::Plain, text))
          << "length " << length << " round " << round;
    }
  }
}

std::string Utf8KernelName(const ::testing::TestParamInfo<Utf8EncodeKernel>& info) {
  const char* const names[] = {"Plain", "FourUnits", "Ssse3"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, Utf8EncodeKernels, ::testing::ValuesIn(kUtf8EncodeKernels),
                         Utf8KernelName);

std::string RandomBytes(std::mt19937& rng, size_t length) {
  // ASCII runs, lead bytes, trails of every kind, line feeds after leads,
  // digits, and GB18030's four-byte codes (lead, digit, lead, digit).
  const uint8_t kinds[][2] = {{0x20, 0x5F}, {0x81, 0x7E}, {0x40, 0xBF},
                              {0x00, 0x10}, {0x7F, 0x02}, {0x30, 0x0A}};
  std::string bytes;
  while (bytes.size() < length) {
    if (rng() % 4 == 0) {
      for (int k = 0; k < 4; ++k) {
        bytes += static_cast<char>(k % 2 == 0 ? 0x81 + rng() % 0x7E : 0x30 + rng() % 10);
      }
      continue;
    }
    const auto& kind = kinds[rng() % std::size(kinds)];
    for (size_t n = 1 + rng() % 40; n > 0 && bytes.size() < length; --n) {
      bytes += static_cast<char>(kind[0] + rng() % kind[1]);
    }
  }
  return bytes;
}

// UTF-8 as the decoder meets it: runs of ASCII, of hanzi, of every length
// of sequence, with bytes that break them (a cut sequence, a lone
// continuation, an overlong form, an encoded surrogate, the old forms of
// U+0000) now and then.
std::string RandomUtf8(std::mt19937& rng, size_t length) {
  const char* const pieces[] = {"a",
                                "\n",
                                "\xE4\xB8\xAD",
                                "\xE6\x96\x87",
                                "\xEF\xBC\x8C",
                                "\xC3\xA9",
                                "\xF0\xA0\x80\x80",
                                "\xE4\xB8",
                                "\xF0\x9F\x98",
                                "\x80",
                                "\xBF",
                                "\xC0\xAF",
                                "\xE0\x9F\xBF",
                                "\xED\xA0\x80",
                                "\xED\x9F\xBF",
                                "\xF4\x90\x80\x80",
                                "\xC0\x80",
                                "\xE0\x80\x80",
                                "\xFF"};
  std::string bytes;
  while (bytes.size() < length) {
    const size_t kind = rng() % 4 == 0 ? rng() % std::size(pieces) : rng() % 5;
    for (size_t n = 1 + rng() % 24; n > 0 && bytes.size() < length; --n) bytes += pieces[kind];
    if (rng() % 8 == 0) bytes.push_back(static_cast<char>(rng() % 256));
  }
  bytes.resize(length);  // which may cut the last sequence
  return bytes;
}

std::u16string UnitsOf(Utf8DecodeKernel kernel, const std::string& bytes) {
  std::u16string out(bytes.size(), u'\0');  // exactly the documented room
  out.resize(Utf8DecodeWith(kernel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            out.data()) /
             2);
  return out;
}

class Utf8DecodeKernels : public ::testing::TestWithParam<Utf8DecodeKernel> {};

TEST_P(Utf8DecodeKernels, AgreeWithThePlainLoop) {
  if (!KernelRuns(GetParam())) GTEST_SKIP() << "this processor cannot run the kernel";
  std::mt19937 rng(65001);
  for (int round = 0; round < 40; ++round) {
    for (const size_t length : kLengths) {
      for (const std::string& bytes : {RandomUtf8(rng, length), RandomBytes(rng, length)}) {
        ASSERT_EQ(UnitsOf(GetParam(), bytes), UnitsOf(Utf8DecodeKernel::Plain, bytes))
            << "length " << length << " round " << round;
      }
    }
  }
}

std::string Utf8DecodeKernelName(const ::testing::TestParamInfo<Utf8DecodeKernel>& info) {
  const char* const names[] = {"Plain", "Words", "Ssse3"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, Utf8DecodeKernels, ::testing::ValuesIn(kUtf8DecodeKernels),
                         Utf8DecodeKernelName);

std::u16string UnitsOf(CodePageDecodeKernel kernel, const std::string& bytes, int codePage) {
  std::u16string out(bytes.size() + 8, u'\0');
  out.resize(CodePageDecodeWith(kernel, reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size(), out.data(), codePage));
  return out;
}

class CodePageDecodeKernels : public ::testing::TestWithParam<CodePageDecodeKernel> {};

TEST_P(CodePageDecodeKernels, AgreeWithThePlainDecoder) {
  if (!KernelRuns(GetParam())) GTEST_SKIP() << "this processor cannot run the kernel";
  std::mt19937 rng(936);
  for (const int codePage : {kGbkCodePage, kBig5CodePage, kGb18030CodePage}) {
    for (int round = 0; round < 40; ++round) {
      for (const size_t length : kLengths) {
        const std::string bytes = RandomBytes(rng, length);
        ASSERT_EQ(UnitsOf(GetParam(), bytes, codePage),
                  UnitsOf(CodePageDecodeKernel::Plain, bytes, codePage))
            << "code page " << codePage << " length " << length << " round " << round;
      }
    }
  }
}

std::string CodePageKernelName(const ::testing::TestParamInfo<CodePageDecodeKernel>& info) {
  const char* const names[] = {"Plain", "BlocksSwar", "BlocksSse2", "BlocksSse2Bmi"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, CodePageDecodeKernels, ::testing::ValuesIn(kCodePageDecodeKernels),
                         CodePageKernelName);

// The plain decoder itself, on the rules every kernel follows: a lead before
// a byte that cannot be a trail is "?" alone, an undefined pair one "?".
TEST(CodePageDecodeKernels, PlainDecoderFollowsThePairingRules) {
  const std::string bytes = "a\xB0\xA1\x81\x0A\xFF\xB0";
  EXPECT_EQ(UnitsOf(CodePageDecodeKernel::Plain, bytes, kGbkCodePage),
            CodePageToUtf16(bytes, kGbkCodePage));
  EXPECT_EQ(UnitsOf(CodePageDecodeKernel::Plain, bytes, kGbkCodePage), u"a\x554A?\n??");
}

}  // namespace
}  // namespace wenkit
