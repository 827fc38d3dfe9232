/*
 * Checks that train state survives saving and loading and that the section readers refuse damaged
 * bytes. The start example is run, saved and loaded into a fresh Sim, then compared by a text dump
 * and the state hash, both at once and after more simulated time. Other tests overwrite one 32-bit
 * word of a ZUGD, LIND or DEPO section at a fixed byte offset and expect result 3, or cut the
 * section short and expect any error. sectionBytes and readSection write and read one tagged
 * section through memory slots, and the OneTrain fixture supplies the single stored train that the
 * offset tables refer to. Further tests compare a first-minute trace with a golden CSV and rebuild
 * a version 14396 train section by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sim_fixture.h"
#include "trains/start_example.h"

namespace velk {
namespace {

using test::Sim;

// Builds one text line of counters for each train, in the order of trains(), followed by one
// indented line per cell entry. A mismatch then shows which field differs, not just a different
// hash.
std::string describe(const TrainSystem& s) {
  std::string o;
  for (const auto& tp : s.trains()) {
    const Train& t = *tp;
    o += std::to_string(t.number) + " f" + std::to_string(t.flags) + " in" + std::to_string(int(t.in)) + " b" +
         std::to_string(t.bucket) + " c" + std::to_string(t.trainCode) + " d" + std::to_string(t.delay) + " v" +
         std::to_string(t.speed) + " i" + std::to_string(t.cellInterval) + " cd" + std::to_string(t.countdown) + " s" +
         std::to_string(t.substep) + " dir" + std::to_string(t.dx) + "," + std::to_string(t.dy) + "\n";
    for (const CellEntry& e : t.cells) {
      o += "  " + std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.saved) + " " +
           std::to_string(e.flags) + "\n";
    }
  }
  return o;
}

// The save points add up because a keeps running between rounds: it saves at 5 s, then 5+100+45 =
// 150, then 250+600 = 850, then 950+1500 = 2450 s.
TEST(TrainFile, SavedRunContinuesAsTheUninterruptedRun) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  for (int t : {5, 45, 600, 1500}) {
    a.seconds(t);
    std::vector<uint8_t> bytes = a.save();
    Sim b;
    ASSERT_EQ(b.load(bytes), 0);
    // The dump and the hash are compared right after the load, and compared again after 100 more
    // seconds on both sides, so a field the loader restores wrongly but the hash misses still
    // shows up as drift.
    EXPECT_EQ(describe(a.trains), describe(b.trains)) << "after " << t;
    EXPECT_EQ(a.trains.stateHash(), b.trains.stateHash());
    a.seconds(100);
    b.seconds(100);
    EXPECT_EQ(a.trains.stateHash(), b.trains.stateHash()) << "100 s after " << t;
    EXPECT_EQ(b.trains.checkInvariants(), "");
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

using test::Sim;
using Bytes = std::vector<uint8_t>;

// Writes only the named section into a memory slot. The write result is checked with EXPECT, not
// ASSERT, so a failing writer still returns whatever bytes it produced.
Bytes sectionBytes(World& w, const char* tag) {
  WriteSlot out;
  out.openMemory(0);
  EXPECT_EQ(w.section(tag)->write(out, w), 0);
  out.close();
  return out.take();
}

// Always reads as kCurrentFileVersion, so the byte offsets used by the tests below are offsets in
// the current layout.
int readSection(World& w, const char* tag, const Bytes& b) {
  ReadSlot in;
  in.openMemory(b.data(), b.size(), 0);
  return w.section(tag)->read(in, kCurrentFileVersion, w);
}

// Stores v little-endian at byte offset at. For example 100000 (0x000186A0) becomes A0 86 01 00.
// There is no bounds check, so at + 3 must lie inside b.
void putU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// One stored train of one 64-unit vehicle (two cells) in depot D.
struct OneTrain {
  Sim s;
  Train* t = nullptr;
  // Lays a depot cell at (16000, 16000) and makes it track 1 of depot D, then creates a train
  // stored there. The EXPECT on createDepotTrack guards the find() that follows.
  OneTrain() {
    s.put(16000, 16000, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(s.trains.createDepotTrack(16000, 16000, 0, 1, u"D"), 0);
    t = s.train(s.line(u"L"), 1, static_cast<uint16_t>(s.trains.depots.find(u"D", 1)), 1, 1, 64, 90000, 50, 80);
  }
};

TEST(TrainSection, EveryFieldIsCheckedBeforeUse) {
  OneTrain f;
  Bytes good = sectionBytes(f.s.world, "ZUGD");
  {
    Sim other;
    // This control read of the untouched bytes must succeed, so each refusal in the loop below can
    // only come from the one changed word.
    EXPECT_EQ(readSection(other.world, "ZUGD", good), 0);
  }
  struct Case {
    size_t at;
    uint32_t value;
    const char* what;
  } cases[] = {
      {8, 1, "sequence"},
      {20, 0, "number 0"},
      {20, 100000, "number too big"},
      {24, 201, "too many cells"},
      {24, 3, "cells and length"},
      {28, 1, "lead vehicle"},
      {32, 0, "no vehicles"},
      {44, 0x6, "two collections"},
      {44, 0x42, "unknown flag"},
      {192, 0, "max speed 0"},
      {196, 700000, "speed"},
      {220, 9, "countdown step"},
      {224, 301, "acceleration"},
      {232, 50, "dwell range"},
      {248, 11, "category"},
      {268, 0, "vehicle class"},
      {272, 3, "sub-step"},
      {276, 65, "length"},
      {280, 2, "direction"},
      {292, 0x7FFFFFFF, "text length"},
  };
  // Each case starts from a fresh copy of good and reads into a fresh Sim, so no case sees a train
  // left behind by an earlier one. Result 3 is the refusal the reader gives for a field out of
  // range.
  for (const Case& c : cases) {
    Bytes bad = good;
    putU32(bad, c.at, c.value);
    Sim other;
    EXPECT_EQ(readSection(other.world, "ZUGD", bad), 3) << c.what;
  }
  // A cut section ends with a read error, never with a train half read.
  for (size_t n = 4; n < good.size(); n += 7) {
    Sim other;
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(readSection(other.world, "ZUGD", cut), 0) << n;
  }
}

TEST(LineAndDepotSections, DamagedContentIsRefused) {
  OneTrain f;
  // A second line is added so LIND holds two entries, which the duplicate-id case at offset 26
  // needs.
  ASSERT_EQ(f.s.trains.lines.create(u"M2", 0), 0);
  Bytes lind = sectionBytes(f.s.world, "LIND");
  Bytes depo = sectionBytes(f.s.world, "DEPO");
  {
    Sim other;
    EXPECT_EQ(readSection(other.world, "LIND", lind), 0);
    EXPECT_EQ(other.trains.lines.count(), 2);
    EXPECT_EQ(readSection(other.world, "DEPO", depo), 0);
    EXPECT_EQ(other.trains.depots.trackCount(), 1);
  }
  // LIND: tag, count, then "L" 0 id text-length, "M2" 0 id text-length.
  struct Case {
    const char* tag;
    size_t at;
    uint32_t value;
    const char* what;
  } cases[] = {
      {"LIND", 4, 4001, "line count"},      {"LIND", 12, 0, "line id 0"},
      {"LIND", 26, 1, "duplicate line id"}, {"LIND", 8, 0x3B, "bad name character"},
      {"LIND", 16, 30000, "text length"},   {"DEPO", 4, 4001, "depot count"},
      {"DEPO", 8, 0, "depot id 0"},         {"DEPO", 20, 0, "no tracks"},
      {"DEPO", 29, 100, "track number"},    {"DEPO", 33, 3, "direction of two bits"},
      {"DEPO", 37, 101, "condition count"},
  };
  for (const Case& c : cases) {
    // Only the first byte of the name changes, so the bytes around it stay valid. putU32 would
    // also overwrite the three bytes after it.
    Bytes bad = std::string(c.tag) == "LIND" ? lind : depo;
    if (c.at == 8 && std::string(c.tag) == "LIND") {
      bad[8] = static_cast<uint8_t>(c.value);  // the name's first unit
    } else {
      putU32(bad, c.at, c.value);
    }
    Sim other;
    EXPECT_EQ(readSection(other.world, c.tag, bad), 3) << c.what;
  }
}

TEST(TrainFile, LayoutRoundTripIsExactAndReattachingTwiceChangesNothing) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  a.seconds(300);
  Bytes first = a.save();
  Sim b;
  ASSERT_EQ(b.load(first), 0);
  EXPECT_EQ(b.trains.checkInvariants(), "");
  // The program may re-attach after a command-line open: nothing moves.
  b.trains.reattachTrains();
  b.trains.reattachTrains();
  EXPECT_EQ(b.trains.checkInvariants(), "");
  EXPECT_EQ(b.save(), first);
  // Deleting the trains gives every covered cell its own word back.
  std::vector<std::pair<GridKey, uint16_t>> under;
  // Only covering cells are collected, each with the grid word it hid, so the check after the
  // deletes can compare the grid against them.
  for (const auto& t : b.trains.trains()) {
    for (const CellEntry& e : t->cells) {
      if (e.covers()) under.push_back({{e.x, e.y, e.level}, e.saved});
    }
  }
  ASSERT_FALSE(under.empty());
  while (!b.trains.trains().empty()) b.trains.deleteTrain(*b.trains.trains().front());
  for (auto& [k, w] : under) EXPECT_EQ(b.world.grid.get(k.x, k.y, k.level), w);
  EXPECT_EQ(b.trains.checkInvariants(), "");
}

TEST(TrainFile, StrayReservationMarksAreRemovedOnLoad) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  // A mark left in the grid by nobody (as an older program saved them).
  const int x = kGridCentre, y = kGridCentre - 6;
  // The mark is ORed into the existing word, so the track bits stay and only the mark must be
  // cleared by the loader.
  a.world.grid.set(x, y, 0, static_cast<uint16_t>(a.world.grid.get(x, y, 0) | kReservationMark));
  Bytes bytes = a.save();
  Sim b;
  ASSERT_EQ(b.load(bytes), 0);
  EXPECT_EQ(b.world.grid.get(x, y, 0) & kReservationMark, 0);
  EXPECT_EQ(b.trains.checkInvariants(), "");
}

TEST(TrainFile, ChangedLibraryLengthsLayTheCellsOutAnew) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  a.seconds(120);
  Train* t = a.trains.trains().front().get();
  ASSERT_EQ(t->cellCount(), 7);
  // Returns a length function for checkVehicles: refs whose number (ref >> 4) is 20001, 20010 or
  // 20020 get the coach length, every other ref gets 60.
  auto lengths = [](int coach) {
    return [coach](uint32_t ref) {
      return (ref >> 4) == 20001 || (ref >> 4) == 20010 || (ref >> 4) == 20020 ? coach : 60;
    };
  };
  // Longer coaches make the train 260 long and lay it over 9 cells instead of 7. Shorter coaches
  // at 356 shrink it to 4 cells, and the second-by-second loop then checks that the run holds
  // after each re-layout.
  EXPECT_EQ(a.trains.checkVehicles(lengths(100), {}), 2);
  EXPECT_EQ(t->length, 260);
  EXPECT_EQ(t->cellCount(), 9);
  EXPECT_EQ(a.trains.checkInvariants(), "");
  a.seconds(60);
  EXPECT_EQ(a.trains.checkInvariants(), "");
  EXPECT_EQ(a.trains.checkVehicles(lengths(30), {}), 2);
  EXPECT_EQ(t->cellCount(), 4);
  EXPECT_EQ(a.trains.checkInvariants(), "");
  for (int i = 0; i < 60; ++i) {
    a.seconds(1);
    ASSERT_EQ(a.trains.checkInvariants(), "") << i;
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The first minute of the start example, cell step by cell step, as
// `velk-cli simulate --trace` writes it for the example file.
TEST(Golden, StartExampleTraceOfTheFirstMinute) {
  test::Sim s;
  ASSERT_EQ(buildStartExample(s.trains), 0);
  std::string trace = "tick,train,x,y,level,speed\n";
  // Called on each cell step: appends one CSV row with the tick, the fixed text "S1/" plus the
  // train number, and the head cell's position and the speed.
  s.trains.onCellStep = [&](const Train& t) {
    const CellEntry& h = t.cells[0];
    trace += std::to_string(s.trains.ticks()) + ",S1/" + std::to_string(t.number) + "," + std::to_string(h.x) + "," +
             std::to_string(h.y) + "," + std::to_string(h.level) + "," + std::to_string(t.speed) + "\n";
  };
  s.seconds(60);
  std::ifstream f(std::string(VELK_TEST_DATA) + "/trains/example-60s-trace.csv");
  std::string golden((std::istreambuf_iterator<char>(f)), {});
  // An empty golden string means the data file was not found, so the test stops here instead of
  // comparing against nothing.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(trace, golden);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The train section of file version 14396: no wait limit, no sound fields,
// vehicle references in one word with their variant.
TEST(TrainSection, AVersion14396FileGivesEveryTrainWaitLimit0) {
  // Wait limit 7 and variant 3 are set so that the old form's missing wait limit (read back as 0)
  // and its packed variant can be seen after the read.
  OneTrain f;
  f.t->waitLimit = 7;
  f.t->vehicles[0].ref |= 3;  // variant 3
  Bytes cur = sectionBytes(f.s.world, "ZUGD");
  // One stored train of one vehicle: wait limit and the two sound words at
  // 296..307, then three cell entries with positions of three 32-bit
  // numbers, the vehicle's 18 bytes at the end.
  Bytes old(cur.begin(), cur.begin() + 296);
  size_t at = 308;
  for (int i = 0; i < 3; ++i) {
    // A current cell entry holds x and y as 16-bit numbers and the level as one signed byte, 5
    // bytes in all. The old form widens each of them, with its sign, to a 32-bit number, so each
    // position grows from 5 bytes to 12.
    int16_t x = static_cast<int16_t>(cur[at] | cur[at + 1] << 8),
            y = static_cast<int16_t>(cur[at + 2] | cur[at + 3] << 8);
    int32_t level = static_cast<int8_t>(cur[at + 4]);
    for (int32_t w : {int32_t(x), int32_t(y), level}) {
      for (int k = 0; k < 4; ++k) old.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
    }
    at += 5;
    // After the position, the first two entries carry 4 more bytes and the last entry 2.
    size_t rest = i < 2 ? 4 : 2;
    old.insert(old.end(), cur.begin() + static_cast<std::ptrdiff_t>(at),
               cur.begin() + static_cast<std::ptrdiff_t>(at + rest));
    at += rest;
  }
  ASSERT_EQ(at, cur.size() - 18);
  const size_t v = cur.size() - 18;
  uint32_t number = cur[v] | cur[v + 1] << 8 | cur[v + 2] << 16 | static_cast<uint32_t>(cur[v + 3]) << 24;
  // The old reference is the vehicle number shifted left by 4 with the variant byte in the low
  // bits: number N with variant 3 becomes N·16 + 3. Bytes v+5..v+7 are dropped, and everything
  // from v+8 on is copied as it is.
  uint32_t packed = (number << 4) | cur[v + 4];
  for (int i = 0; i < 4; ++i) old.push_back(static_cast<uint8_t>(packed >> (8 * i)));
  old.insert(old.end(), cur.begin() + static_cast<std::ptrdiff_t>(v + 8), cur.end());
  Sim other;
  ReadSlot in;
  in.openMemory(old.data(), old.size(), 0);
  ASSERT_EQ(other.world.section("ZUGD")->read(in, 14396, other.world), 0);
  // Its lines and depots (read in their current form here).
  ReadSlot lines, depots;
  Bytes lind = sectionBytes(f.s.world, "LIND"), depo = sectionBytes(f.s.world, "DEPO");
  lines.openMemory(lind.data(), lind.size(), 0);
  depots.openMemory(depo.data(), depo.size(), 0);
  // The depot section is read as version 14405 and the line section as 14396. The ZUGX run-state
  // step is then called with no slot before the train is inspected.
  ASSERT_EQ(other.world.section("DEPO")->read(depots, 14405, other.world), 0);
  ASSERT_EQ(other.world.section("LIND")->read(lines, 14396, other.world), 0);
  ASSERT_EQ(other.world.runStateBlock("ZUGX")->read(nullptr, other.world), 0);
  ASSERT_EQ(other.trains.trainCount(), 1);
  const Train& t = *other.trains.trains().front();
  EXPECT_EQ(t.waitLimit, 0);
  EXPECT_EQ(t.vehicles[0].ref, f.t->vehicles[0].ref);
  EXPECT_EQ(t.in, Collection::Depot);
  EXPECT_EQ(other.trains.checkInvariants(), "");
  // The current form of that version is refused.
  ReadSlot again;
  again.openMemory(cur.data(), cur.size(), 0);
  Sim third;
  // The same version number with the current byte layout must fail, which shows the reader really
  // takes the old layout for 14396.
  EXPECT_NE(third.world.section("ZUGD")->read(again, 14396, third.world), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A train whose record covers one cell twice would find its own mark ahead
// and wait for ever: the reader refuses it.
TEST(TrainSection, ATrainCoveringOneCellTwiceIsRefused) {
  test::Sim s;
  ASSERT_EQ(buildStartExample(s.trains), 0);
  s.seconds(60);
  const Train* t = nullptr;
  for (const auto& tp : s.trains.trains())
    if (tp->cells.size() >= 2 && tp->cells[0].covers() && tp->cells[1].covers()) t = tp.get();
  ASSERT_NE(t, nullptr);
  WriteSlot out;
  out.openMemory(0);
  ASSERT_EQ(s.world.section("ZUGD")->write(out, s.world), 0);
  out.close();
  std::vector<uint8_t> bytes = out.take();
  // The search pattern for a cell entry in the section: x and y little-endian, the level byte,
  // then the two bytes 1, 0.
  auto position = [](const CellEntry& e) {
    return std::vector<uint8_t>{
        uint8_t(e.x), uint8_t(e.x >> 8), uint8_t(e.y), uint8_t(e.y >> 8), uint8_t(e.level), 1, 0};
  };
  const std::vector<uint8_t> second = position(t->cells[1]), first = position(t->cells[0]);
  auto at = std::search(bytes.begin(), bytes.end(), second.begin(), second.end());
  ASSERT_NE(at, bytes.end());
  // Only the 5 position bytes of the head cell are copied over the second entry, leaving its
  // trailing bytes, so the record then names one cell twice.
  std::copy(first.begin(), first.begin() + 5, at);
  test::Sim other;
  ReadSlot in;
  in.openMemory(bytes.data(), bytes.size(), 0);
  EXPECT_EQ(other.world.section("ZUGD")->read(in, kCurrentFileVersion, other.world), 3);
}

}  // namespace
}  // namespace velk
