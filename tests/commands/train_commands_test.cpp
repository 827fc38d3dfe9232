// The train commands run headless on a straight line with a depot at each
// end: splitting (with the manual-control choice), the form's split and
// park buttons, putting on the layout, sending to the depot, deleting,
// manual control, and the train table.
#include "program/commands/train_commands.h"

#include <gtest/gtest.h>

#include <set>

#include "../trains/net_port.h"
#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "started_program.h"

namespace velk {
namespace {

using A = DialogAction;
using test::kX0;
using test::runUntil;

struct TrainCommands : ::testing::Test {
  TrainCommands() {
    time.decimalSeparator = [] { return u'.'; };
  }
  // A train of `vehicles` vehicles of 32 units, on the layout and running
  // until its head is at +12 (all its cells covered), then stopped.
  Train* running(int number, int vehicles) {
    Train* t = f.start(number, vehicles, 32);
    EXPECT_TRUE(runUntil(
        f.s, [&] { return t->cells[0].x == kX0 + 12; }, 100 * 60));
    EXPECT_TRUE(trainCoversAll(*t));
    return t;
  }
  int count(int message) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown) n += s.message.number == message;
    return n;
  }
  std::string textOf(int message) {
    const ShownItem* s = platform.script().findMessage(message);
    return s ? u8(s->text) : std::string("(not shown)");
  }
  int dialogsShown(int templateNumber) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown)
      n += s.kind == ShownItem::Kind::Dialog && s.templateNumber == templateNumber;
    return n;
  }

  test::Line f;
  test::MapTexts texts{{19000, u"*"},         {19077, u"between %i and %i"},
                       {19562, u"1 to %i"},   {19563, u"0: lead %i"},
                       {19564, u"-1 to -%i"}, {19191, u"Delete all these trains?"},
                       {19192, u"line"},      {19193, u"number"},
                       {19194, u"all"},       {19620, u"Trains"},
                       {19672, u"Line"},      {19673, u"Depot"},
                       {19674, u"Track"},     {19246, u"all days"},
                       {19710, u"T-"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  VehicleLibrary library;
  TimeText time{texts, &messages};
  TrainFormFields fields;
  std::vector<VehicleEntry> consist;
  TrainDialogContext ctx{messages.dialogs(), messages, f.s.trains, library, time, {}, {}, fields, consist};
  TrainCommandFields commandFields;
  TrainCommandContext cmd{ctx, commandFields, {}, {}};
  TrainSystem& trains = f.s.trains;
};

TEST_F(TrainCommands, SplitChecksTheIndexAndTheRearPartKeepsTheNumber) {
  Train* t = running(1, 5);
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlSplitIndex)), "0");  // the leading vehicle
        EXPECT_EQ(u8(c.text(kCtlSplitHint)), "1 to 4");
        EXPECT_EQ(u8(c.text(kCtlSplitHint + 2)), "-1 to -4");
      },
      {A::setText(kCtlSplitIndex, u"5"), A::press(1), A::setText(kCtlSplitIndex, u"-5"), A::press(1),
       A::setText(kCtlSplitIndex, u"x"), A::press(1), A::setText(kCtlSplitIndex, u"-1"), A::press(1)});
  ASSERT_TRUE(runSplitDialog(ctx, *t));
  EXPECT_EQ(count(481), 3);
  EXPECT_EQ(textOf(481), "between -4 and 4");
  ASSERT_EQ(trains.trainCount(), 2);
  Train* old = trains.find(f.line, 1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->vehicleCount(), 1);  // the rear part keeps the number
  for (const auto& p : trains.trains()) {
    if (p.get() != old) {
      EXPECT_EQ(p->vehicleCount(), 4);
    }
  }
  EXPECT_EQ(trains.checkInvariants(), "");
}

TEST_F(TrainCommands, SplitRefusalsKeepTheDialogOpen) {
  // Not to be split: message 480 before the dialog.
  Train* t = running(1, 3);
  t->flags2 |= 0x4;
  EXPECT_FALSE(runSplitDialog(ctx, *t));
  EXPECT_TRUE(platform.script().wasShown(480, 19078));
  EXPECT_EQ(dialogsShown(kSplitDialog), 0);
  t->flags2 &= ~0x4u;
  // Index 0 with no leading vehicle: 484; a parked train: 486; both leave
  // the dialog open, cancel ends it.
  platform.script().answerDialog({A::press(1)});
  EXPECT_FALSE(runSplitDialog(ctx, *t));
  EXPECT_TRUE(platform.script().wasShown(484, 19080));
  ASSERT_EQ(trains.park(*t), 0);
  platform.script().answerDialog({A::setText(kCtlSplitIndex, u"1"), A::press(1), A::press(2)});
  EXPECT_FALSE(runSplitDialog(ctx, *t));
  EXPECT_TRUE(platform.script().wasShown(486, 19076));
  EXPECT_EQ(trains.trainCount(), 1);
}

TEST_F(TrainCommands, ManualControlAfterASplitGoesToTheChosenPart) {
  struct Case {
    const char* what;
    std::vector<DialogAction> choice;
    int keeper;  // 0 none, 1 front part, 2 rear part
  };
  const std::vector<Case> cases = {
      {"first part", {A::check(kCtlPartFirst), A::press(1)}, 1},
      {"neither", {A::check(kCtlPartNeither), A::press(1)}, 0},
      {"closed: the default (rear) part", {}, 2},
  };
  int number = 1;
  for (const Case& c : cases) {
    Train* t = running(number, 4);
    trains.takeControl(*t);
    t->flags |= kTrainManualSwitches;
    platform.script().answerDialog({A::setText(kCtlSplitIndex, u"2"), A::press(1)});
    platform.script().answerDialog(
        [](DialogControls& d) { EXPECT_TRUE(d.checked(kCtlPartSecond)) << "the rear part is the default"; }, c.choice);
    ASSERT_TRUE(runSplitDialog(ctx, *t)) << c.what;
    Train* rear = trains.find(f.line, number);
    ASSERT_NE(rear, nullptr);
    ASSERT_EQ(trains.trainCount(), 2);
    Train* front = trains.trains()[0].get() == rear ? trains.trains()[1].get() : trains.trains()[0].get();
    EXPECT_EQ(front->vehicleCount(), 2);
    Train* expected = c.keeper == 1 ? front : c.keeper == 2 ? rear : nullptr;
    EXPECT_EQ(trains.controlledTrain(), expected) << c.what;
    if (expected) {
      EXPECT_TRUE(expected->flags & kTrainManualSwitches) << c.what;
    }
    // Clear the line for the next case.
    trains.releaseControl();
    while (trains.trainCount() > 0) trains.deleteTrain(*trains.trains().front());
    ++number;
  }
}

TEST_F(TrainCommands, FormSplitAndParkButtons) {
  Train* stored = f.s.train(f.line, 7, f.d, 1, 2, 32);
  platform.script().answerDialog({A::press(2)});
  runEditTrain(ctx, *stored);
  ASSERT_FALSE(platform.script().shown.empty());
  std::set<int> off = platform.script().shown.back().disabled;
  EXPECT_TRUE(off.count(kCtlSplit) && off.count(kCtlPark)) << "a stored train is neither split nor parked";

  Train* t = running(1, 2);
  platform.script().answerDialog({A::press(kCtlPark)});
  runEditTrain(ctx, *t);
  EXPECT_FALSE(platform.script().shown.back().disabled.count(kCtlSplit));
  EXPECT_TRUE(t->flags & kTrainParked);
  // Parked: both buttons are off.
  platform.script().answerDialog({A::press(2)});
  runEditTrain(ctx, *t);
  off = platform.script().shown.back().disabled;
  EXPECT_TRUE(off.count(kCtlSplit) && off.count(kCtlPark));
  trains.stop(*t);
  trains.continueTrain(*t);  // ends the parking
  // Manual control: No takes control without switch decisions; pressed
  // again it ends control.
  platform.script().answerDialog({A::press(kCtlManual)});
  platform.script().answerBox(7);
  runEditTrain(ctx, *t);
  EXPECT_TRUE(platform.script().findMessage(458));
  EXPECT_EQ(trains.controlledTrain(), t);
  EXPECT_FALSE(t->flags & kTrainManualSwitches);
  platform.script().answerDialog({A::press(kCtlManual)});
  runEditTrain(ctx, *t);
  EXPECT_EQ(trains.controlledTrain(), nullptr);
  // The split button stores the form, then splits: the form reports the
  // train gone.
  platform.script().answerDialog({A::press(kCtlSplit)});
  platform.script().answerDialog({A::setText(kCtlSplitIndex, u"1"), A::press(1)});
  EXPECT_EQ(runEditTrain(ctx, *t), 1);
  EXPECT_EQ(trains.trainCount(), 3);
}

TEST_F(TrainCommands, PutOnTheLayout) {
  for (int n : {1, 2, 3}) f.s.train(f.line, n, f.d, 1);
  struct Step {
    const char16_t* number;
    int message;
  };
  const std::vector<Step> steps = {{u"x", 422}, {u"9", 423}, {u"2", 0}, {u"2", 424}};
  for (const Step& s : steps) {
    platform.script().shown.clear();
    commandFields.line = u"L";
    platform.script().answerDialog({A::setText(kCtlCmdNumber, s.number), A::press(1), A::press(2)});
    runPutOnLayout(cmd);
    if (s.message) {
      EXPECT_EQ(count(s.message), 1) << u8(s.number) << platform.script().describe();
    } else {
      EXPECT_EQ(platform.script().shown.size(), 1u) << platform.script().describe();
    }
  }
  EXPECT_FALSE(trains.find(f.line, 2)->flags & kTrainStored);
  // A stopped train: 425 for one, 430 when the whole line goes.
  trains.stop(*trains.find(f.line, 3));
  platform.script().answerDialog({A::setText(kCtlCmdNumber, u"3"), A::press(1), A::press(2)});
  runPutOnLayout(cmd);
  EXPECT_TRUE(platform.script().wasShown(425, 19051));
  platform.script().answerDialog({A::setText(kCtlCmdNumber, u"0"), A::press(1)});
  runPutOnLayout(cmd);
  EXPECT_TRUE(platform.script().wasShown(430, 19052));
  EXPECT_FALSE(trains.find(f.line, 1)->flags & kTrainStored);
  EXPECT_TRUE(trains.find(f.line, 3)->flags & kTrainStored);
  // An unknown line gets the line-name message.
  platform.script().answerDialog({A::setText(kCtlCmdLine, u"Q"), A::press(1), A::press(2)});
  runPutOnLayout(cmd);
  EXPECT_NE(platform.script().findMessage(662), nullptr);
}

TEST_F(TrainCommands, SendToTheDepot) {
  Train* a = running(1, 1);
  Train* stopped = f.s.train(f.line, 2, f.d, 1);
  Train* homeless = f.s.train(f.line, 3, f.d, 1);
  Train* stored = f.s.train(f.line, 4, f.d, 1);
  for (Train* t : {stopped, homeless}) ASSERT_EQ(trains.putOnLayout(*t, 0, 0, false), 0);
  trains.stop(*stopped);
  homeless->homeDepot = 0;
  // Single trains and their refusals.
  struct Step {
    const char16_t* number;
    int message;
  };
  const std::vector<Step> steps = {{u"x", 431}, {u"9", 432}, {u"4", 433}, {u"3", 435}, {u"2", 470}};
  for (const Step& s : steps) {
    commandFields.line = u"L";
    platform.script().answerDialog({A::setText(kCtlCmdNumber, s.number), A::press(1), A::press(2)});
    runSendToDepot(cmd);
    EXPECT_NE(platform.script().findMessage(s.message), nullptr) << u8(s.number);
  }
  // "*": every train that can go, the others skipped without a message.
  platform.script().shown.clear();
  platform.script().answerDialog({A::setText(kCtlCmdLine, u"*"), A::check(kCtlCmdBox), A::press(1)});
  runSendToDepot(cmd);
  EXPECT_EQ(platform.script().shown.size(), 1u) << platform.script().describe();
  EXPECT_TRUE(a->flags & kTrainTarget);
  EXPECT_TRUE(a->flags & kTrainMarker);
  for (Train* t : {stopped, homeless, stored}) EXPECT_FALSE(t->flags & kTrainTarget);
  // Already on its way: warning 434.
  platform.script().answerDialog(
      {A::setText(kCtlCmdLine, u"L"), A::setText(kCtlCmdNumber, u"1"), A::press(1), A::press(2)});
  runSendToDepot(cmd);
  EXPECT_TRUE(platform.script().wasShown(434, 19054));
  // The form's depot button sends the train home with the marker.
  trains.cancelDepotTarget(*a);
  platform.script().answerDialog({A::press(kCtlDepotAction)});
  runEditTrain(ctx, *a);
  EXPECT_TRUE(a->flags & kTrainTarget);
  EXPECT_TRUE(a->flags & kTrainMarker);
}

TEST_F(TrainCommands, DeleteTrains) {
  Train* on = running(1, 1);
  f.s.train(f.line, 2, f.d, 1);
  f.s.train(f.line, 3, f.d, 1);
  (void)on;
  // Not a number, no such train, one train on the layout without the box.
  for (auto [number, message] : std::vector<std::pair<const char16_t*, int>>{{u"x", 442}, {u"9", 443}, {u"1", 444}}) {
    platform.script().answerDialog(
        {A::setText(kCtlCmdLine, u"L"), A::setText(kCtlCmdNumber, number), A::press(1), A::press(2)});
    runDeleteTrains(cmd);
    EXPECT_NE(platform.script().findMessage(message), nullptr) << message;
  }
  // All trains: the question names the line and "all"; the stored trains
  // go, the one on the layout stays with warning 445.
  platform.script().answerDialog({A::setText(kCtlCmdLine, u"L"), A::setText(kCtlCmdNumber, u""), A::press(1)});
  platform.script().answerBox(6);
  runDeleteTrains(cmd);
  EXPECT_EQ(textOf(446), "Delete all these trains?\n(line \"L\", number \"all\")");
  EXPECT_TRUE(platform.script().wasShown(445, 19065));
  ASSERT_EQ(trains.trainCount(), 1);
  // Answering no deletes nothing; with the box the train on the layout goes.
  platform.script().answerDialog({A::setText(kCtlCmdLine, u""), A::check(kCtlCmdBox), A::press(1), A::press(2)});
  platform.script().answerBox(7);
  runDeleteTrains(cmd);
  EXPECT_EQ(trains.trainCount(), 1);
  platform.script().answerDialog({A::setText(kCtlCmdLine, u""), A::check(kCtlCmdBox), A::press(1)});
  platform.script().answerBox(6);
  runDeleteTrains(cmd);
  EXPECT_EQ(trains.trainCount(), 0);
  EXPECT_EQ(trains.checkInvariants(), "");
}

TEST_F(TrainCommands, ManualControlByLineAndNumber) {
  Train* t = running(1, 1);
  f.s.train(f.line, 2, f.d, 1);
  bool followed = false;
  cmd.follow = [&](bool on) { followed = on; };
  struct Step {
    const char16_t* number;
    int message;
  };
  const std::vector<Step> steps = {{u"x", 452}, {u"0", 453}, {u"9", 454}, {u"2", 455}};
  for (const Step& s : steps) {
    commandFields.line = u"L";
    platform.script().answerDialog({A::setText(kCtlCmdNumber, s.number), A::press(1), A::press(2)});
    runManualControl(cmd);
    EXPECT_NE(platform.script().findMessage(s.message), nullptr) << u8(s.number);
    EXPECT_EQ(trains.controlledTrain(), nullptr);
  }
  platform.script().answerDialog({A::setText(kCtlCmdNumber, u"1"), A::check(kCtlCmdNoSwitches), A::press(1)});
  runManualControl(cmd);
  EXPECT_EQ(trains.controlledTrain(), t);
  EXPECT_FALSE(t->flags & kTrainManualSwitches);
  EXPECT_TRUE(followed);
  // The dialog is preset with the controlled train; release ends control.
  commandFields.number = u"";
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlCmdNumber)), "1"); },
                                 {A::press(kCtlCmdRelease)});
  runManualControl(cmd);
  EXPECT_EQ(trains.controlledTrain(), nullptr);
}

TEST(TrainTable, LinePatterns) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  };
  const Case cases[] = {
      {u"", u"S1", true},       {u"S?", u"S1", true},    {u"S?", u"S12", false}, {u"S*", u"S12", true},
      {u"S*", u"R1", false},    {u"*", u"R1", true},     {u"S1  ", u"S1", true}, {u"S1", u"S2", false},
      {u"?1*", u"X1abc", true}, {u"S12*", u"S1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linePatternMatches(c.pattern, c.name), c.match) << u8(c.pattern) << " " << u8(c.name);
}

TEST(TrainTable, WeeklyTimeOnTheLayout) {
  Train t;
  EXPECT_EQ(weeklyLayoutMinutes(t, 0x7F), -1);
  // Every day out at 6:00, back at 8:30: 150 minutes a day.
  t.departures[0].time = makeTime(0x7F, 6, 0);
  t.calls[0].time = makeTime(0x7F, 8, 30);
  EXPECT_EQ(weeklyLayoutMinutes(t, 0x7F), 7 * 150);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(3)), 150);
  // Out at 22:00, back at 0:00 of the next day: the call counts as 1440 of
  // the day before.
  t.calls[0].time = makeTime(0x7F, 0, 0);
  t.departures[0].time = makeTime(0x7F, 22, 0);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(2)), 120);
  // Out on Monday at 20:00, back on Tuesday at 4:00: Monday's sum is
  // negative (+1440), Tuesday's positive.
  t.departures[0].time = makeTime(dayBit(1), 20, 0);
  t.calls[0].time = makeTime(dayBit(2), 4, 0);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(1)), 1440 - 1200);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(2)), 240);
  // A day with no entries after a negative day counts as a whole day on
  // the layout: out on Monday, back on Wednesday.
  t.calls[0].time = makeTime(dayBit(3), 4, 0);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(2)), 1440);
  EXPECT_EQ(weeklyLayoutMinutes(t, dayBit(4)), 0);
}

TEST_F(TrainCommands, TableRowsFiltersAndButtons) {
  uint32_t r1 = 0;
  trains.lines.create(u"R1", 0, &r1);
  Train* a = f.s.train(f.line, 1, f.d, 1);
  f.s.train(r1, 2, f.e, 1);
  a->text = u"note";
  a->departures[0].time = makeTime(0x7F, 6, 0);
  a->calls[0].time = makeTime(0x7F, 8, 0);
  TrainTableFilter all;
  TrainTableRows rows = trainTableRows(ctx, all, 1);
  EXPECT_EQ(u8(rows.title), "Trains (Line: *  Depot: *  Track: *  all days)");
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(u8(rows.rows[0]).substr(0, 17), "L              1 ");
  EXPECT_NE(u8(rows.rows[0]).find(" T "), std::string::npos) << "the text mark";
  EXPECT_NE(u8(rows.rows[1]).find(" - "), std::string::npos) << "no text";
  TrainTableRows page2 = trainTableRows(ctx, all, 2);
  EXPECT_NE(u8(page2.rows[0]).find(" 6:00"), std::string::npos) << u8(page2.rows[0]);
  EXPECT_EQ(u8(page2.rows[0]).substr(page2.rows[0].size() - 6), " 14:00");
  EXPECT_EQ(u8(page2.rows[1]).substr(page2.rows[1].size() - 6), "---:--");
  // Filters: a line pattern, a depot, a day selection that leaves out a
  // train with nothing to do that day.
  TrainTableFilter byLine;
  byLine.pattern = u"R*";
  rows = trainTableRows(ctx, byLine, 1);
  ASSERT_EQ(rows.trains.size(), 1u);
  EXPECT_EQ(rows.trains[0]->number, 2);
  TrainTableFilter byDepot;
  byDepot.depot = f.d;
  rows = trainTableRows(ctx, byDepot, 1);
  ASSERT_EQ(rows.trains.size(), 1u);
  EXPECT_EQ(rows.trains[0], a);
  a->departures[0].time = makeTime(dayBit(1), 6, 0);
  a->calls[0].time = makeTime(dayBit(1), 6, 0);
  TrainTableFilter monday;
  monday.days = dayBit(1);
  rows = trainTableRows(ctx, monday, 1);
  EXPECT_EQ(rows.trains.size(), 1u) << "train 1 spends no time on the layout";

  // The dialog: the edit button opens the selected train's form; show
  // goes to the head cell of a train on the layout.
  int shownX = -1;
  cmd.show = [&](int x, int, int) {
    shownX = x;
    return true;
  };
  ASSERT_EQ(trains.putOnLayout(*a, 0, 0, false), 0);
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlTableList), 2); },
                                 {A::select(kCtlTableList, 0), A::press(kCtlTableEdit), A::press(kCtlTableShow)});
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlNumber)), "1"); }, {A::press(2)});
  runTrainTable(cmd, TrainTableFilter{});
  EXPECT_EQ(shownX, a->cells[0].x);
  EXPECT_EQ(dialogsShown(kTrainFormDialog), 1);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

using ProgramTrainCommands = test::StartedProgram;

// The Vehicles menu's commands run in the program on its start example.
TEST_F(ProgramTrainCommands, VehiclesMenuCommandsAreEnabledAndRun) {
  for (int id = 368; id <= 377; ++id) EXPECT_TRUE(program.commandEnabled(id)) << id;
  TrainSystem& trains = program.trains();
  ASSERT_GT(trains.trainCount(), 0);
  // The train table lists every train of the layout.
  platform.script().answerDialog(
      [&](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlTableList), trains.trainCount()); });
  ASSERT_TRUE(program.command(373));
  // Delete trains: every stored train goes after the question.
  int stored = 0;
  for (const auto& t : trains.trains()) stored += (t->flags & kTrainStored) != 0;
  const int before = trains.trainCount();
  platform.script().answerDialog(
      {A::setText(kCtlCmdLine, u""), A::setText(kCtlCmdNumber, u""), A::press(1), A::press(2)});
  platform.script().answerBox(6);
  ASSERT_TRUE(program.command(377));
  EXPECT_EQ(trains.trainCount(), before - stored) << platform.script().describe();
}

}  // namespace
}  // namespace velk
