/*
 * Checks the track-form tables: the exit table against a text listing, FormIndex over a spread of
 * cell words, Exit for particular words, and the direction helpers. readListing turns each listing
 * line into a row of eight ExitInfo entries. A row has the form number before a colon and
 * comma-separated "in>out" items after it, indexed by the incoming direction.
 */
#include "layout/forms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace velk {
namespace {

// Reads the listing of the exit table (tests/data/layout/exits.txt).
std::vector<std::array<ExitInfo, 8>> readListing() {
  std::ifstream in(std::string(VELK_TEST_DATA) + "/layout/exits.txt");
  std::vector<std::array<ExitInfo, 8>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # are skipped, and each remaining line must carry the
    // next form number in order.
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    int form = std::stoi(line.substr(0, colon));
    EXPECT_EQ(form, static_cast<int>(rows.size()));
    std::array<ExitInfo, 8> row{};
    std::stringstream ss(line.substr(colon + 1));
    std::string item;
    while (std::getline(ss, item, ',')) {
      // Words after "in>out" may give a kind such as k14, with any trailing * stripped before
      // stoi. A * at the end of a word or of the item sets check, so "3>5 k2*" fills row[3] with
      // {5, 2, true}. Directions that are not listed stay value-initialised.
      int in = -1, out = -1, kind = 0;
      char gt;
      std::stringstream is(item);
      is >> in >> gt >> out;
      std::string rest;
      while (is >> rest) {
        if (rest[0] == 'k') kind = std::stoi(rest.substr(1, rest.find('*') - 1));
        if (rest.back() == '*') row[in].check = true;
      }
      if (item.back() == '*') row[in].check = true;
      row[in].exit = out;
      row[in].kind = kind;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Forms, ExitTableMatchesListing) {
  auto rows = readListing();
  // The listing must hold exactly kFormCount rows.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kFormCount));
  for (int f = 0; f < kFormCount; ++f) {
    for (int d = 0; d < 8; ++d) {
      EXPECT_EQ(exitOfForm(f, d), rows[f][d]) << "form " << f << " incoming " << d;
    }
  }
}

TEST(Forms, FormIndexOfWords) {
  struct Case {
    uint16_t word;
    int index;
  } cases[] = {
      {0, 1},          {3, 4},      {4, 1},     {11, 8},    {12, 152},   {23, 163},  {24, 9},    {33, 18},
      {34, 14},        {95, 75},    {96, 0},    {127, 0},   {128, 252},  {135, 259}, {136, 148}, {139, 151},
      {144, 148},      {152, 84},   {160, 2},   {161, 2},   {162, 1},    {164, 3},   {166, 4},   {167, 4},
      {168, 92},       {183, 107},  {184, 228}, {192, 108}, {208, 124},  {215, 124}, {216, 124}, {224, 124},
      {232, 124},      {240, 124},  {248, 124}, {256, 1},   {257, 2},    {258, 3},   {259, 4},   {260, 2},
      {263, 2},        {264, 76},   {272, 132}, {288, 236}, {304, 0},    {391, 0},   {392, 180}, {408, 220},
      {416, 196},      {440, 188},  {456, 188}, {472, 164}, {488, 52},   {496, 9},   {511, 16},  {0x0200 | 5, 2},
      {0x4000 | 5, 2}, {12799, 16}, {12800, 0}, {30983, 0}, {0xC000, 0},
  };
  // Expected indices come only from this table; for example, 96, 127, 304, 391, 12800 and 0xC000
  // all give 0.
  for (const Case& c : cases) EXPECT_EQ(FormIndex(c.word), c.index) << "word " << c.word;
}

TEST(Forms, ExitByWordAndDirections) {
  // Horizontal straight entered vertically: no way on.
  EXPECT_EQ(Exit(0, 0).exit, kExitNone);
  EXPECT_EQ(Exit(0, 2), (ExitInfo{kExitKeep, 0, false}));
  // Buffer stop: no way on but kind 14 for its one direction.
  EXPECT_EQ(Exit(168, 0), (ExitInfo{kExitNone, 14, false}));
  // Switch cell 28 (v = 48): facing leg asks the switch without check flag,
  // trailing legs report a trailing pass with the check flag.
  EXPECT_EQ(Exit(48, 3), (ExitInfo{kExitKeep, 4, false}));
  EXPECT_EQ(Exit(48, 2), (ExitInfo{kExitKeep, 2, true}));
  EXPECT_EQ(Exit(48, 5), (ExitInfo{2, 2, true}));
  // Reservation mark and track kind offset do not change the exits.
  EXPECT_EQ(Exit(0x4000 | 0x0600 | 48, 5), Exit(48, 5));

  // For every direction the opposite bit maps back to the original, and its step is the exact
  // negation. __builtin_ctz turns the one-bit mask back into a direction number.
  for (int d = 0; d < 8; ++d) {
    unsigned bit = directionBit(d);
    unsigned opp = oppositeBit(bit);
    DirectionStep a = directionStep(d), b = directionStep(__builtin_ctz(opp));
    EXPECT_EQ(a.dx, -b.dx) << d;
    EXPECT_EQ(a.dy, -b.dy) << d;
    EXPECT_EQ(oppositeBit(opp), bit);
  }
}

}  // namespace
}  // namespace velk
