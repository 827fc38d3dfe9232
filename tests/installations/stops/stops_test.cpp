// Stops: the stop decision for every kind of train, the weighted dwell
// draw, the departure query, the display state, editing, and the "HSTP"
// section with its checks.
#include "installations/stops/stops.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf.h"
#include "installations/stops/stop_dialog.h"
#include "layout/grid.h"
#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
namespace {

constexpr uint16_t kStopWord = 264;             // a stop cell, forms 0..16
constexpr uint16_t kStopWordBand = 6144 + 266;  // a stop cell whose only form is 2
// Base cell; the tests place further stops at offsets from it.
constexpr int kX = 16384, kY = 16384;

// Bits of the direction codes the tests use.
constexpr unsigned kEast = 1u << 3, kWest = 1u << 2;

// The random hook is replaced by one that returns drawn modulo the asked range and records that
// range, so dwell draws are predictable. Trace messages are collected so they can be counted.
struct StopsFixture : ::testing::Test {
  test::MapTexts texts{{1, u"x"}};
  World world{texts};
  InstallationHooks hooks;
  Stops stops{world, hooks};
  uint32_t drawn = 0;      // the value the random hook returns
  uint32_t lastRange = 0;  // the range it was asked for
  std::vector<std::string> traces;

  StopsFixture() {
    hooks.random = [this](uint32_t n) {
      lastRange = n;
      return drawn % n;
    };
    hooks.trace = [this](const std::string& e) { traces.push_back(e); };
  }
  // Mask 0x3FF covers bits 0..9. The decision table shows category c matching bit c-1 (train(2)
  // stops at mask 0x002), so this stop admits categories 1..10 in both directions.
  Stop basic(int x = kX, int y = kY) {
    Stop s;
    s.x = x;
    s.y = y;
    s.categories = 0x3FF;
    s.directions = kEast | kWest;
    return s;
  }
  // Sets the stop word before create, which answers 2 on any other cell, and returns the stored
  // stop through at().
  Stop& place(const Stop& s, uint16_t word = kStopWord) {
    world.grid.set(s.x, s.y, s.level, word);
    EXPECT_EQ(stops.create(s), 0);
    return const_cast<Stop&>(*stops.at(s.x, s.y, s.level));
  }
  std::vector<uint8_t> written() {
    WriteSlot w;
    EXPECT_EQ(w.openMemory(0), 0);
    EXPECT_EQ(stops.writeSection(w), 0);
    w.close();
    return w.take();
  }
  // Returns readSection's code for the bytes read as the given version, the current one by
  // default.
  int readBack(const std::vector<uint8_t>& bytes, int version = kCurrentFileVersion) {
    ReadSlot r;
    EXPECT_EQ(r.openMemory(bytes.data(), bytes.size(), 0), 0);
    return stops.readSection(r, version);
  }
};

// The number is always 1, so the rule cases vary only the line.
TrainFilter train(uint32_t category = 1, uint32_t group = 1, uint32_t flags = 0, uint32_t line = 0) {
  TrainFilter t;
  t.category = category;
  t.categoryGroup = group;
  t.flags = flags;
  t.line = line;
  t.number = 1;
  return t;
}

// A rule list with one rule that holds for trains of `line`.
RuleWords ruleFor(uint32_t line) { return {1, line, 0}; }

TEST_F(StopsFixture, DecisionTable) {
  struct Case {
    const char* what;
    uint32_t stopFlags;
    uint32_t categories;
    unsigned dir;
    TrainFilter t;
    int32_t dwell;  // 0 drives through, -1 own dwell
  };
  // A train with 0x0001 is a depot run. It stops at plain stops and at kStopDepotRuns stops, but
  // not at kStopStateTrains stops. kStopDepotRuns turns away plain and state trains (0x0400). With
  // 0x8000 a train counts as group 3, which only kStopOtherGroups admits.
  const Case cases[] = {
      {"the other direction", 0, 0x3FF, kWest, train(), 0},
      {"group 1, category in the mask", 0, 0x002, kEast, train(2), -1},
      {"group 1, category not in the mask", 0, 0x002, kEast, train(3), 0},
      {"category 0 matches nothing", 0, 0x3FF, kEast, train(0), 0},
      {"category 11 matches nothing", 0, 0xFFFFFFFF, kEast, train(11), 0},
      {"group 2 without 0x40", 0, 0x3FF, kEast, train(1, 2), 0},
      {"group 2 with 0x40", kStopOtherGroups, 0, kEast, train(1, 2), -1},
      {"group 5 matches nothing", kStopOtherGroups, 0x3FF, kEast, train(1, 5), 0},
      {"depot run with 0x8000 is group 3", 0, 0x3FF, kEast, train(1, 1, 0x8001), 0},
      {"depot run with 0x8000 at 0x40", kStopOtherGroups, 0, kEast, train(1, 1, 0x8001), -1},
      {"depot run at a stop for neither", 0, 0x3FF, kEast, train(1, 1, 0x0001), -1},
      {"depot run at a stop for state trains", kStopStateTrains, 0x3FF, kEast, train(1, 1, 0x0001), 0},
      {"depot run at a stop for depot runs", kStopDepotRuns, 0x3FF, kEast, train(1, 1, 0x0001), -1},
      {"state train at a stop for depot runs", kStopDepotRuns, 0x3FF, kEast, train(1, 1, 0x0400), 0},
      {"state train with 0x8000 is group 3", kStopDepotRuns, 0x3FF, kEast, train(1, 1, 0x8400), 0},
      {"plain train at a stop for depot runs", kStopDepotRuns, 0x3FF, kEast, train(), 0},
      {"plain train at a stop for state trains", kStopStateTrains, 0x3FF, kEast, train(), 0},
      {"0x100: a matching train drives through", kStopRulesNot, 0x3FF, kEast, train(1, 1, 0, 7), 0},
      {"0x100: another train stops", kStopRulesNot, 0x3FF, kEast, train(1, 1, 0, 8), -1},
      {"0x80: a matching train stops", kStopRulesOnly, 0x3FF, kEast, train(1, 1, 0, 7), -1},
      {"0x80: another train drives through", kStopRulesOnly, 0x3FF, kEast, train(1, 1, 0, 8), 0},
      {"dwell list with weight sum 0", kStopHasDwells, 0x3FF, kEast, train(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stops.clear();
    Stop s = basic();
    // kStopHasLimit is set in every case, so the limit output shows whether the train stopped.
    s.flags = c.stopFlags | kStopHasLimit;
    s.categories = c.categories;
    s.directions = kEast;
    s.limit = 40000;
    if (c.stopFlags & (kStopRulesOnly | kStopRulesNot)) s.rules = ruleFor(7);
    place(s);
    // Both outputs start at 99 to show that stop() writes them in every case.
    int32_t dwell = 99, limit = 99;
    EXPECT_TRUE(stops.stop(kX, kY, 0, c.dir, c.t, dwell, limit));
    EXPECT_EQ(dwell, c.dwell);
    // The limit comes only with a stop; a passing train keeps its own.
    EXPECT_EQ(limit, c.dwell == 0 ? -1 : 40000);
  }
  // On a cell without a stop, stop() returns false and still sets drive-through 0 and limit -1.
  int32_t dwell = 5, limit = 5;
  EXPECT_FALSE(stops.stop(kX + 1, kY, 0, kEast, train(), dwell, limit));
  EXPECT_EQ(dwell, 0);
  EXPECT_EQ(limit, -1);
}

TEST_F(StopsFixture, WeightedDwellDraw) {
  Stop s = basic();
  s.flags = kStopHasDwells;
  // Weights 1 and 3 sum to 4, so the hook is asked for a range of 4.
  s.dwells = {{30, 1}, {60, 3}};
  place(s);
  // r in 0..3: 0 falls on the first pair, 1..3 on the second.
  for (uint32_t r = 0; r < 4; ++r) {
    drawn = r;
    int32_t dwell = 0, limit = 0;
    stops.stop(kX, kY, 0, kEast, train(), dwell, limit);
    EXPECT_EQ(lastRange, 4u);
    EXPECT_EQ(dwell, r == 0 ? 30 : 60) << r;
    // Without kStopHasLimit the limit stays -1 even when the train stops.
    EXPECT_EQ(limit, -1);
  }
  // With a seeded generator 30 s comes about one time in four.
  uint32_t state = 12345;
  // A linear congruential generator. The high bits (>> 16) are used because its low bits repeat
  // with short periods.
  hooks.random = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  int thirty = 0;
  for (int i = 0; i < 4000; ++i) {
    int32_t dwell = 0, limit = 0;
    stops.stop(kX, kY, 0, kEast, train(), dwell, limit);
    ASSERT_TRUE(dwell == 30 || dwell == 60);
    thirty += dwell == 30;
  }
  // Expected 4000 * 1/4 = 1000. The standard deviation is sqrt(4000 * 0.25 * 0.75) ≈ 27, so 120
  // allows about 4.4 of them.
  EXPECT_NEAR(thirty, 1000, 120);
}

TEST_F(StopsFixture, CloseUpFlags) {
  struct Case {
    uint32_t flags;
    bool behindHalted, behindClosedUp;
  };
  const Case cases[] = {{0, false, false}, {kStopCloseUpHalted, true, false}, {kStopCloseUpAll, true, true}};
  for (const Case& c : cases) {
    stops.clear();
    Stop s = basic();
    s.flags = c.flags;
    place(s);
    // The last argument picks a train behind that has closed up (true) or halted (false).
    // kStopCloseUpHalted allows only the halted case; kStopCloseUpAll allows both.
    EXPECT_EQ(stops.closeUp(kX, kY, 0, false), c.behindHalted) << c.flags;
    EXPECT_EQ(stops.closeUp(kX, kY, 0, true), c.behindClosedUp) << c.flags;
  }
  // A cell without a stop never closes up.
  EXPECT_FALSE(stops.closeUp(kX + 5, kY, 0, false));
}

TEST_F(StopsFixture, DepartureGoesToTheSignal) {
  Stop s = basic();
  s.departureSignal = 12;
  place(s);
  place(basic(kX + 1));
  int32_t speed = -1;
  // Without the signals module every stop answers "no signal".
  EXPECT_EQ(stops.departure(kX, kY, 0, kEast, train(), speed), 11);
  std::vector<uint32_t> asked;
  // With the callback set, a stop that names a signal hands the query to it, and the callback's
  // return code and speed pass straight through departure().
  stops.departureSignal = [&](uint32_t signal, unsigned dir, const TrainFilter&, int32_t& v) {
    asked.push_back(signal);
    EXPECT_EQ(dir, kEast);
    v = 30000;
    return 2;
  };
  EXPECT_EQ(stops.departure(kX, kY, 0, kEast, train(), speed), 2);
  EXPECT_EQ(speed, 30000);
  // basic() names no departure signal, so kX+1 answers 11 without the callback, as does the empty
  // kX+2. asked shows that only signal 12 was queried.
  EXPECT_EQ(stops.departure(kX + 1, kY, 0, kEast, train(), speed), 11);
  EXPECT_EQ(stops.departure(kX + 2, kY, 0, kEast, train(), speed), 11);
  EXPECT_EQ(asked, std::vector<uint32_t>{12});
  // A deleted element no longer governs the departure.
  world.file.modified = false;
  // dropSignal clears the stop's reference to 12 and marks the file modified.
  stops.dropSignal(12);
  EXPECT_TRUE(world.file.modified);
  EXPECT_EQ(stops.at(kX, kY, 0)->departureSignal, 0u);
  EXPECT_EQ(stops.departure(kX, kY, 0, kEast, train(), speed), 11);
}

TEST_F(StopsFixture, DisplayState) {
  struct Case {
    uint32_t form;
    bool hidden, showHidden;
    int state;
  };
  // Hidden stops show 100 or 101 depending on form (0 and 12 give 100, 5 and 14 give 101) unless
  // showHidden is set, which shows the form. Visible stops show their form.
  const Case cases[] = {{5, false, false, 5},   {5, true, false, 101},  {0, true, false, 100},
                        {12, true, false, 100}, {14, true, false, 101}, {12, true, true, 12}};
  for (const Case& c : cases) {
    stops.clear();
    Stop s = basic();
    s.form = c.form;
    s.flags = c.hidden ? uint32_t(kStopHidden) : 0u;
    place(s);
    stops.settings.showHidden = c.showHidden;
    EXPECT_EQ(stops.displayState(kX, kY, 0), c.state) << c.form;
    CellLook look;
    // look must agree with displayState for the stop word.
    EXPECT_TRUE(stops.look(kX, kY, 0, kStopWord, look));
    EXPECT_EQ(look.state, c.state);
  }
  // A stop cell without a stop shows form 2; other cells are not ours.
  world.grid.set(kX + 3, kY, 0, kStopWord);
  EXPECT_EQ(stops.displayState(kX + 3, kY, 0), 2);
  CellLook look;
  // Word 100 is not a stop word, so look declines.
  EXPECT_FALSE(stops.look(kX, kY, 0, 100, look));
}

TEST_F(StopsFixture, EditingChecksCellsFormsAndLists) {
  Stop s = basic();
  // No stop cell there.
  EXPECT_EQ(stops.create(s), 2);
  world.grid.set(kX, kY, 0, kStopWord);
  Stop bad = s;
  bad.flags = kStopHasDwells;
  bad.dwells = {{30, 1}, {30, 2}};
  // Each invalid variant answers 3 and stores nothing; the size check below confirms it.
  EXPECT_EQ(stops.create(bad), 3) << "a dwell time given twice";
  // 961 is one past the longest accepted dwell of 960.
  bad.dwells = {{961, 1}};
  EXPECT_EQ(stops.create(bad), 3);
  bad.dwells = {{10, 0}};
  EXPECT_EQ(stops.create(bad), 3);
  // 51 pairs with distinct times 0..50 and weight 1, so only the count, which is over 50, is
  // wrong.
  bad.dwells.assign(51, DwellPair{});
  for (size_t i = 0; i < bad.dwells.size(); ++i) bad.dwells[i] = {static_cast<uint16_t>(i), 1};
  EXPECT_EQ(stops.create(bad), 3) << "51 pairs";
  bad = s;
  bad.flags = kStopHasLimit;
  bad.limit = 600001;
  EXPECT_EQ(stops.create(bad), 3);
  bad = s;
  bad.flags = kStopRulesOnly;
  bad.rules = {5, 1};  // five keys announced, one present
  EXPECT_EQ(stops.create(bad), 3);
  // None of the refused creates left a stop behind.
  EXPECT_EQ(stops.size(), 0u);

  // The band 6144..8191 knows only form 2.
  world.grid.set(kX + 1, kY, 0, kStopWordBand);
  Stop banded = basic(kX + 1);
  banded.form = 7;
  // Create accepts form 7 on the band cell and stores 2, the band's only form.
  EXPECT_EQ(stops.create(banded), 0);
  EXPECT_EQ(stops.at(kX + 1, kY, 0)->form, 2u);

  // Creating on a cell with a stop changes that stop in its place.
  world.file.modified = false;
  // The banded stop came first, so s at kX sits at index 1.
  EXPECT_EQ(stops.create(s), 0);
  EXPECT_TRUE(world.file.modified);
  s.categories = 1;
  // A second create on kX replaces the stop in place: the size stays 2, and index 1 carries the
  // new categories.
  EXPECT_EQ(stops.create(s), 0);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops.stops()[1].categories, 1u);
  // remove answers 0 when it deletes and 1 when nothing is left.
  EXPECT_EQ(stops.remove(kX, kY, 0), 0);
  EXPECT_EQ(stops.remove(kX, kY, 0), 1);
  EXPECT_EQ(stops.checkInvariants(), "");
}

TEST_F(StopsFixture, FullListRefusesTheNextStop) {
  for (size_t i = 0; i < kMaxStops; ++i) {
    // Cells (i % 200, i / 200) give each stop its own cell.
    Stop s = basic(static_cast<int>(i % 200), static_cast<int>(i / 200));
    world.grid.set(s.x, s.y, 0, kStopWord);
    ASSERT_EQ(stops.create(s), 0);
  }
  world.grid.set(300, 300, 0, kStopWord);
  // The list is full, so create answers 1 for a new cell.
  EXPECT_EQ(stops.create(basic(300, 300)), 1);
  // Changing an existing stop still works.
  EXPECT_EQ(stops.create(basic(5, 5)), 0);
  EXPECT_EQ(stops.checkInvariants(), "");
}

TEST_F(StopsFixture, AreaDeleteAndMove) {
  for (int i = 0; i < 6; ++i) place(basic(kX + i));
  CopyBox box{kX + 1, kY, 0, kX + 2, kY, 0};
  // The box kX+1..kX+2 removes 2 of the 6 stops.
  EXPECT_EQ(stops.removeInBox(box), 2);
  EXPECT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops.at(kX + 1, kY, 0), nullptr);
  // Moving the stops at kX+3..kX+4 by -2 puts them on the emptied cells; a
  // move off the grid changes nothing.
  CopyBox pair{kX + 3, kY, 0, kX + 4, kY, 0};
  // Worked: kX+3 + (-kX-4) = -1, off the grid, so moveInBox answers 1 and both stops stay where
  // they are.
  EXPECT_EQ(stops.moveInBox(pair, -kX - 4, 0, 0), 1);
  EXPECT_NE(stops.at(kX + 3, kY, 0), nullptr);
  // The target cells get stop words so the move has valid cells to land on.
  world.grid.set(kX + 1, kY, 0, kStopWord);
  world.grid.set(kX + 2, kY, 0, kStopWord);
  // A move by -2 puts kX+3 on kX+1 and kX+4 on kX+2.
  EXPECT_EQ(stops.moveInBox(pair, -2, 0, 0), 0);
  EXPECT_NE(stops.at(kX + 1, kY, 0), nullptr);
  EXPECT_NE(stops.at(kX + 2, kY, 0), nullptr);
  EXPECT_EQ(stops.at(kX + 3, kY, 0), nullptr);
  EXPECT_EQ(stops.at(kX + 4, kY, 0), nullptr);
  EXPECT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops.checkInvariants(), "");
}

TEST_F(StopsFixture, LineMaintenance) {
  Stop a = basic();
  a.flags = kStopRulesOnly;
  a.rules = ruleFor(3);
  place(a);
  Stop b = basic(kX + 1);
  b.flags = kStopRulesNot;
  b.rules = ruleFor(4);
  place(b);
  EXPECT_EQ(stops.countLine(3), 1);
  EXPECT_EQ(stops.findLine(4, 0), 1);
  EXPECT_EQ(stops.findLine(3, 1), -1);
  stops.renumberLine(3, 9);
  EXPECT_EQ(stops.countLine(3), 0);
  EXPECT_EQ(stops.countLine(9), 1);
  // removeLine(4) leaves b with an empty rule list.
  stops.removeLine(4);
  EXPECT_EQ(stops.countLine(4), 0);
  EXPECT_TRUE(stops.at(kX + 1, kY, 0)->rules.empty());
}

// ---- the file section ----

struct SectionFixture : StopsFixture {
  // Three stops: a carries every optional part (limit, dwells, rules, signal, form and hidden
  // flag), b sits on level -2 with a longer rule list and other direction bits, and c is plain and
  // far west.
  void fill() {
    Stop a = basic();
    a.categories = 0x205;
    a.flags = kStopHasLimit | kStopHasDwells | kStopRulesOnly | kStopCloseUpAll | kStopHidden;
    a.limit = 80000;
    a.departureSignal = 17;
    a.form = 9;
    a.rules = ruleFor(3);
    // Dwell times 0, 45 and 960 cover both ends of the accepted range.
    a.dwells = {{0, 5}, {45, 100}, {960, 1}};
    place(a);
    Stop b = basic(kX + 40, kY - 3);
    b.level = -2;
    b.flags = kStopOtherGroups | kStopRulesNot;
    b.rules = {2, 3, 4, 0, 1, 0, 0};
    b.directions = 0x81;
    place(b);
    place(basic(kX - 300, kY + 7));
  }
};

TEST_F(SectionFixture, RoundTripIsByteIdentical) {
  fill();
  const std::vector<Stop> before = stops.stops();
  const std::vector<uint8_t> bytes = written();
  ASSERT_EQ(readBack(bytes), 0);
  EXPECT_EQ(stops.stops(), before);
  // Writing again yields the same bytes, so reading normalised nothing.
  EXPECT_EQ(written(), bytes);
  EXPECT_EQ(stops.checkInvariants(), "");
  // Tag, count, then the first stop's position.
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HSTP");
  // The count is little-endian, so its low byte, 3, is at offset 4.
  EXPECT_EQ(bytes[4], 3);
}

TEST_F(SectionFixture, RoundTripThroughTheLayoutFile) {
  fill();
  *world.section("HSTP") = stops.section();
  std::vector<uint8_t> file;
  // Writes the whole layout with the stops section, clears the module and reads the file back.
  // afterLoad runs with the version the file reports.
  ASSERT_EQ(writeLayoutMemory(world, file), 0);
  const std::vector<Stop> before = stops.stops();
  stops.clear();
  LoadReport report;
  ASSERT_EQ(readLayoutMemory(world, file.data(), file.size(), report), 0);
  ASSERT_EQ(stops.afterLoad(world.file.version), 0);
  EXPECT_EQ(stops.stops(), before);
}

TEST_F(SectionFixture, RefusesInvalidContent) {
  fill();
  const std::vector<uint8_t> good = written();
  // Byte offsets inside the first stop: tag 4, count 4, position 5,
  // categories 4, flags 4, directions 2, limit 4, signal 4, name 2, rule
  // length 4 and 3 words, pair count 4.
  const size_t count = 4, name = 8 + 5 + 4 + 4 + 2 + 4 + 4, rules = name + 2, pairs = rules + 4 + 12;
  // Copies good and writes v little-endian over the given number of bytes at offset at.
  auto with = [&](size_t at, uint32_t v, int bytes = 4) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // rules+4 is the first rule word. Setting it to 9 announces more words than the three present.
  const Case cases[] = {
      {"bad tag", with(0, 'X', 1)},
      {"40001 stops", with(count, 40001)},
      {"a name", with(name, 'A', 2)},
      {"rule list longer than 1500 words", with(rules, 1501)},
      {"rule list running past the rule", with(rules + 4, 9)},
      {"51 dwell pairs", with(pairs, 51)},
      {"dwell weight 0", with(pairs + 6, 0, 2)},
      {"dwell time 961", with(pairs + 4, 961, 2)},
      {"dwell time twice", with(pairs + 8, 0, 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readBack(c.bytes), 3) << c.what;
    EXPECT_EQ(stops.size(), 0u) << c.what << ": a failed section leaves no stops";
  }
  // Two stops on one cell.
  std::vector<uint8_t> twice = good;
  // The plain third stop has 20 bytes after its 5-byte position (categories, flags, directions,
  // limit, signal, name), so its position starts 25 bytes from the end. Copying the first stop's
  // position there puts two stops on one cell.
  for (int i = 0; i < 5; ++i) twice[twice.size() - 25 + i] = good[8 + i];
  EXPECT_EQ(readBack(twice), 3);
  // Cut anywhere: a read error, never a crash.
  for (size_t n = 0; n < good.size(); n += 3) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_NE(readBack(cut), 0) << n;
  }
  // The unaltered bytes still read, so each refusal came from the altered content.
  EXPECT_EQ(readBack(good), 0);
}

TEST_F(StopsFixture, OlderForms) {
  // Version 14400: no departure signal, forms forced into the cell's range.
  world.grid.set(kX, kY, 0, kStopWordBand);
  WriteSlot w;
  w.openMemory(0);
  for (char c : std::string("HSTP")) w.writeU8(static_cast<uint8_t>(c));
  w.writeU32(1);
  // The fields follow in the order version 14400 reads them: categories, flags, directions, limit,
  // name and a last word of 9. There is no signal word.
  writeGridPosition(w, kX, kY, 0);
  w.writeU32(0x3FF);
  w.writeU32(kStopHasLimit);
  w.writeU16(0xFF);
  w.writeU32(50000);
  w.writeU16(0);
  w.writeU32(9);
  w.close();
  std::vector<uint8_t> bytes = w.take();
  ASSERT_EQ(readBack(bytes, 14400), 0);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops.stops()[0].departureSignal, 0u);
  EXPECT_EQ(stops.stops()[0].limit, 50000);
  // The 9 is forced to 2, the only form on the band cell.
  EXPECT_EQ(stops.stops()[0].form, 2u);
  // Files with the packed flag word are refused.
  EXPECT_EQ(readBack(bytes, 14388), 3);
}

TEST_F(StopsFixture, AfterLoadDropsStrayStopsAndSignals) {
  place(basic());
  Stop s = basic(kX + 1);
  s.departureSignal = 4;
  place(s);
  Stop t = basic(kX + 2);
  t.departureSignal = 5;
  place(t);
  // The stop at kX loses its cell word.
  world.grid.clear(kX, kY, 0);
  // Only signal 5 counts as valid; the stop at kX+1 refers to 4.
  stops.departureSignalValid = [](uint32_t n) { return n == 5; };
  EXPECT_NE(stops.checkInvariants(), "");
  // afterLoad drops the stop without a cell and clears the unknown signal, keeping 5. One trace
  // message results.
  stops.afterLoad(kCurrentFileVersion);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops.at(kX + 1, kY, 0)->departureSignal, 0u);
  EXPECT_EQ(stops.at(kX + 2, kY, 0)->departureSignal, 5u);
  EXPECT_EQ(stops.checkInvariants(), "");
  EXPECT_EQ(traces.size(), 1u);
}

TEST_F(StopsFixture, DumpJson) {
  Stop s = basic();
  s.flags = kStopHasDwells;
  s.dwells = {{30, 1}};
  place(s);
  const std::string json = stops.dumpJson();
  EXPECT_EQ(json.front(), '[');
  EXPECT_NE(json.find("\"position\": [16384, 16384, 0]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"dwells\": [[30, 1]]"), std::string::npos) << json;
  // Without kStopHasLimit the dump shows limit -1.
  EXPECT_NE(json.find("\"limit\": -1"), std::string::npos) << json;
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(DwellText, TypedListsAndTheirRefusals) {
  test::MapTexts texts{{17180, u"seconds"}};
  std::vector<DwellPair> out;
  int bad = 0;
  // Spaces around items are ignored, and the seconds suffix is optional and accepted in either
  // case. dwellText writes every time with a lowercase "s".
  EXPECT_EQ(readDwellText(u" 30s:1, 60:3 ,0S:2", texts, out, bad), 0);
  EXPECT_EQ(out, (std::vector<DwellPair>{{30, 1}, {60, 3}, {0, 2}}));
  EXPECT_EQ(dwellText(out, texts), u"30s:1,60s:3,0s:2");
  std::vector<DwellPair> again;
  // Reading the written text back yields the same list.
  ASSERT_EQ(readDwellText(dwellText(out, texts), texts, again, bad), 0);
  EXPECT_EQ(again, out);

  std::u16string fifty, fiftyOne;
  // fifty holds items 0:1..49:1 and fiftyOne adds 50:1. Fifty pairs pass and 51 give 350.
  for (int i = 0; i < 51; ++i) {
    std::u16string item = (i ? u"," : u"") + format(u"%d:1", i);
    if (i < 50) fifty += item;
    fiftyOne += item;
  }
  EXPECT_EQ(readDwellText(fifty, texts, out, bad), 0);
  EXPECT_EQ(out.size(), 50u);
  struct Case {
    const char16_t* text;
    int message;
  };
  // Codes by case: 351 for malformed text (missing weight, non-number, negative, trailing comma,
  // other unit), 352 for a time over 960, 353 for a weight of 0 or over 100, and 354 for a
  // repeated time.
  const Case cases[] = {{u"30s", 351},   {u"30s:x", 351},   {u"-5:1", 351},        {u"30:1,", 351}, {u"961s:1", 352},
                        {u"30s:0", 353}, {u"30s:101", 353}, {u"30s:1,30s:2", 354}, {u"30m:1", 351}};
  for (const Case& c : cases) EXPECT_EQ(readDwellText(c.text, texts, out, bad), c.message) << u8(c.text);
  EXPECT_EQ(readDwellText(u"30s:1,30s:2", texts, out, bad), 354);
  // After the repeated-time refusal, bad holds 30, the time given twice.
  EXPECT_EQ(bad, 30);
  EXPECT_EQ(readDwellText(fiftyOne, texts, out, bad), 350);
}

}  // namespace
}  // namespace velk
