// The "TKTP" section: a byte-identical round trip with held trains, queue,
// reset times, rules and schedule, and the counts a file may not be trusted
// with.
#include <gtest/gtest.h>

#include <cstdio>

#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "tp_fixture.h"

namespace velk {
namespace {

using test::kTpX0;
using test::kTpY;
using test::TpWorld;

constexpr int kVersion = 14430;

std::vector<uint8_t> written(const TimePoints& tp) {
  WriteSlot w;
  w.openMemory(0);
  EXPECT_EQ(tp.writeSection(w), 0);
  w.close();
  return w.take();
}

int readBack(TimePoints& tp, const std::vector<uint8_t>& bytes, int version = kVersion) {
  ReadSlot r;
  r.openMemory(bytes.data(), bytes.size(), 0);
  return tp.readSection(r, version);
}

// Two points, one with three places, two held trains, a queue and resets.
void fill(TpWorld& w) {
  TpPlaceValues a = w.place(0, u"North");
  a.flags = kTpHasLimit | kTpDwellFromArrival;
  a.limit = 50000;
  a.resets = {makeTime(dayBit(1), 24, 0), makeTime(0, 6, 30), 0, 0, 0, 0};
  a.departureSignal = 7;
  ASSERT_EQ(w.tp.createPlace(a), 0);
  ASSERT_EQ(w.tp.createPlace(w.place(1, u"North")), 0);
  ASSERT_EQ(w.tp.createPlace(w.place(2, u"North")), 0);
  TpPlaceValues b = w.place(5, u"South");
  b.schedule.clear();
  b.rules = {1, 4, kRuleNewLine, 9};
  ASSERT_EQ(w.tp.createPlace(b), 0);
  ASSERT_EQ(w.arrive(2, 3, 11), 1u);
  ASSERT_EQ(w.arrive(0, 3, 12), 1u);
  ASSERT_EQ(w.arrive(5, 4, 1), 1u);
}

TEST(TimePointFile, RoundTripIsByteIdentical) {
  TpWorld w;
  fill(w);
  // A missed slot in the queue of "North" (its first train leaves at 07:20,
  // the second at 07:40, nobody at 08:00).
  w.runTo(makeTime(dayBit(1), 8, 0, 0));
  ASSERT_EQ(w.tp.find(u"North")->queue.size(), 1u);
  const std::vector<uint8_t> first = written(w.tp);
  ASSERT_GE(first.size(), 8u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "TKTP");
  const std::vector<TimePoint> before = w.tp.points();

  TpWorld v;
  for (int i : {0, 1, 2, 5}) v.cell(i);
  ASSERT_EQ(readBack(v.tp, first), 0);
  ASSERT_EQ(v.tp.afterLoad(kVersion), 0);
  EXPECT_EQ(written(v.tp), first);
  ASSERT_EQ(v.tp.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(v.tp.points()[i].places, before[i].places);
    EXPECT_EQ(v.tp.points()[i].queue, before[i].queue);
    EXPECT_EQ(v.tp.points()[i].resets, before[i].resets);
    EXPECT_EQ(v.tp.points()[i].rules, before[i].rules);
    EXPECT_EQ(v.tp.points()[i].schedule, before[i].schedule);
  }
  EXPECT_EQ(v.tp.checkInvariants(), "");
  // The schedule's next release is known again after loading.
  EXPECT_NE(v.tp.find(u"North")->nextRelease, 0u);
}

// Offsets into the bytes of one point "T1" with one place and no limit:
// tag 0, count 4, number 8, flags 12, rule count 16, name 20 (2 + 1 units),
// schedule length 26, place count 30, queue length 32, reset count 34,
// resets 36, capacity 60, places 62.
TEST(TimePointFile, UntrustedCountsFailWith3) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  const std::vector<uint8_t> good = written(w.tp);
  auto put16 = [](std::vector<uint8_t> b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  ASSERT_EQ(good[20], 'T');
  ASSERT_EQ(good[30], 1);
  ASSERT_EQ(good[60], 5);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
  } cases[] = {
      {"place count 0", put16(good, 30, 0), 3},
      {"place count 9", put16(good, 30, 9), 3},
      {"place count 65535", put16(good, 30, 0xFFFF), 3},
      {"seven reset times", put16(good, 34, 7), 3},
      {"capacity 61", put16(good, 60, 61), 3},
      {"queue longer than capacity", put16(good, 32, 6), 3},
      {"queue of 61", put16(put16(good, 32, 61), 60, 61), 3},
      {"point count above 20000", put32(good, 4, 20001), 3},
      {"rule count above the list limit", put32(good, 16, 100000), 3},
      {"schedule longer than allowed", put32(good, 26, 0x7FFFFFFF), 3},
      {"wrong tag", put32(good, 0, 0x50544B55), 3},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3), 1},
      {"second point count with one point", put32(good, 4, 2), 1},
  };
  for (const Case& c : cases) {
    TpWorld v;
    v.cell(0);
    EXPECT_EQ(readBack(v.tp, c.bytes), c.result) << c.what;
    EXPECT_EQ(v.tp.size(), 0u) << c.what;
  }
  TpWorld v;
  v.cell(0);
  EXPECT_EQ(readBack(v.tp, good), 0);
  EXPECT_EQ(v.tp.size(), 1u);
}

TEST(TimePointFile, OlderFilesAndAfterLoad) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  const std::vector<uint8_t> one = written(w.tp);
  TimePoints empty{w.s.world, w.hooks};
  const std::vector<uint8_t> none = written(empty);
  // The older forms are not read: an empty section is, a full one fails.
  EXPECT_EQ(readBack(empty, none, 14400), 0);
  EXPECT_EQ(readBack(empty, one, 14400), 3);
  // A place on a cell that is no time-point cell is dropped after loading.
  TpWorld v;
  ASSERT_EQ(readBack(v.tp, one), 0);
  EXPECT_EQ(v.tp.afterLoad(kVersion), 0);
  EXPECT_EQ(v.tp.size(), 0u);
}

// The fuzz seed is a valid section of the current version, so that the
// fuzzer starts from records that load.
TEST(TimePointFile, FuzzSeedLoads) {
  FILE* f = std::fopen(VELK_SOURCE_DIR "/fuzz/corpus/timepoint/tktp-current.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ASSERT_GT(bytes.size(), 2u);
  TpWorld v;
  for (int i = 0; i < 8; ++i) v.s.world.grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(152 + i));
  v.s.world.grid.set(16392, 16384, 0, 6144 + 152);
  const std::vector<uint8_t> section(bytes.begin() + 2, bytes.end());
  ASSERT_EQ(readBack(v.tp, section, kCurrentFileVersion), 0);
  ASSERT_EQ(v.tp.afterLoad(kCurrentFileVersion), 0);
  EXPECT_EQ(v.tp.size(), 2u);
  EXPECT_EQ(v.tp.checkInvariants(), "");
  EXPECT_EQ(written(v.tp), section);
}

}  // namespace
}  // namespace velk
