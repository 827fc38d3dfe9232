// Reversing points: a shuttle turning after its wait, a split into two
// trains, a park and couple into one; the decision steps, the one-time
// decisions, the pause answer, the file section, the clipboard block and
// the settings copy.
#include <gtest/gtest.h>

#include "base/format.h"
#include "changers_fixture.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"

namespace velk {
namespace {

using test::kX0;
using test::kY;
using test::rule;
using test::Track;

// Ten cells in, so the started train reaches the point while running.
constexpr int kAt = kX0 + 10;

struct Reversing : Track {
  // Creates a point on a reversing cell and sets its action through setValues. The returned
  // reference is the stored point, made mutable so tests can change its fields and see
  // reversingPoint use them.
  ReversingPoint& place(uint32_t type, uint32_t action, uint16_t directions = 0xFF) {
    s.put(kAt, kY, straight(19));
    EXPECT_TRUE(isReversingCell(straight(19)));
    EXPECT_EQ(points.create(kAt, kY, 0, directions, type), 0);
    ReversingPoint p = *points.at(kAt, kY, 0);
    p.action = action;
    EXPECT_EQ(points.setValues(p), 0);
    return const_cast<ReversingPoint&>(*points.at(kAt, kY, 0));
  }
};

TEST_F(Reversing, AShuttleReversesAndRunsBackAfterItsWait) {
  build(30);
  ReversingPoint& p = place(kReversingAllButExcluded, 0);
  // The train waits 20 seconds before it runs back.
  p.reverseWait = 20;
  Train* t = start();
  ASSERT_TRUE(until([&] { return t->dx == -1; }));
  const int head = t->cells[0].x;
  // 15 seconds into the 20-second wait the head has not moved, though dx already points back.
  s.seconds(15);
  EXPECT_EQ(t->cells[0].x, head);
  EXPECT_EQ(t->dx, -1);
  // After 23 seconds in all, the wait is over and the head has moved back.
  s.seconds(8);
  EXPECT_LT(t->cells[0].x, head);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(Reversing, ASplitLeavesTwoTrains) {
  build(30);
  ReversingPoint& p = place(kReversingAllButExcluded, kReversingSplit);
  // With three vehicles, the split leaves trains of 2 and 1.
  p.splitIndex = -1;  // the last vehicle stays behind
  Train* t = start(1, 3);
  (void)t;
  ASSERT_TRUE(until([&] { return s.trains.trainCount() == 2; }));
  std::vector<int> counts;
  for (const auto& tr : s.trains.trains()) counts.push_back(tr->vehicleCount());
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(Reversing, AParkedTrainIsCoupledWithTheNextOne) {
  build(30);
  ReversingPoint& p = place(kReversingAllButExcluded, kReversingPark);
  // The first train parks and waits, and the second couples to it, leaving one train of two
  // vehicles.
  p.parkDelay = 5;
  Train* first = start(1);
  ASSERT_TRUE(until([&] { return (first->flags & kTrainParked) != 0; }));
  Train* second = start(2);
  (void)second;
  ASSERT_TRUE(until([&] { return s.trains.trainCount() == 1; }));
  EXPECT_EQ(s.trains.trains().front()->vehicleCount(), 2);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

// A train filter for number 1 with the given line and flags.
TrainFilter filter(uint32_t line, uint32_t flags = 0) {
  TrainFilter f;
  f.line = line;
  f.number = 1;
  f.flags = flags;
  return f;
}

TEST_F(Reversing, DecisionSteps) {
  build(12);
  ReversingValues v;
  // The selected-only type with park and 0x100. With no lists set, nothing is selected yet.
  ReversingPoint& p = place(kReversingSelectedOnly, kReversingPark | 0x100);
  // Type 31: a train that list 2 does not select passes.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), 0u);
  // List 2 selects it and gives the new line.
  p.selected = rule({line}, kRuleNewLine, {77});
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), kReversingPark | 0x100 | kReversingActs);
  EXPECT_EQ(v.line, 77u);
  EXPECT_EQ(v.parkDelay, 30);
  // List 1 excludes before list 2 selects.
  p.excluded = rule({line}, 0);
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), 0u);
  p.excluded.clear();
  // A depot run whose target is in list 3 passes even though list 2 matches.
  p.depotExcluded = {3, 0};
  // Flag 0x0001 makes the filter a depot run. Its target depot 3 is in list 3.
  TrainFilter run = filter(line, 0x0001);
  run.targetDepot = 3;
  run.targetTrack = 2;
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, run, v), 0u);
  // Type 32 acts on a train no list names.
  p.type = kReversingAllButExcluded;
  EXPECT_NE(points.reversingPoint(kAt, kY, 0, 0x08, filter(line + 1), v), 0u);
  // Another direction: no action.
  p.directions = 0x01;
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line + 1), v), 0u);
}

TEST_F(Reversing, AOneTimeDecisionIsUsedByTheNextTrainOfItsDirections) {
  build(12);
  ReversingValues v;
  ReversingPoint& p = place(kReversingSelectedOnly, 0, 0x08);
  p.decision = kReversingActOnce | kReversingHidden;
  // A train of another direction leaves it in place.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x80, filter(line), v), 0u);
  EXPECT_EQ(p.decision, kReversingActOnce | kReversingHidden);
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), kReversingActs);
  // Acting used up the act-once bit. The hidden bit stays.
  EXPECT_EQ(p.decision, kReversingHidden);
  // Without the one-time decision, the selected-only point with empty lists lets the train pass.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), 0u);
  // Pass once on a point that would act.
  p.type = kReversingAllButExcluded;
  p.decision = kReversingPassOnce;
  // Pass-once is used by this train, and the next train is acted on again.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), 0u);
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v), kReversingActs);
}

TEST_F(Reversing, ManualConfirmationAndPause) {
  build(12);
  ReversingValues v;
  place(kReversingAllButExcluded, kReversingSplit | kReversingPark);
  ReversingChoice choice = ReversingChoice::Pause;
  int asked = 0;
  points.askManual = [&](const ReversingQuestion&) {
    ++asked;
    return choice;
  };
  // The pause answer is its own code: no action bits with it.
  const uint32_t paused = points.reversingPoint(kAt, kY, 0, 0x08, filter(line, 0x0200), v);
  EXPECT_EQ(paused, kReversingPause);
  EXPECT_EQ(paused & 0xFFFF, 0u);
  choice = ReversingChoice::Pass;
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line, 0x0200), v), 0u);
  choice = ReversingChoice::ActKeepConsist;
  // Keeping the consist gives 0x301 for this split-and-park point.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line, 0x0200), v), 0x301u);
  // A train without manual switching is not asked.
  EXPECT_EQ(points.reversingPoint(kAt, kY, 0, 0x08, filter(line), v),
            kReversingSplit | kReversingPark | kReversingActs);
  // Only the three trains with flag 0x0200 were asked.
  EXPECT_EQ(asked, 3);
}

TEST_F(Reversing, DisplayOfHiddenPoints) {
  build(12);
  ReversingPoint& p = place(kReversingAllButExcluded, 0);
  p.form = 3;
  p.decision = kReversingHidden;
  // A visible point shows its form, 3. With drawHidden off, a hidden point shows 101, and a cell
  // without a point shows 0.
  EXPECT_EQ(points.displayState(kAt, kY, 0), 3);
  points.settings.drawHidden = false;
  EXPECT_EQ(points.displayState(kAt, kY, 0), 101);
  EXPECT_EQ(points.displayState(kAt + 1, kY, 0), 0);
}

struct ReversingFile : Reversing {
  std::vector<uint8_t> bytes() {
    WriteSlot w;
    EXPECT_EQ(w.openMemory(0), 0);
    EXPECT_EQ(points.writeSection(w), 0);
    w.close();
    return w.take();
  }
  int read(const std::vector<uint8_t>& b, int version = kCurrentFileVersion) {
    ReadSlot r;
    EXPECT_EQ(r.openMemory(b.data(), b.size(), 0), 0);
    return points.readSection(r, version);
  }
  void fill() {
    build(12);
    // Two points: the first uses every list field, including a depot pair. The second is a bare
    // all-but-excluded point.
    ReversingPoint& p = place(kReversingSelectedOnly, kReversingSplit | 0x20);
    p.splitIndex = -2;
    p.form = 2;
    p.excluded = rule({line}, 0);
    p.selected = rule({line}, kRuleNewLine, {line});
    p.depotSelected = {depot, 1};
    s.put(kAt + 1, kY, straight(19));
    ASSERT_EQ(points.create(kAt + 1, kY, 0, 0x11, kReversingAllButExcluded), 0);
  }
};

TEST_F(ReversingFile, RoundTripIsByteIdentical) {
  fill();
  const std::vector<ReversingPoint> before = points.points();
  const std::vector<uint8_t> first = bytes();
  ASSERT_EQ(read(first), 0);
  EXPECT_EQ(points.points(), before);
  EXPECT_EQ(bytes(), first);
  EXPECT_EQ(points.afterLoad(kCurrentFileVersion), 0);
  EXPECT_EQ(points.checkInvariants(), "");
  // The negative split index is kept as -2 in the JSON dump.
  EXPECT_NE(points.dumpJson().find("\"splitIndex\": -2"), std::string::npos);
}

TEST_F(ReversingFile, BadContentIsRefusedWith3) {
  fill();
  const std::vector<uint8_t> good = bytes();
  // Record: position 5, type 1, mask 2, form 4, lengths 4 x 4.
  struct Case {
    const char* what;
    size_t at, width;
    uint32_t value;
  };
  // Fields after the 8-byte header: type 33 in the 1-byte type field, form 4, a list-1 length of
  // 1501, an odd length 1 for the depot list (list 4), and a list-2 length of 1.
  for (const Case c : {Case{"type", 8 + 5, 1, 33}, Case{"form", 8 + 8, 4, 4}, Case{"list 1 length", 8 + 12, 4, 1501},
                       Case{"odd depot list", 8 + 24, 4, 1}, Case{"list 2 length", 8 + 16, 4, 1}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    for (size_t k = 0; k < c.width; ++k) b[c.at + k] = static_cast<uint8_t>(c.value >> (8 * k));
    EXPECT_EQ(read(b), 3);
    // A refused section leaves no points behind.
    EXPECT_EQ(points.size(), 0u);
  }
  std::vector<uint8_t> count = good;
  // The high byte of the 4-byte count is raised to 0x7F, far above the records present.
  count[7] = 0x7F;
  EXPECT_NE(read(count), 0);
  EXPECT_EQ(read(good), 0);
  // After the refusals the good bytes still load both points.
  EXPECT_EQ(points.size(), 2u);
}

TEST_F(ReversingFile, OldSwitchTypesBecomePointsAndOffCellPointsAreDropped) {
  build(12);
  s.put(kAt, kY, straight(19));
  // Switch code 132 becomes a selected-only point. A second point on the same cell is refused with
  // 3, as is code 12.
  EXPECT_EQ(points.addFromSwitchSection(kAt, kY, 0, 132, 0x0C), 0);
  EXPECT_EQ(points.addFromSwitchSection(kAt, kY, 0, 133, 0x0C), 3);
  EXPECT_EQ(points.addFromSwitchSection(kAt + 1, kY, 0, 12, 0x0C), 3);
  EXPECT_EQ(points.addFromSwitchSection(kAt + 1, kY, 0, 133, 0x0C), 0);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.at(kAt, kY, 0)->type, uint32_t(kReversingSelectedOnly));
  // A point from code 133 takes the default park delay 30 and front wait 15.
  EXPECT_EQ(points.at(kAt + 1, kY, 0)->parkDelay, 30u);
  EXPECT_EQ(points.at(kAt + 1, kY, 0)->frontWait, 15u);
  // kAt + 1 holds plain track: the after-load step drops that point.
  EXPECT_EQ(points.afterLoad(13000), 0);
  EXPECT_EQ(points.size(), 1u);
  EXPECT_EQ(points.checkInvariants(), "");
}

TEST_F(Reversing, CopyBlockAndSettingsCopy) {
  build(30);
  test::RulesTexts rt;
  ReversingPoint& p = place(kReversingSelectedOnly, kReversingPark);
  p.selected = rule({line}, 0);
  p.parkDelay = 44;
  p.splitIndex = -3;
  p.depotExcluded = {depot, 0};
  DepotListTexts depots;
  // Test depot texts print the pair as "a:b". The reader takes the single digits at units 0 and 2.
  depots.text = [](const DepotPairs& l) { return format(u"%u:%u", l[0], l[1]); };
  depots.read = [](std::u16string_view t, DepotPairs& out) {
    out = {static_cast<uint32_t>(t[0] - u'0'), static_cast<uint32_t>(t[2] - u'0')};
    return true;
  };
  std::vector<std::u16string> block;
  points.depotTexts = &depots;
  std::u16string why;
  // The block is written for the one-cell range at kAt. The u"RP" prefix gives its begin line RP_A
  // and end line RP_E.
  points.writeCopyBlock(u"RP", {kAt, kY, 0, kAt, kY, 0}, rt.context(s.trains.lines), block, why);
  // For this point, the block has the begin line, a position and values line, further lines, and
  // the end line: six lines in all.
  ASSERT_EQ(block.size(), 6u);
  EXPECT_EQ(block[1], u"3e8a,4000,0,31,ff,0");
  s.put(kAt + 5, kY, straight(19));
  PasteLines in{block};
  ASSERT_EQ(points.readCopyBlock(u"RP", in, 5, 0, 0, rt.context(s.trains.lines)), CopyRead::Done);
  ReversingPoint copy = *points.at(kAt + 5, kY, 0);
  // Only x differs between the copy five cells right and the original.
  copy.x = kAt;
  EXPECT_EQ(copy, *points.at(kAt, kY, 0));
  // A point on a cell that is no reversing-point cell is refused; the
  // cell stays as it was.
  std::vector<PasteIssue> issues;
  PasteLines again{block, 0, nullptr, &issues};
  const uint16_t was = s.world.grid.get(kAt + 1, kY, 0);
  // kAt + 1 holds no reversing track. The paste is refused with one issue, and the grid word is
  // unchanged.
  EXPECT_EQ(points.readCopyBlock(u"RP", again, 1, 0, 0, rt.context(s.trains.lines)), CopyRead::Refused);
  EXPECT_EQ(s.world.grid.get(kAt + 1, kY, 0), was);
  EXPECT_EQ(issues.size(), 1u);
  // "1,2" in place of the expected line damages the block.
  std::vector<std::u16string> bad{u"RP_A", block[1], u"1,2", u"RP_E"};
  PasteLines badIn{bad};
  EXPECT_EQ(points.readCopyBlock(u"RP", badIn, 0, 0, 0, rt.context(s.trains.lines)), CopyRead::Damaged);

  // The settings copy: seven lines; unreadable values take the defaults.
  const std::u16string lists[4] = {u"a", u"b", u"c", u"d"};
  const std::vector<std::u16string> copied = ReversingPoints::settingsCopy(*points.at(kAt, kY, 0), lists);
  ASSERT_EQ(copied.size(), 7u);
  EXPECT_EQ(copied[5], u"-3,0,15,15,44");
  EXPECT_EQ(copied[6], u"31");
  ReversingPoint q;
  q.type = kReversingAllButExcluded;
  std::u16string got[4];
  // Pasting overwrites type and action, and returns the four list texts in got.
  ReversingPoints::pasteSettings(copied, q, got);
  EXPECT_EQ(q.parkDelay, 44u);
  EXPECT_EQ(q.splitIndex, -3);
  EXPECT_EQ(q.type, kReversingSelectedOnly);
  EXPECT_EQ(q.action, kReversingPark);
  EXPECT_EQ(got[2], u"c");
  std::vector<std::u16string> broken = copied;
  broken[5] = u"x";
  broken[6] = u"7";
  // "x" cannot be read, so split index, reverse wait and park delay fall back to 1, 0 and 30. Type
  // text "7" leaves q's type at selected-only.
  ReversingPoints::pasteSettings(broken, q, got);
  EXPECT_EQ(q.splitIndex, 1);
  EXPECT_EQ(q.reverseWait, 0u);
  EXPECT_EQ(q.parkDelay, 30u);
  EXPECT_EQ(q.type, kReversingSelectedOnly);
}

}  // namespace
}  // namespace velk
