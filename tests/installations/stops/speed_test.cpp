// Speed-limit installations and buffer stops: the speed query by group and
// category, the answers movement takes as "no change", display states,
// editing, and the "LFST" and "PRLB" sections with their older forms.
#include "installations/speed/speed.h"

#include <gtest/gtest.h>

#include "installations/speed/speed_dialogs.h"
#include "layout/grid.h"
#include "layout/grid_file.h"
#include "test_texts.h"

namespace velk {
namespace {

constexpr uint16_t kLimitWord = 176;             // forms 0..17
constexpr uint16_t kLimitWordMid = 4096 + 177;   // forms 4..17
constexpr uint16_t kBufferWord = 168;            // forms 0..3
constexpr uint16_t kBufferWordMid = 4096 + 170;  // forms 0..11
// Base cell for the installations; the tests place further installations at kX plus small offsets
// on the same row.
constexpr int kX = 16384, kY = 16384;
// Single direction bits. board() sets only kEast, so a query with kWest reaches the
// wrong-direction answer.
constexpr unsigned kEast = 1u << 3, kWest = 1u << 2;

TrainFilter train(uint32_t category, uint32_t group, uint32_t flags = 0, uint32_t line = 0, int32_t number = 1) {
  TrainFilter t;
  t.category = category;
  t.categoryGroup = group;
  t.flags = flags;
  t.line = line;
  t.number = number;
  return t;
}

// Writes a module's section into a memory slot and returns the bytes. It uses EXPECT rather than
// ASSERT because gtest's ASSERT macros need a function returning void.
template <typename Module>
std::vector<uint8_t> written(const Module& m) {
  WriteSlot w;
  EXPECT_EQ(w.openMemory(0), 0);
  EXPECT_EQ(m.writeSection(w), 0);
  w.close();
  return w.take();
}

// Reads the bytes back as a section of the given file version and returns readSection's code,
// which tests compare with 0 for success and 3 for refused content.
template <typename Module>
int readBack(Module& m, const std::vector<uint8_t>& bytes, int version = kCurrentFileVersion) {
  ReadSlot r;
  EXPECT_EQ(r.openMemory(bytes.data(), bytes.size(), 0), 0);
  return m.readSection(r, version);
}

// Both modules share one world and one hook set, so a cell word set through world.grid is what
// their create calls check.
struct SpeedFixture : ::testing::Test {
  test::MapTexts texts{{1, u"x"}};
  World world{texts};
  InstallationHooks hooks;
  SpeedLimits limits{world, hooks};
  BufferStops buffers{world, hooks};

  // An installation: every group-g, category-k entry is g*100000 + k*1000,
  // except those the test sets.
  SpeedLimit board(int x = kX) {
    SpeedLimit s;
    s.x = x;
    s.y = kY;
    s.directions = kEast;
    // Worked: s.speeds[1][3] = 2*100000 + 4*1000 = 204000, the answer the "group 2" case expects
    // for train(4, 2). So row g holds group g+1 and column k holds category k+1.
    for (size_t g = 0; g < 3; ++g)
      for (size_t k = 0; k < 10; ++k) s.speeds[g][k] = static_cast<uint32_t>((g + 1) * 100000 + (k + 1) * 1000);
    return s;
  }
  // The cell word is set before create, because create answers 2 on a cell without a speed-limit
  // word.
  void place(const SpeedLimit& s, uint16_t word = kLimitWord) {
    world.grid.set(s.x, s.y, s.level, word);
    ASSERT_EQ(limits.create(s), 0);
  }
};

TEST_F(SpeedFixture, SpeedTable) {
  struct Case {
    const char* what;
    uint32_t flags;
    unsigned dir;
    TrainFilter t;
    int32_t speed;
  };
  // Row 3 is read for a train flagged 0x8000 only when the installation has kLimitDepotGroup3
  // (depot runs, 0x0001) or kLimitStateGroup3 (state trains, 0x0400); otherwise the train's own
  // group row is used. Negative kSpeed constants are answers that carry no speed.
  const Case cases[] = {
      {"group 1, category 2", 0, kEast, train(2, 1), 40000},
      {"entry 0 lifts the limit", 0, kEast, train(3, 1), 0},
      {"group 2", 0, kEast, train(4, 2), 204000},
      {"group 3", 0, kEast, train(4, 3), 304000},
      {"group 0 uses group 1", 0, kEast, train(4, 0), 104000},
      {"wrong direction", 0, kWest, train(2, 1), kSpeedWrongDirection},
      {"category 0", 0, kEast, train(0, 1), kSpeedNone},
      {"category 11", 0, kEast, train(11, 1), kSpeedNone},
      {"depot run with 0x8000 without flag 0x02", 0, kEast, train(4, 1, 0x8001), 104000},
      {"depot run with 0x8000 and flag 0x02", kLimitDepotGroup3, kEast, train(4, 1, 0x8001), 304000},
      {"depot run without 0x8000 and flag 0x02", kLimitDepotGroup3, kEast, train(4, 1, 0x0001), 104000},
      {"state train with 0x8000 and flag 0x01", kLimitStateGroup3, kEast, train(4, 2, 0x8400), 304000},
      {"state train with 0x8000 and flag 0x02", kLimitDepotGroup3, kEast, train(4, 2, 0x8400), 204000},
      {"0x08: a train of another line", kLimitRulesOnly, kEast, train(4, 1, 0, 8), kSpeedExcluded},
      {"0x08: a train of the line", kLimitRulesOnly, kEast, train(4, 1, 0, 7), 104000},
      {"0x10: a train of the line", kLimitRulesNot, kEast, train(4, 1, 0, 7), kSpeedExcluded},
      {"0x10: a train of another line", kLimitRulesNot, kEast, train(4, 1, 0, 8), 104000},
      {"0x08: line 0 skips the rule check", kLimitRulesOnly, kEast, train(4, 1, 0, 0), 104000},
      {"0x08: number 0 skips the rule check", kLimitRulesOnly, kEast, train(4, 1, 0, 8, 0), 104000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared first so that each case's single installation stands alone at kX.
    limits.clear();
    SpeedLimit s = board();
    s.flags = c.flags;
    // Group 1 category 2 gets 40000 and category 3 gets 0, which the table expects as "lift the
    // limit" rather than as no answer.
    s.speeds[0][1] = 40000;
    s.speeds[0][2] = 0;
    if (c.flags & (kLimitRulesOnly | kLimitRulesNot)) s.rules = {1, 7, 0};
    place(s);
    // speed returns the raw answer, including the negative kSpeed constants.
    EXPECT_EQ(limits.speed(kX, kY, 0, c.dir, c.t), c.speed);
    // Movement changes nothing on a negative answer.
    EXPECT_EQ(limits.speedLimit(kX, kY, 0, c.dir, c.t), c.speed >= 0 ? c.speed : -1);
  }
  // A cell without an installation answers kSpeedNone for any train.
  EXPECT_EQ(limits.speed(kX + 1, kY, 0, kEast, train(1, 1)), kSpeedNone);
}

TEST_F(SpeedFixture, DisplayStatesAndForms) {
  SpeedLimit s = board();
  s.form = 7;
  s.flags = kLimitHidden;
  place(s);
  // A hidden installation shows state 101 until settings.showHidden is set, then its form. A cell
  // with no installation shows 0.
  EXPECT_EQ(limits.displayState(kX, kY, 0), 101);
  limits.settings.showHidden = true;
  EXPECT_EQ(limits.displayState(kX, kY, 0), 7);
  EXPECT_EQ(limits.displayState(kX + 1, kY, 0), 0);
  // The middle band knows forms 4..17: 2 becomes 4.
  SpeedLimit m = board(kX + 2);
  m.form = 2;
  place(m, kLimitWordMid);
  EXPECT_EQ(limits.at(kX + 2, kY, 0)->form, 4u);
  CellLook look;
  // look answers only for the word it is handed: kLimitWordMid here; kBufferWord at the limit's
  // own cell gives false.
  EXPECT_TRUE(limits.look(kX + 2, kY, 0, kLimitWordMid, look));
  EXPECT_EQ(look.state, 4);
  EXPECT_FALSE(limits.look(kX, kY, 0, kBufferWord, look));

  // Fields are x, y, level, time and form. Form 9 is out of range for kBufferWord (forms 0..3) and
  // is stored as 0 there, while the next cell's kBufferWordMid (forms 0..11) keeps 9.
  BufferStop b{kX + 5, kY, 0, 30, 9};
  world.grid.set(b.x, b.y, 0, kBufferWord);
  ASSERT_EQ(buffers.create(b), 0);
  EXPECT_EQ(buffers.at(b.x, b.y, 0)->form, 0u) << "forms 0..3 on this cell";
  world.grid.set(b.x + 1, b.y, 0, kBufferWordMid);
  // The same stop is created one cell east, on the middle-band word.
  b.x += 1;
  ASSERT_EQ(buffers.create(b), 0);
  EXPECT_EQ(buffers.displayState(b.x, b.y, 0), 9);
  EXPECT_EQ(buffers.displayState(b.x + 1, b.y, 0), 0);
}

TEST_F(SpeedFixture, Editing) {
  SpeedLimit s = board();
  // No cell word yet, so create answers 2.
  EXPECT_EQ(limits.create(s), 2) << "no speed-limit cell";
  world.grid.set(kX, kY, 0, kLimitWord);
  // 600001 is over the ceiling of 600000, which is 600 km/h in the thousandths that readSpeedTable
  // produces from "600". Create answers 3; 600000 itself passes.
  s.speeds[2][9] = 600001;
  EXPECT_EQ(limits.create(s), 3);
  s.speeds[2][9] = 600000;
  s.flags = kLimitRulesNot;
  s.rules = {4, 1};
  EXPECT_EQ(limits.create(s), 3);
  s.rules = {1, 2, 0};
  // Reset so the next check shows that a successful create marks the file modified.
  world.file.modified = false;
  EXPECT_EQ(limits.create(s), 0);
  EXPECT_TRUE(world.file.modified);
  EXPECT_EQ(limits.countLine(2), 1);
  limits.renumberLine(2, 5);
  EXPECT_EQ(limits.findLine(5, 0), 0);
  // Installations at kX+1..kX+3. The box below covers kX+1 and kX+2, so removeInBox reports 2.
  for (int i = 1; i < 4; ++i) place(board(kX + i));
  EXPECT_EQ(limits.removeInBox(CopyBox{kX + 1, kY, 0, kX + 2, kY, 0}), 2);
  world.grid.clear(kX + 1, kY, 0);  // the block operation empties the cells
  world.grid.clear(kX + 2, kY, 0);
  // Moves kX+3 by -2 onto kX+1. moveInBox answers 0 even though the target cell now has no word,
  // which checkInvariants then reports.
  EXPECT_EQ(limits.moveInBox(CopyBox{kX + 3, kY, 0, kX + 3, kY, 0}, -2, 0, 0), 0);
  EXPECT_EQ(limits.at(kX + 3, kY, 0), nullptr);
  EXPECT_NE(limits.at(kX + 1, kY, 0), nullptr);
  EXPECT_NE(limits.checkInvariants(), "") << "the moved installation stands on an empty cell";
  world.grid.set(kX + 1, kY, 0, kLimitWord);
  EXPECT_EQ(limits.checkInvariants(), "");
  // remove answers 0 when it deletes something and 1 when the cell has nothing left.
  EXPECT_EQ(limits.remove(kX + 1, kY, 0), 0);
  EXPECT_EQ(limits.remove(kX + 1, kY, 0), 1);
}

TEST_F(SpeedFixture, BufferStopTimes) {
  world.grid.set(kX, kY, 0, kBufferWord);
  world.grid.set(kX + 1, kY, 0, kBufferWord);
  ASSERT_EQ(buffers.create({kX, kY, 0, 0, 0}), 0);
  ASSERT_EQ(buffers.create({kX + 1, kY, 0, 45, 0}), 0);
  // A time of 0 is a real answer; only a cell without a stop answers -1.
  EXPECT_EQ(buffers.bufferStop(kX, kY, 0), 0);
  EXPECT_EQ(buffers.bufferStop(kX + 1, kY, 0), 45);
  EXPECT_EQ(buffers.bufferStop(kX + 2, kY, 0), -1);
  // Cell kX+2 has no buffer word, so create answers 2.
  EXPECT_EQ(buffers.create({kX + 2, kY, 0, 5, 0}), 2);
  // The box covers only kX and removes that one stop.
  EXPECT_EQ(buffers.removeInBox(CopyBox{kX, kY, 0, kX, kY, 0}), 1);
  EXPECT_EQ(buffers.bufferStop(kX, kY, 0), -1);
  EXPECT_EQ(buffers.checkInvariants(), "");
}

TEST_F(SpeedFixture, SectionsRoundTripByteIdentical) {
  SpeedLimit a = board();
  // a combines every flag, a rule list, the top form 17 and all direction bits.
  a.flags = kLimitHidden | kLimitRulesOnly | kLimitDepotGroup3;
  a.rules = {1, 3, 0, 1, 0, 0};
  a.form = 17;
  a.directions = 0xFF;
  place(a);
  SpeedLimit b = board(kX + 9);
  // b has a negative level and all-zero speeds, covering the sign of the level and zero entries in
  // the byte form.
  b.level = -3;
  b.speeds = {};
  place(b);
  const std::vector<SpeedLimit> before = limits.limits();
  // The section is read into the same module and written again. Equal lists and equal bytes show
  // that nothing is lost or normalised on the way.
  const std::vector<uint8_t> bytes = written(limits);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "LFST");
  ASSERT_EQ(readBack(limits, bytes), 0);
  EXPECT_EQ(limits.limits(), before);
  EXPECT_EQ(written(limits), bytes);

  world.grid.set(kX + 20, kY, 0, kBufferWordMid);
  // Buffer stops on both bands, one at level -1 with time 0, exercise the form and level fields of
  // "PRLB".
  world.grid.set(kX + 21, kY, -1, kBufferWord);
  ASSERT_EQ(buffers.create({kX + 20, kY, 0, 120, 11}), 0);
  ASSERT_EQ(buffers.create({kX + 21, kY, -1, 0, 3}), 0);
  const std::vector<BufferStop> stopsBefore = buffers.stops();
  const std::vector<uint8_t> pb = written(buffers);
  EXPECT_EQ(std::string(pb.begin(), pb.begin() + 4), "PRLB");
  ASSERT_EQ(readBack(buffers, pb), 0);
  EXPECT_EQ(buffers.stops(), stopsBefore);
  EXPECT_EQ(written(buffers), pb);
}

TEST_F(SpeedFixture, SectionsRefuseInvalidContent) {
  place(board());
  std::vector<uint8_t> good = written(limits);
  // Returns a copy of b with v written little-endian at offset at, low byte first.
  auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // Offset 4 is the count after the 4-byte tag; 40001 is refused.
  EXPECT_EQ(readBack(limits, with(good, 4, 40001)), 3) << "count";
  // Worked: flags = 8 (tag and count) + 5 (position) + 120 (3 groups x 10 categories x 4 bytes) =
  // 133, and form = 133 + 4 (flags) + 2 (directions) = 139. 18 is one past form 17.
  const size_t flags = 8 + 5 + 120, form = flags + 4 + 2;
  EXPECT_EQ(readBack(limits, with(good, form, 18)), 3) << "form";
  // A rule flag makes the reader expect a rule list that is not there.
  std::vector<uint8_t> ruled = with(good, flags, kLimitRulesOnly);
  // With the rule flag set and no rule words after the record, the read fails.
  EXPECT_NE(readBack(limits, ruled), 0);
  // Four bytes are appended where the reader looks for the rule length. 1501 is over the length it
  // accepts, giving 3.
  ruled.resize(ruled.size() + 4);
  ruled = with(ruled, ruled.size() - 4, 1501);
  EXPECT_EQ(readBack(limits, ruled), 3) << "rule length";
  // Speeds above 600 km/h are clamped.
  std::vector<uint8_t> fast = with(good, 13, 0xFFFFFFFF);
  // Offset 13 = 8 + 5 is group 1 category 1. The read succeeds and the value comes out as 600000.
  ASSERT_EQ(readBack(limits, fast), 0);
  EXPECT_EQ(limits.limits()[0].speeds[0][0], 600000u);
  // Files older than 14344 keep speed limits as symbols: refused.
  EXPECT_EQ(readBack(limits, good, 14343), 3);

  world.grid.set(kX, kY, 0, kBufferWord);
  ASSERT_EQ(buffers.create({kX, kY, 0, 1, 0}), 0);
  std::vector<uint8_t> pb = written(buffers);
  // The buffer-stop reader refuses the same oversized count.
  EXPECT_EQ(readBack(buffers, with(pb, 4, 40001)), 3);
  // Offset 8 + 5 + 4 skips the tag, count, position and the 4-byte time to reach the form. 12 lies
  // beyond the 0..11 of either buffer band.
  EXPECT_EQ(readBack(buffers, with(pb, 8 + 5 + 4, 12)), 3) << "form";
  // Every strict prefix of the section, down to zero bytes, must be refused. The full length is
  // not tried here.
  for (size_t n = 0; n < pb.size(); ++n) {
    std::vector<uint8_t> cut(pb.begin(), pb.begin() + static_cast<long>(n));
    EXPECT_NE(readBack(buffers, cut), 0) << n;
  }
}

TEST_F(SpeedFixture, OlderBufferStops) {
  // 14200: u16 tag "PB", u16 time, no form; position as that version
  // writes it. Files before 14374 get buffer stops on every bare cell.
  world.grid.set(kX, kY, 0, kBufferWordMid);
  // Two bare buffer cells without a stop, one on level -2, for afterLoad to fill.
  world.grid.set(kX + 7, kY + 40, 0, kBufferWord);
  world.grid.set(kX + 8, kY + 40, -2, kBufferWord);
  // The section as version 14200 lays it out: a 2-byte tag, u32 count 1, x and y as u16, and time
  // 77.
  WriteSlot w;
  w.openMemory(0);
  w.writeU8('P');
  w.writeU8('B');
  w.writeU32(1);
  w.writeU16(static_cast<uint16_t>(kX));
  w.writeU16(static_cast<uint16_t>(kY));
  w.writeU16(77);
  w.close();
  std::vector<uint8_t> bytes = w.take();
  // The position form of 14200 (two u16, level 0).
  ReadSlot probe;
  // Offset 6 skips the 2-byte tag and the 4-byte count. The probe reads the 4 position bytes the
  // way version 14200 does, guarding the layout the hand-built bytes assume.
  probe.openMemory(bytes.data() + 6, 4, 0);
  int x = 0, y = 0, level = 0;
  ASSERT_EQ(readGridPosition(probe, 14200, x, y, level), 0);
  ASSERT_EQ(x, kX) << "this test assumes the 14200 position form is x, y as u16";
  ASSERT_EQ(readBack(buffers, bytes, 14200), 0);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers.bufferStop(kX, kY, 0), 77);
  // 14200 is before 14374, so afterLoad adds a stop with time 0 on each bare buffer cell. The two
  // prepared cells join the loaded one, for 3 in all.
  EXPECT_EQ(buffers.afterLoad(14200), 0);
  EXPECT_EQ(buffers.size(), 3u);
  EXPECT_EQ(buffers.bufferStop(kX + 7, kY + 40, 0), 0);
  EXPECT_EQ(buffers.bufferStop(kX + 8, kY + 40, -2), 0);
  EXPECT_EQ(buffers.checkInvariants(), "");
  // A current file gets none.
  buffers.clear();
  EXPECT_EQ(buffers.afterLoad(kCurrentFileVersion), 0);
  EXPECT_EQ(buffers.size(), 0u);
  // Files before 14166 have no such section.
  EXPECT_EQ(readBack(buffers, {}, 14165), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// readSpeedTable reports a refused field through g and k.
TEST(SpeedTable, EmptyFieldsTakeTheirNeighbour) {
  SpeedFields f;
  std::array<std::array<uint32_t, 10>, 3> out{};
  int g = -1, k = -1;
  // Only group 1 category 1 given: everything follows it.
  f[0][0] = u"80";
  // Only the first field is given, so every other field falls back to it.
  ASSERT_TRUE(readSpeedTable(f, out, g, k));
  for (const auto& row : out)
    for (uint32_t v : row) EXPECT_EQ(v, 80000u);
  // Group 1 category 4, group 2 category 1, group 3 category 6.
  f[0][3] = u"40";
  f[1][0] = u" 100 ";
  f[2][5] = u"0";
  ASSERT_TRUE(readSpeedTable(f, out, g, k));
  // Trace: [0][1] and [0][2] are empty and copy the category before them (80000). [0][4..9] copy
  // [0][3] = 40000. Row 1 starts from its own " 100 " with the spaces trimmed, so [1][9] is
  // 100000. Row 2's first field is empty and copies [1][0].
  EXPECT_EQ(out[0][2], 80000u);
  EXPECT_EQ(out[0][3], 40000u);
  EXPECT_EQ(out[0][9], 40000u);
  EXPECT_EQ(out[1][0], 100000u);
  EXPECT_EQ(out[1][9], 100000u);
  EXPECT_EQ(out[2][0], 100000u) << "group 3 category 1 from group 2";
  // "0" is accepted, and the empty fields after it in that row copy it.
  EXPECT_EQ(out[2][5], 0u);
  EXPECT_EQ(out[2][6], 0u);
  // Refusals name the field.
  f[0][0] = u"";
  EXPECT_FALSE(readSpeedTable(f, out, g, k));
  // g*10+k encodes the refused field. 0 is group 0 category 0, the empty first field, which has no
  // neighbour to take.
  EXPECT_EQ(g * 10 + k, 0);
  f[0][0] = u"80";
  f[1][7] = u"601";
  EXPECT_FALSE(readSpeedTable(f, out, g, k));
  // 17 = group 1 * 10 + category 7, the field holding 601.
  EXPECT_EQ(g * 10 + k, 17);
  f[1][7] = u"4.5";
  // Decimals are refused, as are negative numbers below.
  EXPECT_FALSE(readSpeedTable(f, out, g, k));
  f[1][7] = u"-4";
  EXPECT_FALSE(readSpeedTable(f, out, g, k));
  f[1][7] = u"600";
  // 600 is accepted, so 600 is the inclusive top.
  EXPECT_TRUE(readSpeedTable(f, out, g, k));
}

}  // namespace
}  // namespace velk
