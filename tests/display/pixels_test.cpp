// Colour table partners, special colours and textures, the cell random
// generator, the light transform and darkening.
#include "display/pixels.h"

#include <gtest/gtest.h>

#include "frame/options/options.h"
#include "vehicles/picture.h"

namespace velk {
namespace {

TEST(ColourTable, PartnersAreStoredInvertedWhenEqual) {
  struct Case {
    int setFirst;
    uint32_t firstValue;
    int store;
    uint32_t value;
    int result;
    uint32_t stored;
  };
  const Case cases[] = {
      {8, 0x123456, 9, 0x123456, 2, 0xEDCBA9},    // 9's partner is 8
      {9, 0x123456, 8, 0x123456, 2, 0xEDCBA9},    // and the other way round
      {18, 0x00FF00, 16, 0x00FF00, 2, 0xFF00FF},  // 16 -> 18
      {18, 0x00FF00, 47, 0x00FF00, 2, 0xFF00FF},  // 47 -> 18
      {17, 0x0000FF, 18, 0x0000FF, 2, 0xFFFF00},  // 18 compared with 17 too
      {34, 0x101010, 32, 0x101010, 2, 0xEFEFEF},  // 32 compared with 34 too
      {32, 0x202020, 41, 0x202020, 2, 0xDFDFDF},  // 41 -> 32
      {0, 0x777777, 46, 0x777777, 2, 0x888888},   // 46 -> 0
      {126, 0x010203, 125, 0x010203, 2, 0xFEFDFC},
      {8, 0x123456, 9, 0x123457, 0, 0x123457},   // different: stored as it is
      {9, 0x123456, 20, 0x123456, 0, 0x123456},  // 20 has no partner
  };
  for (const Case& c : cases) {
    ColourTable t;
    ASSERT_EQ(t.store(c.setFirst, c.firstValue), 0);
    EXPECT_EQ(t.store(c.store, c.value), c.result) << c.store;
    EXPECT_EQ(t[c.store], c.stored) << c.store;
  }
}

TEST(ColourTable, BadNumbersAreRefusedAndReadAsColourZero) {
  ColourTable t;
  t.store(0, 0xABCDEF);
  EXPECT_EQ(t.store(185, 1), 1);
  EXPECT_EQ(t.store(-1, 1), 1);
  EXPECT_EQ(t[185], 0xABCDEFu);
  EXPECT_EQ(t[-3], 0xABCDEFu);
}

TEST(CellRandom, FollowsTheTimes73Sequence) {
  CellRandom r;
  r.seed(-5);  // state 5
  // 5*73+1 = 366, 366*73+1 = 26719, 26719*73+1 = 1950488
  EXPECT_EQ(r.next(1000), 366);
  EXPECT_EQ(r.next(1000), 719);
  EXPECT_EQ(r.next(1000000), 950488);
  // A state whose product wraps negative takes -(old x 73) - 1.
  r.seed(-0x2000000);  // 0x2000000 * 73 = 0x92000000 (negative as 32 bits)
  r.next(7);
  EXPECT_EQ(r.state(), uint32_t(~0x92000000u) & 0x7FFFFFFFu);
  // Never a negative result, not even at the one value that wraps to INT_MIN.
  for (int64_t s : {int64_t(0), int64_t(-1), -int64_t(0x7FFFFFFF), -int64_t(29417420)}) {
    r.seed(s);
    for (int i = 0; i < 1000; ++i) ASSERT_GE(r.next(37), 0);
  }
}

// The draws of a fixed range (the textures) give what next(n) gives, over
// long sequences from seeds across the whole state range.
template <uint32_t N>
void expectFixedDrawsMatch() {
  for (int64_t s : {int64_t(0), int64_t(-1), -int64_t(0x7FFFFFFF), -int64_t(0x40000000), -int64_t(29417420)}) {
    CellRandom a, b;
    a.seed(s);
    b.seed(s);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(a.next<N>(), b.next(int(N))) << "n " << N << " seed " << s << " draw " << i;
      ASSERT_EQ(a.state(), b.state());
    }
  }
}

// A generator given the states computed ahead for its seed draws what one
// computing every state draws, before, at and past the end of those states.
TEST(CellRandom, StatesComputedAheadGiveTheSameDraws) {
  CellRandomSequences table;
  for (uint32_t seed : {0u, 1u, 77u, 12345u, 32767u}) {
    CellRandom a, b;
    const uint32_t* ahead = table.states(seed);
    ASSERT_NE(ahead, nullptr);
    a.seed(-int64_t(seed), ahead, CellRandomSequences::kLength);
    b.seed(-int64_t(seed));
    for (uint32_t i = 0; i < 3 * CellRandomSequences::kLength; ++i) {
      ASSERT_EQ(i % 2 ? a.next<45>() : a.next(15), i % 2 ? b.next<45>() : b.next(15))
          << "seed " << seed << " draw " << i;
      ASSERT_EQ(a.state(), b.state());
    }
    // Seeding again starts the sequence again.
    a.seed(-int64_t(seed), ahead, CellRandomSequences::kLength);
    b.seed(-int64_t(seed));
    EXPECT_EQ(a.next(1000000), b.next(1000000));
  }
  EXPECT_EQ(table.states(32768), nullptr);  // beyond the seeds of the grid
  // Past the table's room, seeds get no states ahead and draw as before.
  for (uint32_t seed = 0; seed < CellRandomSequences::kMaxSeeds + 5; ++seed) table.states(seed);
  EXPECT_EQ(table.states(CellRandomSequences::kMaxSeeds + 3), nullptr);
  EXPECT_NE(table.states(3), nullptr);
}

TEST(CellRandom, FixedRangeDrawsEqualTheGeneralOnes) {
  expectFixedDrawsMatch<15>();
  expectFixedDrawsMatch<26>();
  expectFixedDrawsMatch<29>();
  expectFixedDrawsMatch<31>();
  expectFixedDrawsMatch<45>();
  expectFixedDrawsMatch<1>();
  expectFixedDrawsMatch<511>();
}

TEST(SpecialColours, OptionGatedColoursAndTextures) {
  ColourTable c;
  c.setAll(Options().colours);
  CellRandom r;
  SpecialSwitches on, off;
  off.ballast = off.water = off.bus = off.objectTexts = false;
  EXPECT_EQ(specialColour(0, 0, c, on, r), c[131]);
  EXPECT_EQ(specialColour(0, -2, c, on, r), c[177]);
  EXPECT_EQ(specialColour(4, 0, c, off, r), c[74]);
  EXPECT_EQ(specialColour(11, 0, c, off, r), c[81]);
  EXPECT_EQ(specialColour(16, 0, c, on, r), c[85]);
  for (int k : {12, 13, 14, 15, 16, 17, 18, 22}) EXPECT_EQ(specialColour(k, 0, c, off, r), kPixNone) << k;
  EXPECT_EQ(specialColour(23, 0, c, on, r), kPixNone);
  EXPECT_EQ(specialColour(-1, 0, c, on, r), kPixNone);
  // Textures: the same seed gives the same pixels; values from their tables.
  auto texture = [&](int k, int64_t seed) {
    CellRandom g;
    g.seed(seed);
    std::vector<uint32_t> v;
    for (int i = 0; i < 64; ++i) v.push_back(specialColour(k, 0, c, on, g));
    return v;
  };
  for (int k : {17, 18, 19, 20, 21}) {
    EXPECT_EQ(texture(k, -(1000 ^ 1000)), texture(k, -(1000 ^ 1000))) << k;
    EXPECT_NE(texture(k, -(1000 ^ 1001)), texture(k, -(1003 ^ 1000))) << k;
  }
  CellRandom g;
  g.seed(-3);
  for (int i = 0; i < 100; ++i) {
    const uint32_t v = specialColour(21, 0, c, on, g);
    EXPECT_EQ(v & 0xFF00FFu, 0xA80000u);
    EXPECT_GE((v >> 8) & 0xFF, 121u);
    EXPECT_LE((v >> 8) & 0xFF, 151u);
    const uint32_t b = specialColour(17, 0, c, on, g);
    bool found = false;
    for (int n = 110; n <= 124; ++n) found |= b == c[n];
    EXPECT_TRUE(found);
  }
}

TEST(LightTransform, ExactValues) {
  const uint32_t plain = 0x806040;  // grey = (128 + 96 + 64) / 8 = 36
  struct Case {
    uint32_t v;
    LightState s;
    uint32_t out;
  };
  const Case cases[] = {
      {plain, {0, 0, 0}, plain},
      {0x40806040, {1, 0, 0}, 0x40806040},   // fixed colour never shaded
      {plain, {1, 0, 0}, 0x242424},          // night: grey
      {0x80806040, {1, 0, 0}, 0x80242424},   // bit 31 carried over
      {plain, {4, 0, 60}, plain},            // dusk at its start
      {plain, {4, 30, 60}, 0x524232},        // halfway: c - (c - g) / 2
      {plain, {4, 60, 60}, 0x242424},        // dusk's end: grey
      {plain, {2, 15, 60}, 0x3B332B},        // dawn: g + (c - g) / 4
      {plain, {2, 5, 0}, 0xFFFFB0},          // a length of 0 counts as 1 (clamped)
      {0x52123456, {8, 0, 0}, 0xDFF1FF},     // lamp entry 2
      {0x57123456, {8, 0, 0}, 0},            // lamp entry beyond 4
      {0x52806040, {1, 0, 0}, 0x242424},     // lamps not lit: shaded
      {0x61806040, {0x20, 0, 0}, 0xB09000},  // window group 1 lit
      {0x65806040, {0x20, 0, 0}, 0xA0AC9C},  // cool window light
      {0x61806040, {0x11, 0, 0}, 0x242424},  // its group not lit: shaded
  };
  for (const Case& c : cases) EXPECT_EQ(lightTransform(c.v, c.s), c.out) << std::hex << c.v << " " << c.s.flags;
}

TEST(LightTransform, DuskDarkensMinuteByMinute) {
  uint32_t previous = 0xFFFFFF + 1;
  int changes = 0;
  for (int minute = 0; minute <= 90; ++minute) {
    const uint32_t v = lightTransform(0x30A0E0, LightState{4, minute, 90});
    const uint32_t blue = v & 0xFF;
    if (previous <= 0xFF) {
      EXPECT_LE(blue, previous);
      changes += blue != previous;
    }
    previous = blue;
  }
  EXPECT_GT(changes, 40);
}

TEST(Darkening, SubtractsPerChannelFlooredAtZero) {
  EXPECT_EQ(finalColour(0x80806040), 0x3A2E1Du);
  EXPECT_EQ(finalColour(0x80400000), 0u);
  EXPECT_EQ(finalColour(0x80FFFFFF), 0xB9CDDCu);
  EXPECT_EQ(finalColour(0x00806040), 0x806040u);
  EXPECT_EQ(finalColour(0x4F806040), 0x806040u);  // class bits are not shown
}

}  // namespace
}  // namespace velk
