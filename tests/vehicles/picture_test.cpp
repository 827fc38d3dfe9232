/*
 * Checks the packed picture format and the palette. Unpacking turns run headers, repeated patterns
 * and plain words into exactly the requested number of pixels, and refuses streams that run short
 * or are malformed. Packing must round-trip a mixed picture while keeping long runs small. Palette
 * indices map to fixed pixel values with a class byte on top, and nearestPaletteIndex and
 * paletteIndexFor must lead back to matching values.
 */
#include "vehicles/picture.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(PackedPicture, RunWordsExpandAsSpecified) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    size_t count;
    std::vector<uint32_t> expect;
  };
  std::vector<uint32_t> pattern14;
  for (int i = 0; i < 7; ++i) pattern14.insert(pattern14.end(), {0x112233, 0x445566});
  // `count` is the number of pixels the picture needs; output must hold exactly that many, so a
  // run longer than the picture is cut rather than refused.
  const Case cases[] = {
      {"transparent run of 5", {0xC0010003}, 5, std::vector<uint32_t>(5, kPixTransparent)},
      {"two-word pattern 7 times", {0xC0000105, 0x112233, 0x445566}, 14, pattern14},
      {"special colour 4 run of 3", {0xC0040401}, 3, std::vector<uint32_t>(3, 0x80000104)},
      {"plain words", {0x000001, 0x40FF0000, 0x80000000}, 3, {0x000001, 0x40FF0000, 0x80000000}},
      {"a run cut at the picture's end", {0xC0010008}, 4, std::vector<uint32_t>(4, kPixTransparent)},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> out;
    ASSERT_TRUE(unpackPicture(c.words.data(), c.words.size(), c.count, out)) << c.what;
    EXPECT_EQ(out, c.expect) << c.what;
  }
}

TEST(PackedPicture, DamagedWordsAreRefused) {
  std::vector<uint32_t> out;
  const uint32_t tooShort[] = {0xC0010001};  // 3 pixels, 5 wanted
  EXPECT_FALSE(unpackPicture(tooShort, 1, 5, out));
  const uint32_t fivePattern[] = {0xC0000400, 1, 2, 3, 4, 5};  // a pattern of 5 words
  EXPECT_FALSE(unpackPicture(fivePattern, 6, 4, out));
  const uint32_t missingPatternWords[] = {0xC0000200, 1};
  // The header asks for a pattern but only one pattern word follows it, so unpacking must fail
  // instead of reading past the array.
  EXPECT_FALSE(unpackPicture(missingPatternWords, 2, 6, out));
}

TEST(PackedPicture, PackingRoundTripsAndShrinksRuns) {
  std::vector<uint32_t> px;
  for (int i = 0; i < 300; ++i) px.push_back(kPixTransparent);  // longer than one header can hold
  for (int i = 0; i < 7; ++i) px.push_back(0x80000112);
  for (int i = 0; i < 40; ++i) px.push_back(uint32_t(i * 977) & 0xFFFFFF);
  for (int i = 0; i < 9; ++i) px.push_back(0x60ABCDEF);
  px.push_back(0xC0123456);  // not storable as a literal: becomes transparent
  auto words = packPicture(px.data(), px.size());
  // The input has 300 + 7 + 40 + 9 + 1 = 357 pixels. The 40 varied pixels are expected to stay
  // literal, so the runs must fit into the remaining room under 60 words.
  EXPECT_LT(words.size(), 60u);
  std::vector<uint32_t> back;
  ASSERT_TRUE(unpackPicture(words.data(), words.size(), px.size(), back));
  // The last pixel cannot be stored, so the expected result replaces it with transparent before
  // comparing.
  px.back() = kPixTransparent;
  EXPECT_EQ(back, px);
}

TEST(Palette, IndicesMapToTheirPixelClasses) {
  struct Case {
    uint8_t index;
    uint32_t expect;
  };
  // Some indices reuse lower palette colours under a class byte: 130 and 190 give entries 2 and 62
  // (128 lower) with class 0x40, and 80 gives entry 29 with class 0x60. Indices 84 and 200 give 0,
  // and 126 and 253 give the same value.
  const Case cases[] = {
      {0, kPaletteRgb[0]},
      {63, kPaletteRgb[63]},
      {64, 0x40000000u | kPaletteRgb[64]},
      {72, kPaletteRgb[72]},
      {75, 0x50000000u | kPaletteRgb[75]},
      {78, 0x51000000u | kPaletteRgb[78]},
      {80, 0x60000000u | kPaletteRgb[29]},
      {88, 0x61000000u | kPaletteRgb[32]},
      {93, 0x62000000u | kPaletteRgb[32]},
      {84, 0},
      {105, 0x65000000u | kPaletteRgb[29]},
      {126, 0x80000100u},
      {130, 0x40000000u | kPaletteRgb[2]},
      {190, 0x40000000u | kPaletteRgb[62]},
      {200, 0},
      {253, 0x80000100u},
      {254, 0x80000000u},
      {255, 0x80000001u},
  };
  for (const auto& c : cases) EXPECT_EQ(paletteValue(c.index), c.expect) << int(c.index);
  // Quantising a palette colour finds it again.
  EXPECT_EQ(paletteValue(nearestPaletteIndex(kPaletteRgb[37])), kPaletteRgb[37]);
  EXPECT_EQ(paletteIndexFor(kPixTransparent), 255);
  EXPECT_EQ(paletteIndexFor(kPixShadow), 254);
}

}  // namespace
}  // namespace velk
