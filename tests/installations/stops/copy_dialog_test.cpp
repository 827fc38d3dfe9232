// The clipboard blocks HST_A, LFST_A and PRELL_A, the list-export tables of
// stops and speed limits, and the three dialogs run headless.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/speed/speed_dialogs.h"
#include "installations/stops/stop_dialog.h"
#include "layout/grid.h"
#include "sim/time_text.h"
#include "test_texts.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk {
namespace {

using A = DialogAction;

// Cell word the fixture writes wherever a stop may stand; create and paste look at the grid cell,
// so every stop position must hold this word first.
constexpr uint16_t kStopWord = 266;   // W-E: right (8) and left (4)
constexpr uint16_t kLimitWord = 178;  // W-E
constexpr uint16_t kBufferWord = 168;
// 0x4000 is 16384: the copy block writes positions in hex ("4000") and the list table in decimal
// ("16384").
constexpr int kX = 0x4000, kY = 0x4000;

struct Fixture : ::testing::Test {
  Fixture() {
    time.separator = u':';
    // Fixes the decimal separator to '.', so a limit typed as "5.5" is read as a fraction and then
    // refused as a non-whole speed.
    time.decimalSeparator = [] { return u'.'; };
    // Registers the lines and keeps their ids in s1 and s2; rule words such as {1, s1, 0} refer to
    // these ids and print back as "S1" or "S2".
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", 0, &s2);
  }
  // Context for clipboard and list work: its messages pointer is null, so problems are reported to
  // the caller rather than shown.
  RuleTextContext paste() { return RuleTextContext{texts, time, lines, &depots, nullptr, {}}; }
  // Same context, but with the messages object, so dialog refusals appear in the headless script's
  // shown list.
  RuleTextContext dialog() { return RuleTextContext{texts, time, lines, &depots, &messages, {}}; }
  // Builds a stop open to all ten categories (0x3FF) in both directions (0xC) and writes the stop
  // word into its grid cell, so stops.create accepts the position.
  Stop stop(int x, int y) {
    Stop s;
    s.x = x;
    s.y = y;
    s.categories = 0x3FF;
    s.directions = 0xC;
    world.grid.set(x, y, 0, kStopWord);
    return s;
  }
  // Collects the numbers of shown messages, skipping entries with number 0, and clears the list so
  // the next check starts empty.
  std::vector<int> shown() {
    std::vector<int> out;
    for (const ShownItem& s : platform.script().shown)
      if (s.message.number != 0) out.push_back(s.message.number);
    platform.script().shown.clear();
    return out;
  }

  // Stub texts keyed by number; the list-table headings and dialog direction labels in the
  // expectations come from these strings.
  test::MapTexts texts{{21700, u"TLHKUVABXYDRMOEZNPWGCS"},
                       {21701, u"RBW"},
                       {21702, u"-"},
                       {21703, u"NYM"},
                       {21704, u"NYM"},
                       {21705, u"next"},
                       {21706, u"last"},
                       {21707, u"/DRU"},
                       {21110, u"*"},
                       {19000, u"!"},
                       {17180, u"s"},
                       {3400, u"STOPS\r\n"},
                       {3401, u"Stops: %u\r\n"},
                       {3402, u"None: %u\r\n"},
                       {3403, u"Halted: %u\r\n"},
                       {3404, u"All: %u\r\n"},
                       {3405, u"Limit: %u\r\n"},
                       {3406, u"Dwells: %u\r\n"},
                       {3407, u"Hidden: %u\r\n"},
                       {3440, u"Stop\r\n"},
                       {3441, u"At:"},
                       {3442, u" (hidden)"},
                       {3445, u"Only: "},
                       {3446, u"Not: "},
                       {3447, u"All trains\r\n"},
                       {3451, u"CU none\r\n"},
                       {3452, u"CU halted\r\n"},
                       {3453, u"CU all\r\n"},
                       {3454, u"Limit:"},
                       {3455, u" none\r\n"},
                       {3456, u" km/h\r\n"},
                       {3457, u"Own dwell\r\n"},
                       {3458, u"Dwell list\r\n"},
                       {3820, u"Info: "},
                       {7400, u"LIMITS\r\n"},
                       {7401, u"Limits: %u\r\n"},
                       {7402, u"Same: %u\r\n"},
                       {7403, u"Zero: %u\r\n"},
                       {7404, u"Other: %u\r\n"},
                       {7407, u"Hidden: %u\r\n"},
                       {7440, u"Limit\r\n"},
                       {7441, u"At:"},
                       {7442, u" (hidden)"},
                       {7445, u"Only: "},
                       {7446, u"Not: "},
                       {7447, u"All trains\r\n"},
                       {7451, u"No limit\r\n"},
                       {7452, u"Speeds:"},
                       {7453, u" by category\r\n"},
                       {7454, u" km/h\r\n"},
                       {19803, u"right"},
                       {19802, u"left"}};
  // Members are built in declaration order: messages needs platform and texts, time needs
  // messages, and the installation tables need world and hooks, so moving these lines would hand
  // them unbuilt objects.
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  LineTable lines;
  Depots depots;
  World world{texts};
  InstallationHooks hooks;
  Stops stops{world, hooks};
  SpeedLimits limits{world, hooks};
  BufferStops buffers{world, hooks};
  uint32_t s1 = 0, s2 = 0;
};

// ---- clipboard ----

TEST_F(Fixture, StopBlockLinesAndPaste) {
  // Stop a sets every field the block writes, so the paste round trip checks each field.
  Stop a = stop(kX, kY);
  a.flags = kStopHasLimit | kStopHasDwells | kStopRulesNot | kStopCloseUpHalted;
  a.limit = 40000;
  a.form = 5;
  a.departureSignal = 9;
  a.rules = {1, s1, 0};
  a.dwells = {{30, 1}, {60, 3}};
  ASSERT_EQ(stops.create(a), 0);
  Stop b = stop(kX + 1, kY);
  ASSERT_EQ(stops.create(b), 0);
  // Inside the grid but 50 cells right of the copy box, so writeCopyBlock must skip it.
  ASSERT_EQ(stops.create(stop(kX + 50, kY)), 0);  // outside the box
  std::vector<std::u16string> out;
  std::u16string why;
  stops.writeCopyBlock(u"HST", CopyBox{kX, kY, 0, kX + 1, kY, 0}, paste(), out, why);
  // Worked line: 4000,4000,0 is the position in hex, 3ff the categories, 131 the flags, c the
  // directions, 9c40 = 40000 the limit and 5 the form; the departure signal 9 is not written. "S1"
  // is the rule text, "2" the pair count, and "1e,1", "3c,3" are the dwells 30 and 60. Stop b has
  // flags, limit and form 0.
  const std::vector<std::u16string> expected = {u"HST_A", u"4000,4000,0,3ff,131,c,9c40,5", u"S1",   u"2", u"1e,1",
                                                u"3c,3",  u"4001,4000,0,3ff,0,c,0,0",      u"HST_E"};
  EXPECT_EQ(out, expected);

  // Pasted 100 cells down: the same stops, without the departure signal.
  for (int i = 0; i < 2; ++i) world.grid.set(kX + i, kY + 100, 0, kStopWord);
  // A fresh table, so the result holds only what the paste reads.
  Stops target(world, hooks);
  PasteLines in{out};
  // Offsets 0,100,0 move every stop 100 cells down, onto the cells given the stop word just above.
  EXPECT_EQ(target.readCopyBlock(u"HST", in, 0, 100, 0, paste()), CopyRead::Done);
  // The read must consume the whole block, HST_E included, so a following block starts at the
  // right line.
  EXPECT_EQ(in.at, out.size());
  ASSERT_EQ(target.size(), 2u);
  Stop moved = a;
  moved.y += 100;
  // The copy line has no departure-signal field, so the pasted stop gets 0 there.
  moved.departureSignal = 0;
  EXPECT_EQ(*target.at(kX, kY + 100, 0), moved);
  EXPECT_EQ(target.checkInvariants(), "");
}

TEST_F(Fixture, StopBlockFailures) {
  world.grid.set(kX, kY, 0, kStopWord);
  // A rule list that does not parse, and a stop whose cell holds no stop
  // symbol, are refused (result 1, each noted); the cell stays as it is
  // (the area paste writes nothing when a block refuses an object).
  world.grid.set(kX + 1, kY, 0, 100);
  // Flags 80 demand a rule line, but "((" does not parse; the second stop targets kX+1, whose cell
  // holds 100 instead of the stop word.
  std::vector<std::u16string> lines = {u"HST_A", u"4000,4000,0,3ff,80,c,0,0", u"((", u"4001,4000,0,3ff,0,c,0,0",
                                       u"HST_E"};
  std::vector<PasteIssue> issues;
  PasteLines in{lines, 0, nullptr, &issues};
  EXPECT_EQ(stops.readCopyBlock(u"HST", in, 0, 0, 0, paste()), CopyRead::Refused);
  ASSERT_NE(stops.at(kX, kY, 0), nullptr);
  // After the refusal the stop cell still holds a stop, and its flags are 0.
  EXPECT_EQ(stops.at(kX, kY, 0)->flags, 0u);
  EXPECT_EQ(world.grid.get(kX + 1, kY, 0), 100);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].detail, u"((");
  // The second issue names the refused stop's cell in decimal: 16385,16384,0 is kX+1, kY, level 0.
  EXPECT_EQ(issues[1].detail, u"16385,16384,0");
  // Invalid dwell values are refused; a malformed line or too many pairs
  // end the paste.
  lines = {u"HST_A", u"4000,4000,0,3ff,20,c,0,0", u"2", u"1e,1", u"1e,2", u"HST_E"};
  PasteLines dup{lines};
  EXPECT_EQ(stops.readCopyBlock(u"HST", dup, 0, 0, 0, paste()), CopyRead::Refused);
  EXPECT_EQ(stops.at(kX, kY, 0)->flags & kStopHasDwells, 0u);
  EXPECT_TRUE(stops.at(kX, kY, 0)->dwells.empty());
  // Damaged cases, in order: seven fields, nine fields, a pair count of 0x33 = 51, a block without
  // HST_E, and a new block header where a stop line should be.
  const std::vector<std::vector<std::u16string>> bad = {
      {u"HST_A", u"4000,4000,0,3ff,0,c,0", u"HST_E"},
      {u"HST_A", u"4000,4000,0,3ff,0,c,0,0,1", u"HST_E"},
      {u"HST_A", u"4000,4000,0,3ff,20,c,0,0", u"33", u"HST_E"},
      {u"HST_A", u"4000,4000,0,3ff,0,c,0,0"},
      {u"HST_A", u"LFST_A"},
  };
  for (const auto& b : bad) {
    PasteLines p{b};
    EXPECT_EQ(stops.readCopyBlock(u"HST", p, 0, 0, 0, paste()), CopyRead::Damaged) << u8(b[1]);
  }
}

TEST_F(Fixture, SpeedAndBufferBlocks) {
  SpeedLimit s;
  s.x = kX;
  s.y = kY;
  s.level = -1;
  s.flags = kLimitRulesOnly | kLimitHidden;
  s.directions = 0xC;
  s.form = 3;
  s.rules = {1, s2, 0};
  // Speed k of each of the three groups is 1000*(k+1), so the ten categories run 1000 to 10000;
  // group 2's last category is then raised to 600000.
  for (size_t k = 0; k < 10; ++k) s.speeds[0][k] = s.speeds[1][k] = s.speeds[2][k] = 1000 * (k + 1);
  s.speeds[2][9] = 600000;
  world.grid.set(kX, kY, -1, kLimitWord);
  ASSERT_EQ(limits.create(s), 0);
  world.grid.set(kX + 1, kY, 0, kBufferWord);
  ASSERT_EQ(buffers.create({kX + 1, kY, 0, 45, 2}), 0);
  const CopyBox box{kX, kY, -1, kX + 1, kY, 0};
  std::vector<std::u16string> out;
  std::u16string why;
  limits.writeCopyBlock(u"LFST", box, paste(), out, why);
  buffers.writeCopyBlock(u"PRELL", box, paste(), out, why);
  // Seven lines: LFST_A, the limit line, its rule line S2, LFST_E, then PRELL_A, the buffer line
  // and PRELL_E.
  ASSERT_EQ(out.size(), 7u);
  // After position, flags, directions and form come ten space-separated triples, one per category,
  // each listing groups 0, 1 and 2: 3e8 = 1000 up to 2710 = 10000, with the last group 2 value
  // 927c0 = 600000.
  EXPECT_EQ(out[1],
            u"4000,4000,-1,c,c,3 3e8,3e8,3e8 7d0,7d0,7d0 bb8,bb8,bb8 fa0,fa0,fa0 1388,1388,1388 1770,1770,1770 "
            u"1b58,1b58,1b58 1f40,1f40,1f40 2328,2328,2328 2710,2710,927c0");
  EXPECT_EQ(out[2], u"S2");
  // Buffer stop fields: position, 2d = 45 as its time, then 2.
  EXPECT_EQ(out[5], u"4001,4000,0,2d,2");

  world.grid.set(kX + 10, kY + 5, -1, kLimitWord);
  world.grid.set(kX + 11, kY + 5, 0, kBufferWord);
  SpeedLimits l2(world, hooks);
  BufferStops b2(world, hooks);
  // One PasteLines serves both reads; the buffer read starts where the limit read left in.at.
  PasteLines in{out};
  EXPECT_EQ(l2.readCopyBlock(u"LFST", in, 10, 5, 0, paste()), CopyRead::Done);
  EXPECT_EQ(b2.readCopyBlock(u"PRELL", in, 10, 5, 0, paste()), CopyRead::Done);
  SpeedLimit moved = s;
  moved.x += 10;
  moved.y += 5;
  ASSERT_NE(l2.at(kX + 10, kY + 5, -1), nullptr);
  EXPECT_EQ(*l2.at(kX + 10, kY + 5, -1), moved);
  EXPECT_EQ(b2.bufferStop(kX + 11, kY + 5, 0), 45);
  // A target cell of another kind: refused, result 1, the cell as it was;
  // a short line ends it.
  std::vector<std::u16string> again = {u"PRELL_A", u"4001,4000,0,2d,2", u"PRELL_E"};
  PasteLines p{again};
  // Offsets -1,0,-1 move the buffer from (kX+1,kY,0) onto (kX,kY,-1), which holds the limit word,
  // so it is refused and the cell keeps that word.
  EXPECT_EQ(b2.readCopyBlock(u"PRELL", p, -1, 0, -1, paste()), CopyRead::Refused);
  EXPECT_EQ(world.grid.get(kX, kY, -1), kLimitWord);
  // Only one speed triple where ten are expected.
  std::vector<std::u16string> shortLine = {u"LFST_A", u"4000,4000,0,0,c,3 1,1,1", u"LFST_E"};
  PasteLines q{shortLine};
  EXPECT_EQ(l2.readCopyBlock(u"LFST", q, 0, 0, 0, paste()), CopyRead::Damaged);
}

// ---- list export ----

TEST_F(Fixture, ListTables) {
  Stop a = stop(kX, kY);
  // Stop a has no dwells flag, so the table lists "Own dwell"; its limit 60000 prints as 60 km/h.
  a.flags = kStopHidden | kStopCloseUpAll | kStopHasLimit | kStopRulesOnly;
  a.limit = 60000;
  a.rules = {1, s1, 0};
  ASSERT_EQ(stops.create(a), 0);
  Stop b = stop(kX + 1, kY);
  b.flags = kStopHasDwells | kStopCloseUpHalted;
  b.dwells = {{10, 1}};
  ASSERT_EQ(stops.create(b), 0);
  const RuleTextContext rc = paste();
  // Info callback: only kX+1 gets a text, so only stop b gains an "Info:" line.
  auto info = [](int x, int, int) { return x == kX + 1 ? std::u16string(u"Platform 2") : std::u16string(); };
  // Each entry, and the summary, ends with a line of 60 dashes between CR-LF pairs.
  const std::u16string sep = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  EXPECT_EQ(stops.listTable(KindListContext{texts, rc, info, 0}),
            u"STOPS\r\nStops: 2\r\nNone: 0\r\nHalted: 1\r\nAll: 1\r\nLimit: 1\r\nDwells: 1\r\nHidden: 1\r\n" + sep +
                u"Stop\r\nAt: 16384,16384,+0 (hidden)\r\nOnly: S1\r\nCU all\r\nLimit: 60 km/h\r\nOwn dwell\r\n" + sep +
                u"Stop\r\nAt: 16385,16384,+0\r\nAll trains\r\nCU halted\r\nLimit: none\r\nDwell list\r\nInfo: Platform "
                u"2\r\n" +
                sep);

  SpeedLimit s;
  s.x = kX;
  s.y = kY + 1;
  // All thirty speeds at 80000 count under "Same" and print as a single 80 km/h.
  for (auto& g : s.speeds) g.fill(80000);
  world.grid.set(kX, kY + 1, 0, kLimitWord);
  ASSERT_EQ(limits.create(s), 0);
  s.x += 1;
  // One zero among the 80000 speeds makes the second board count under "Other" (not "Zero") and
  // print "by category".
  s.speeds[1][4] = 0;
  s.flags = kLimitRulesNot;
  s.rules = {1, s2, 0};
  world.grid.set(kX + 1, kY + 1, 0, kLimitWord);
  ASSERT_EQ(limits.create(s), 0);
  EXPECT_EQ(limits.listTable(KindListContext{texts, rc, {}, 0}),
            u"LIMITS\r\nLimits: 2\r\nSame: 1\r\nZero: 0\r\nOther: 1\r\nHidden: 0\r\n" + sep +
                u"Limit\r\nAt: 16384,16385,+0\r\nAll trains\r\nSpeeds: 80 km/h\r\n" + sep +
                u"Limit\r\nAt: 16385,16385,+0\r\nNot: S2\r\nSpeeds: by category\r\n" + sep);
}

// ---- dialogs ----

struct Dialogs : Fixture {
  Dialogs() {
    // Only "S12" resolves, to 12; any other name gives 0, which the dialog refuses as an unknown
    // signal.
    ctx.findDepartureSignal = [](std::u16string_view name) -> uint32_t { return name == u"S12" ? 12 : 0; };
    ctx.signalName = [](uint32_t n) { return n == 12 ? std::u16string(u"S12") : std::u16string(); };
    // Counts the dialog's change notifications; the tests expect one per accepted dialog and none
    // for refusals.
    ctx.changed = [this] { ++changes; };
    world.grid.set(kX, kY, 0, kStopWord);
    world.grid.set(kX + 1, kY, 0, kStopWord);
  }
  RuleTextContext rc = dialog();
  // The true field is storeLast: it lets a new stop start from the values last entered.
  StopDialogContext ctx{messages.dialogs(), messages, stops, rc, {}, {}, {}, {}, true, {}};
  int changes = 0;
};

TEST_F(Dialogs, NewStopTakesTheValues) {
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlStopDirFirst)), "right");
        EXPECT_EQ(u8(c.text(kCtlStopDirSecond)), "left");
        EXPECT_TRUE(c.checked(kCtlStopCloseNone));
      },
      {A::check(kCtlStopCategory + 1), A::check(kCtlStopCategory + 9), A::check(kCtlStopOtherGroups),
       A::uncheck(kCtlStopDirSecond), A::uncheck(kCtlStopCloseNone), A::check(kCtlStopCloseAll),
       A::setText(kCtlStopLimit, u" 60 "), A::setText(kCtlStopSignal, u"S12"),
       A::setText(kCtlStopDwells, u"30s:1,60s:3"), A::uncheck(kCtlStopRulesNone), A::check(kCtlStopRulesNot),
       A::setText(kCtlStopRules, u"S2"), A::press(1)});
  // Expected result: categories 1 and 9 give 0x202; unchecking the left direction (4) leaves 8; "
  // 60 " is trimmed and stored as 60000; "S12" resolves to 12.
  ASSERT_TRUE(runStopDialog(ctx, kX, kY, 0)) << platform.script().describe();
  const Stop* s = stops.at(kX, kY, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->categories, 0x202u);
  EXPECT_EQ(s->flags, uint32_t(kStopOtherGroups | kStopCloseUpAll | kStopHasLimit | kStopHasDwells | kStopRulesNot));
  EXPECT_EQ(s->directions, 8u);
  EXPECT_EQ(s->limit, 60000);
  EXPECT_EQ(s->departureSignal, 12u);
  EXPECT_EQ(s->dwells, (std::vector<DwellPair>{{30, 1}, {60, 3}}));
  EXPECT_EQ(s->rules, (RuleWords{1, s2, 0}));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(world.file.modified);

  // The next new stop starts with those values (not the dwell list and
  // rules); with Store_Hst "0" it starts empty.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_TRUE(c.checked(kCtlStopCategory + 9));
        EXPECT_EQ(u8(c.text(kCtlStopLimit)), "60");
        EXPECT_EQ(u8(c.text(kCtlStopSignal)), "S12");
        EXPECT_EQ(u8(c.text(kCtlStopDwells)), "");
        EXPECT_TRUE(c.checked(kCtlStopRulesNone));
      },
      {A::press(2)});
  // Button 2 closes without saving, so the call returns false.
  EXPECT_FALSE(runStopDialog(ctx, kX + 1, kY, 0));
  ctx.storeLast = false;
  platform.script().answerDialog([](DialogControls& c) { EXPECT_FALSE(c.checked(kCtlStopCategory + 9)); },
                                 {A::press(2)});
  // With storeLast false, the new stop no longer inherits category 9.
  EXPECT_FALSE(runStopDialog(ctx, kX + 1, kY, 0));

  // Editing shows the stop and keeps what the dialog does not show.
  const_cast<Stop*>(s)->directions |= 0x100;
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlStopDwells)), "30s:1,60s:3");
        EXPECT_EQ(u8(c.text(kCtlStopRules)), "S2");
        EXPECT_TRUE(c.checked(kCtlStopRulesNot));
      },
      {A::setText(kCtlStopLimit, u""), A::press(1)});
  ASSERT_TRUE(runStopDialog(ctx, kX, kY, 0));
  EXPECT_EQ(stops.at(kX, kY, 0)->directions, 0x108u);
  EXPECT_EQ(stops.at(kX, kY, 0)->flags & kStopHasLimit, 0u);
  // A limit of 0 is a limit: the stop lifts the train's track limit.
  platform.script().answerDialog({A::setText(kCtlStopLimit, u"0"), A::press(1)});
  ASSERT_TRUE(runStopDialog(ctx, kX, kY, 0));
  EXPECT_EQ(stops.at(kX, kY, 0)->flags & kStopHasLimit, uint32_t(kStopHasLimit));
  TrainFilter t;
  t.category = 2;
  int32_t dwell = 0, limit = -1;
  // A category 2 train passing in direction 8 halts; it gets dwell 30 and track limit 0.
  ASSERT_TRUE(stops.stop(kX, kY, 0, 8, t, dwell, limit));
  EXPECT_EQ(dwell, 30) << "the first pair when the draw gives 0";
  EXPECT_EQ(limit, 0);
  // Not a stop cell: nothing opens.
  EXPECT_FALSE(runStopDialog(ctx, kX + 2, kY, 0));
}

TEST_F(Dialogs, RefusalsKeepTheDialogOpen) {
  struct Case {
    std::vector<DialogAction> actions;
    int message, text;
  };
  const std::vector<Case> cases = {
      {{}, 349, 18006},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopLimit, u"601")}, 355, 18038},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopLimit, u"5.5")}, 355, 18038},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopSignal, u"S13")}, 312, 18046},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopDwells, u"30s")}, 351, 18034},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopDwells, u"999s:1")}, 352, 18035},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopDwells, u"9s:0")}, 353, 18036},
      {{A::check(kCtlStopCategory), A::setText(kCtlStopDwells, u"9s:1,9s:2")}, 354, 18037},
  };
  for (const Case& c : cases) {
    std::vector<DialogAction> a = c.actions;
    // OK triggers the refusal message and leaves the dialog open; the following Cancel closes it,
    // so every run returns false.
    a.push_back(A::press(1));
    a.push_back(A::press(2));
    platform.script().answerDialog(a);
    EXPECT_FALSE(runStopDialog(ctx, kX, kY, 0));
    EXPECT_TRUE(platform.script().wasShown(c.message, c.text)) << c.message << "\n" << platform.script().describe();
    platform.script().shown.clear();
  }
  // No case may have created a stop or reported a change.
  EXPECT_EQ(stops.size(), 0u);
  EXPECT_EQ(changes, 0);
}

TEST_F(Dialogs, SpeedLimitTableAndBufferTime) {
  world.grid.set(kX, kY + 1, 0, kLimitWord);
  world.grid.set(kX, kY + 2, 0, kBufferWord);
  SpeedDialogContext sc{messages.dialogs(), messages, limits, buffers, rc, {}, {}};
  // The table: group 1 from 80 km/h, category 3 at 40; group 2 from 100.
  platform.script().answerDialog({A::uncheck(kCtlLimitOne), A::check(kCtlLimitTable), A::setText(kCtlLimitSpeed, u"80"),
                                  A::setText(kCtlLimitSpeed + 2, u"40"), A::setText(kCtlLimitSpeed + 10, u"100"),
                                  A::check(kCtlLimitDepotGroup3), A::press(1)});
  ASSERT_TRUE(runSpeedLimitDialog(sc, kX, kY + 1, 0)) << platform.script().describe();
  const SpeedLimit* s = limits.at(kX, kY + 1, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->speeds[0][1], 80000u);
  EXPECT_EQ(s->speeds[0][9], 40000u);
  EXPECT_EQ(s->speeds[2][9], 100000u);
  EXPECT_EQ(s->flags, uint32_t(kLimitDepotGroup3));
  EXPECT_EQ(s->directions, 0xCu);
  // One speed for all; a speed out of range is refused first.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_TRUE(c.checked(kCtlLimitTable));
        EXPECT_EQ(u8(c.text(kCtlLimitSpeed + 2)), "40");
      },
      {A::uncheck(kCtlLimitTable), A::check(kCtlLimitOne), A::setText(kCtlLimitAll, u"700"), A::press(1),
       A::setText(kCtlLimitAll, u"50"), A::press(1)});
  ASSERT_TRUE(runSpeedLimitDialog(sc, kX, kY + 1, 0));
  EXPECT_TRUE(platform.script().wasShown(377, 18017));
  for (const auto& g : limits.at(kX, kY + 1, 0)->speeds)
    for (uint32_t v : g) EXPECT_EQ(v, 50000u);

  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlBufferTime)), "0"); },
      {A::setText(kCtlBufferTime, u"961"), A::press(1), A::setText(kCtlBufferTime, u""), A::press(1)});
  ASSERT_TRUE(runBufferStopDialog(sc, kX, kY + 2, 0));
  EXPECT_TRUE(platform.script().wasShown(385, 18003));
  EXPECT_EQ(buffers.bufferStop(kX, kY + 2, 0), 0);
  // 960 is accepted as a buffer time.
  platform.script().answerDialog({A::setText(kCtlBufferTime, u"960"), A::press(1)});
  ASSERT_TRUE(runBufferStopDialog(sc, kX, kY + 2, 0));
  EXPECT_EQ(buffers.bufferStop(kX, kY + 2, 0), 960);
}

}  // namespace
}  // namespace velk
