#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/Resources.h"
#include "search/USearch.h"

#ifdef WENKIT_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#endif

namespace wenkit {
namespace {

using Seq = std::vector<uint32_t>;

// The CASE resource decoded independently of the loader.
struct CaseRecord {
  uint32_t code;
  std::array<Seq, 4> forms;  // fold, lower, title, upper
};

std::vector<CaseRecord> DecodeCaseResource(size_t& declaredCount, size_t& bytesLeft) {
  std::string_view data = ResourceBytes("CASE");
  size_t offset = 0;
  const auto next = [&]() {
    if (data.size() - offset < 4) throw std::runtime_error("short CASE resource");
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
    offset += 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  };
  declaredCount = next();
  std::vector<CaseRecord> records;
  for (size_t i = 0; i < declaredCount; ++i) {
    CaseRecord r{next(), {}};
    for (Seq& s : r.forms) {
      s.resize(next());
      for (uint32_t& v : s) v = next();
    }
    records.push_back(r);
  }
  bytesLeft = data.size() - offset;
  return records;
}

TEST(CaseData, LookupsGiveTheStoredFormsOrTheCodePointItself) {
  struct Row {
    uint32_t code;
    Seq lower, title, upper;
  };
  const Row rows[] = {
      {0x41, {0x61}, {0x41}, {0x41}},                              // 'A'
      {0x61, {0x61}, {0x41}, {0x41}},                              // 'a'
      {0x49, {0x131}, {0x49}, {0x49}},                             // 'I': dotless i
      {0x69, {0x69}, {0x130}, {0x130}},                            // 'i': dotted capital I
      {0x130, {0x69}, {0x130}, {0x130}},                           // keeps its simple mapping
      {0xDF, {0xDF}, {0x53, 0x73}, {0x53, 0x53}},                  // sharp s
      {0x1C4, {0x1C6}, {0x1C5}, {0x1C4}},                          // DZ with caron
      {0x1C5, {0x1C6}, {0x1C5}, {0x1C4}},                          // its title-case form
      {0x3A3, {0x3C2}, {0x3A3}, {0x3A3}},                          // sigma: final form
      {0xFB03, {0xFB03}, {0x46, 0x66, 0x69}, {0x46, 0x46, 0x49}},  // ffi ligature
      {0x35, {0x35}, {0x35}, {0x35}},                              // '5'
      {0x3C, {0x3C}, {0x3C}, {0x3C}},                              // '<'
      {0x5F, {0x5F}, {0x5F}, {0x5F}},                              // '_'
      {0x4E2D, {0x4E2D}, {0x4E2D}, {0x4E2D}},                      // an ideograph
      {0x220, {0x220}, {0x220}, {0x220}},                          // encoded after 3.0
      {0x1F600, {0x1F600}, {0x1F600}, {0x1F600}},                  // outside the BMP
      {0x10041, {0x10041}, {0x10041}, {0x10041}},                  // low bits of 'A'
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << row.code);
    EXPECT_EQ(LowerFormOf(row.code), row.lower);
    EXPECT_EQ(TitleFormOf(row.code), row.title);
    EXPECT_EQ(UpperFormOf(row.code), row.upper);
  }
  EXPECT_EQ(FindCaseForm(0xDF, CaseForm::Fold), (Seq{0x73, 0x73}));
  EXPECT_EQ(FindCaseForm(0xB5, CaseForm::Fold), (Seq{0x3BC}));
  EXPECT_EQ(FindCaseForm(0x41, CaseForm::Fold), (Seq{0x41}));
}

TEST(CaseData, SelfMappingAnswerIsSharedAndOverwritten) {
  const TUCS4Array& first = UpperFormOf('5');
  EXPECT_EQ(first, Seq{'5'});
  const TUCS4Array& second = LowerFormOf(0x4E2D);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first, Seq{0x4E2D});
  // A stored sequence is not the shared answer and survives later lookups.
  const TUCS4Array& stored = UpperFormOf(0xDF);
  LowerFormOf('7');
  EXPECT_EQ(stored, (Seq{0x53, 0x53}));
}

TEST(CaseData, ResourceHoldsTheUnicode30CaseRecords) {
  size_t count = 0;
  size_t bytesLeft = 0;
  const std::vector<CaseRecord> records = DecodeCaseResource(count, bytesLeft);
  EXPECT_EQ(bytesLeft, 0u) << "no trailer after the last record";
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().code, 0x41u);
  EXPECT_EQ(records.back().code, 0xFF5Au);
  // Close to the 1,447 records of the original 3.0 tables.
  EXPECT_GE(count, 1440u);
  EXPECT_LE(count, 1450u);

  std::set<uint32_t> blocks;
  size_t withFold = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const CaseRecord& r = records[i];
    if (i > 0) {
      EXPECT_LT(records[i - 1].code, r.code) << "ascending, one record per code point";
    }
    EXPECT_LE(r.code, 0xFFFFu);
    bool any = false;
    for (const Seq& s : r.forms) {
      for (uint32_t v : s) EXPECT_LE(v, 0xFFFFu) << std::hex << r.code;
      any = any || !s.empty();
    }
    EXPECT_TRUE(any) << "record without mappings: " << std::hex << r.code;
    EXPECT_NE(r.code, 0x220u);
    EXPECT_NE(r.code, 0x3F4u);
    blocks.insert(r.code >> 8);
    if (!r.forms[0].empty()) ++withFold;
  }
  EXPECT_EQ(blocks, (std::set<uint32_t>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x1E, 0x1F, 0x21, 0x24,
                                        0xFB, 0xFF}));
  EXPECT_EQ(withFold, 117u);

  std::map<uint32_t, std::array<Seq, 4>> byCode;
  for (const CaseRecord& r : records) byCode[r.code] = r.forms;
  // Exact rows: fold, lower, title, upper; empty means not stored.
  const std::pair<uint32_t, std::array<Seq, 4>> exact[] = {
      {0x41, {Seq{}, Seq{0x61}, Seq{}, Seq{}}},
      {0x61, {Seq{}, Seq{}, Seq{0x41}, Seq{0x41}}},
      {0x49, {Seq{}, Seq{0x131}, Seq{0x49}, Seq{0x49}}},
      {0x69, {Seq{}, Seq{0x69}, Seq{0x130}, Seq{0x130}}},
      {0xDF, {Seq{0x73, 0x73}, Seq{0xDF}, Seq{0x53, 0x73}, Seq{0x53, 0x53}}},
      {0x1C4, {Seq{}, Seq{0x1C6}, Seq{0x1C5}, Seq{}}},
      {0x1C5, {Seq{}, Seq{0x1C6}, Seq{}, Seq{0x1C4}}},
  };
  for (const auto& [code, forms] : exact) {
    ASSERT_TRUE(byCode.count(code)) << std::hex << code;
    EXPECT_EQ(byCode[code], forms) << std::hex << code;
  }
  EXPECT_EQ(byCode[0x130][1], Seq{0x69});
  EXPECT_EQ(byCode[0x3A3][0], Seq{0x3C2});
  EXPECT_EQ(byCode[0x3A3][1], Seq{0x3C2});
  const std::pair<uint32_t, Seq> folds[] = {{0xB5, {0x3BC}},      {0x131, {0x69}},
                                            {0x17F, {0x73}},      {0x345, {0x3B9}},
                                            {0xDF, {0x73, 0x73}}, {0xFB03, {0x66, 0x66, 0x69}}};
  for (const auto& [code, fold] : folds) EXPECT_EQ(byCode[code][0], fold) << std::hex << code;
}

#ifdef WENKIT_HAVE_ICU
// The code point's full mapping by today's data, in ICU's root locale.
Seq IcuFullForm(uint32_t c, CaseForm form) {
  UChar src[2];
  int32_t srcLength = 0;
  U16_APPEND_UNSAFE(src, srcLength, static_cast<UChar32>(c));
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  if (form == CaseForm::Lower) length = u_strToLower(dest, 8, src, srcLength, "", &status);
  if (form == CaseForm::Upper) length = u_strToUpper(dest, 8, src, srcLength, "", &status);
  if (form == CaseForm::Title) {
    length = u_strToTitle(dest, 8, src, srcLength, nullptr, "", &status);
  }
  Seq out;
  for (int32_t i = 0; i < length;) {
    UChar32 m;
    U16_NEXT(dest, i, length, m);
    out.push_back(static_cast<uint32_t>(m));
  }
  return out;
}

// ICU carries today's Unicode data. For the code points that 3.0 already had,
// the stored forms must agree with its full mappings, except for the special
// cases kept unconditionally and the mappings that changed after 3.0.
TEST(CaseData, AgreesWithIcuOnCodePointsOf30) {
  const std::set<uint32_t> expectedDifferences = {
      0x49,   // lower U+0131 (Turkic, kept unconditionally)
      0x69,   // title and upper U+0130 (Turkic)
      0x130,  // 3.0 lowers it to U+0069 alone
      0x149,  // title U+02BC U+006E in 3.0, U+02BC U+004E since
      0x345,  // ICU title-cases a lone combining mark to itself
      0x3A3,  // lower U+03C2 (final sigma, kept unconditionally)
      0x3F2,  // lunate sigma: upper U+03A3 in 3.0, a capital of its own since
  };
  UVersionInfo v30 = {3, 0, 0, 0};
  const auto in30 = [&](uint32_t c) {
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(c), age);
    return age[0] != 0 && memcmp(age, v30, sizeof age) <= 0;
  };
  std::set<uint32_t> differing;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    if (!in30(c) || (c >= 0xD800 && c <= 0xDFFF)) continue;
    for (CaseForm form : {CaseForm::Lower, CaseForm::Title, CaseForm::Upper}) {
      Seq icu = IcuFullForm(c, form);
      // A mapping onto a later character did not exist in 3.0.
      for (uint32_t m : icu) {
        if (!in30(m)) icu = {c};
      }
      if (FindCaseForm(c, form) != icu) differing.insert(c);
    }
  }
  EXPECT_EQ(differing, expectedDifferences);
}
#endif

}  // namespace
}  // namespace wenkit
