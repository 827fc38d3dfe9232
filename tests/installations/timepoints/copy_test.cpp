// The "TP_A" clipboard block (places of one copied point join one new
// point under a copy name; held trains and the queue stay behind), the
// settings copy and the list-export table.
#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf.h"
#include "sim/time_text.h"
#include "tp_fixture.h"

namespace velk {
namespace {

using test::kTpX0;
using test::kTpY;
using test::TpWorld;

struct TpCopy : ::testing::Test {
  TpWorld w;
  // rules takes time, so time must be declared before it, since members initialise in declaration
  // order.
  TimeText time{w.s.texts};
  RuleTextContext rules{w.s.texts, time, w.s.trains.lines, nullptr, nullptr, {}};
  uint32_t line4 = 0;

  // Two places named North form one point with limit, capacity 4, a reset, a rule on L4 and signal
  // 9. A train arrives and is released at 07:20, and a slot is queued at 07:40, giving the source
  // a queue the copy must not take.
  void SetUp() override {
    line4 = w.s.line(u"L4");
    TpPlaceValues a = w.place(0, u"North");
    a.flags = kTpHasLimit;
    a.limit = 50000;
    a.capacity = 4;
    a.resets = {makeTime(dayBit(3), 6, 30), 0, 0, 0, 0, 0};
    a.rules = {1, line4, 0};
    a.departureSignal = 9;
    ASSERT_EQ(w.tp.createPlace(a), 0);
    w.cell(1);
    a.x = kTpX0 + 1;
    ASSERT_EQ(w.tp.createPlace(a), 0);
    ASSERT_EQ(w.arrive(0, line4, 3), 1u);
    w.runTo(makeTime(dayBit(1), 7, 20, 0));  // releases the train
    w.runTo(makeTime(dayBit(1), 7, 40, 0));  // queues a slot
    ASSERT_EQ(w.tp.find(u"North")->queue.size(), 1u);
  }
  std::vector<std::u16string> copied() {
    std::vector<std::u16string> out;
    std::u16string why;
    // Copies cells kTpX0 to kTpX0 + 5 on row kTpY, level 0, into clipboard lines.
    w.tp.writeCopyBlock(u"TP", CopyBox{kTpX0, kTpY, 0, kTpX0 + 5, kTpY, 0}, rules, out, why);
    return out;
  }
  // The worst result of the blocks.
  CopyRead paste(const std::vector<std::u16string>& lines, int dx) {
    PasteLines in{lines};
    CopyRead result = CopyRead::Done;
    while (in.at < lines.size()) {
      const CopyRead r = w.tp.readCopyBlock(u"TP", in, dx, 0, 0, rules);
      if (r != CopyRead::Done) result = r;
      if (r == CopyRead::Damaged) break;
    }
    w.tp.pasteFinished();
    return result;
  }
};

TEST_F(TpCopy, PastedPlacesFormOneNewPointWithoutQueueOrTrains) {
  const std::vector<std::u16string> lines = copied();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], u"TP_A");
  EXPECT_EQ(lines[4], u"TP_E");
  // Paste targets are made time-point cells; without one the paste is refused.
  w.cell(10);
  w.cell(11);
  ASSERT_EQ(paste(lines, 10), CopyRead::Done);
  ASSERT_EQ(w.tp.size(), 2u);
  const TimePoint src = *w.tp.find(u"North");
  const TimePoint* copy = w.tp.pointAt(kTpX0 + 10, kTpY, 0);
  ASSERT_NE(copy, nullptr);
  // The copy is named from its own number, padded to five digits, and takes the settings checked
  // below but neither the queue nor the departure signal.
  EXPECT_EQ(copy->name, format(u"_____COPY_T%05u", copy->number));
  EXPECT_EQ(copy->places.size(), 2u);
  EXPECT_EQ(w.tp.pointAt(kTpX0 + 11, kTpY, 0), copy);
  EXPECT_TRUE(copy->queue.empty());
  EXPECT_EQ(copy->capacity, 4u);
  EXPECT_EQ(copy->rules, src.rules);
  EXPECT_EQ(copy->schedule, src.schedule);
  EXPECT_EQ(copy->resets, src.resets);
  EXPECT_EQ(copy->limit, 50000);
  EXPECT_EQ(copy->places[0].departureSignal, 0u);
  EXPECT_EQ(w.tp.checkInvariants(), "");
  // A second paste finds the copy name in use and takes the next one.
  w.cell(20);
  w.cell(21);
  ASSERT_EQ(paste(lines, 20), CopyRead::Done);
  const TimePoint* second = w.tp.pointAt(kTpX0 + 20, kTpY, 0);
  EXPECT_EQ(second->name, format(u"_____COPY_T%05u", second->number)) << u8(second->name);
}

TEST_F(TpCopy, PasteResults) {
  std::vector<std::u16string> lines = copied();
  // Only the first five-line block is kept.
  lines.resize(5);
  // No time-point cell at the target: refused, the cell as it was.
  w.s.put(kTpX0 + 30, kTpY, test::Sim::form(3, kExitKeep));
  EXPECT_EQ(paste(lines, 30), CopyRead::Refused);
  EXPECT_EQ(w.s.world.grid.symbol(kTpX0 + 30, kTpY, 0), test::Sim::form(3, kExitKeep));
  // A schedule that is no schedule.
  std::vector<std::u16string> bad = lines;
  // A schedule line validSchedule refuses makes the paste Refused, yet the point appears with an
  // empty schedule.
  bad[2] = u"7f,18,fe,ff,00,00,00,00,00";
  w.cell(40);
  EXPECT_EQ(paste(bad, 40), CopyRead::Refused);
  EXPECT_TRUE(w.tp.pointAt(kTpX0 + 40, kTpY, 0)->schedule.empty());
  // A line that belongs to no place ends the paste.
  std::vector<std::u16string> broken = lines;
  // A line unusable as a place line, and an end tag other than TP_E, both give Damaged.
  broken[1] = u"1,0,zz";
  EXPECT_EQ(paste(broken, 50), CopyRead::Damaged);
  std::vector<std::u16string> longer = lines;
  longer[4] = u"TP_X";
  EXPECT_EQ(paste(longer, 50), CopyRead::Damaged);
}

TEST_F(TpCopy, SettingsCopyAndListTable) {
  const std::vector<std::u16string> s =
      w.tp.settingsCopy(kTpX0, kTpY, 0, rules, [](uint32_t n) { return format(u"S%u", n); });
  // Three header lines, 7 × 24 hour lines and a closing empty line: 3 + 168 + 1 = 172.
  ASSERT_EQ(s.size(), 3u + 7 * 24 + 1);
  EXPECT_EQ(s[0], u"North");
  // The signal name comes from the callback, S9 for signal 9; the limit stays 50000 and the reset
  // time is written in hex.
  EXPECT_EQ(s[2], format(u"10,1,4,%x,0,0,0,0,0,50000,\"S9\"", makeTime(dayBit(3), 6, 30)));
  EXPECT_EQ(s.back(), u"");

  // MapTexts supplies message texts by number, fixing the table's wording for the checks.
  test::MapTexts texts{{9000, u"POINTS %u\n"},
                       {9020, u"P "},
                       {9021, u"at"},
                       {9027, u"Places %u\n"},
                       {9028, u"Place %u "},
                       {9029, u"Queue %u of %u"},
                       {9030, u"Resets"},
                       {9031, u"No resets\n"},
                       {9023, u"Rules "},
                       {9024, u"No rules\n"},
                       {9025, u"No schedule\n"},
                       {9026, u"Schedule\n"},
                       {21110, u"*"},
                       {21720, u"none\r\n"}};
  TimeText tt(texts);
  RuleTextContext ctx{texts, tt, w.s.trains.lines, nullptr, nullptr, {}};
  const std::u16string table = w.tp.listTable(KindListContext{texts, ctx, {}, 0});
  EXPECT_NE(table.find(u"POINTS 1\n"), std::u16string::npos);
  EXPECT_NE(table.find(format(u"P Northat %5i,%5i,+0\r\n", kTpX0, kTpY)), std::u16string::npos) << u8(table);
  EXPECT_NE(table.find(format(u"Places 2\nPlace 2 %5i,%5i,+0\r\n", kTpX0 + 1, kTpY)), std::u16string::npos);
  EXPECT_NE(table.find(u"Queue 1 of 4\r\n"), std::u16string::npos);
  // Hours with the same minutes are grouped into one range line.
  EXPECT_NE(table.find(u" 0-23: 00,20,40\r\n"), std::u16string::npos) << u8(table);
}

TEST(TpSchedule, ListFormWithSecondsRangesAndSorts) {
  test::MapTexts texts{{21110, u"*"}, {21720, u"none\r\n"}};
  TimeText tt(texts);
  // The list shows a lone hour, a range of hours with seconds, and the closing none line.
  const ScheduleBytes s = {0x01, 8, 15 | 0x40, 0xFE, 9, 0x8B, 0, 0x80, 0x9E | 0x40, 0xFE, 0xFF, 0x02, 0xFF, 0x00};
  ASSERT_TRUE(validSchedule(s));
  const std::u16string text = scheduleListText(s, texts, tt);
  EXPECT_NE(text.find(u"    8: 15*\r\n"), std::u16string::npos) << u8(text);
  EXPECT_NE(text.find(u" 9-11: 00:00,00:30*\r\n"), std::u16string::npos) << u8(text);
  EXPECT_NE(text.find(u"none\r\n"), std::u16string::npos) << u8(text);
}

}  // namespace
}  // namespace velk
