// The train form run headless: presets, the field checks in their order,
// creating a train, storing an edit.
#include "program/commands/train_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/forms.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// Scans values 0..511 for the first one whose Exit(v, 3) has exit kExitKeep, kind 11 and no check,
// and whose FormIndex is non-zero. If none matches it returns kCellEmpty. The fixture writes this
// word into a grid cell before creating a depot track there.
uint16_t depotWord() {
  for (uint16_t v = 0; v < 512; ++v) {
    ExitInfo e = Exit(v, 3);
    if (e.exit == kExitKeep && e.kind == 11 && !e.check && FormIndex(v) != 0) return v;
  }
  return kCellEmpty;
}

// Builds line S1 with depot Yard (track 1) and trains 1, 2, 3 and 5, so the first free number on
// S1 is 4. The consist holds two vehicles for forms that create a train.
struct TrainForm : ::testing::Test {
  TrainForm() {
    // Fixed to '.' so speeds print as " 30.000" and "600.001" parses the same way on any host.
    time.decimalSeparator = [] { return u'.'; };
    lines.create(u"S1", 0, &s1);
    world.grid.set(16000, 16000, 0, depotWord());
    EXPECT_EQ(trains.createDepotTrack(16000, 16000, 0, 1, u"Yard"), 0);
    yard = static_cast<uint16_t>(trains.depots.find(u"Yard", 1));
    for (int n : {1, 2, 3, 5}) add(n);
    consist = {generic(64), generic(72)};
  }
  // The ref is 0x40000000 ORed with the length, so generic(64) has ref 0x40000040 and entries of
  // different lengths get different refs.
  static VehicleEntry generic(int length) {
    VehicleEntry v;
    v.ref = 0x40000000u | static_cast<uint32_t>(length);
    v.length = length;
    return v;
  }
  Train* add(int number) {
    auto t = std::make_unique<Train>();
    t->homeLine = s1;
    t->number = number;
    t->homeDepot = yard;
    t->homeTrack = 1;
    t->vehicles = {generic(64)};
    // Keeps the pointer before std::move empties t; createTrain takes ownership and must return 0.
    Train* raw = t.get();
    EXPECT_EQ(trains.createTrain(std::move(t)), 0);
    return raw;
  }

  test::MapTexts texts{{19000, u"*"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  World world{texts};
  // A TrainSystem is created here only when the world has none, and trains refers to whichever one
  // exists. Members initialise in declaration order, so world must come before own, and own before
  // trains.
  std::unique_ptr<TrainSystem> own = trainsOf(world) ? nullptr : std::make_unique<TrainSystem>(world);
  TrainSystem& trains = own ? *own : *trainsOf(world);
  LineTable& lines = trains.lines;
  VehicleLibrary library;
  TimeText time{texts, &messages};
  TrainFormFields fields;
  std::vector<VehicleEntry> consist;
  // Holds references to the members declared above, so it has to stay below them.
  TrainDialogContext ctx{messages.dialogs(), messages, trains, library, time, {}, {}, fields, consist};
  // Filled by lines.create in the constructor body, which runs after this initialiser.
  uint32_t s1 = 0;
  uint16_t yard = 0;
};

TEST_F(TrainForm, NewTrainProposesTheFirstGapAndIsCreatedStored) {
  // Numbers 1, 2, 3 and 5 are taken, so the first gap is 4; a line with no trains starts at 1.
  EXPECT_EQ(firstFreeTrainNumber(trains, s1), 4);
  uint32_t empty = 0;
  lines.create(u"E", 0, &empty);
  EXPECT_EQ(firstFreeTrainNumber(trains, empty), 1);
  fields.homeLine = u"S1";
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlNumber)), "4");
        EXPECT_EQ(u8(c.text(kCtlHomeDepot)), "Yard:1");
        EXPECT_EQ(u8(c.text(kCtlMaxSpeed)), " 30.000");
      },
      {A::setText(kCtlDepTime, u"7:15"), A::setText(kCtlCallTime, u"8:05"), A::setText(kCtlCallDepot, u"Yard*"),
       A::press(1)});
  // The answers are queued before the run. The checks see the presets, then the actions fill the
  // times and the call depot and press button 1.
  EXPECT_TRUE(runNewTrain(ctx));
  Train* t = trains.find(s1, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->flags & kTrainStored);
  EXPECT_EQ(t->vehicleCount(), 2);
  // The preset " 30.000" is stored as 30000, one thousand per unit, as 600 becomes 600000 and 80
  // becomes 80000 in later tests.
  EXPECT_EQ(t->maxSpeed, 30000);
  EXPECT_EQ(t->homeDepot, yard);
  EXPECT_EQ(t->departures[0].depot, yard);  // a blank depot is the home depot
  // The trailing "*" of "Yard*" (text 19000 in the fixture) sets bit 0x8000 on track 1, giving
  // 0x8001.
  EXPECT_EQ(t->calls[0].track, 0x8001);     // with the marker
  EXPECT_EQ(t->dwellMin, 20);
}

TEST_F(TrainForm, ChecksInTheirOrderWithMessageAndFocus) {
  struct Case {
    const char* what;
    std::function<void(TrainFormFields&)> set;
    int message, focus;
  };
  const std::vector<Case> cases = {
      {"number not a number", [](TrainFormFields& f) { f.number = u"x1"; }, 402, kCtlNumber},
      {"number 0", [](TrainFormFields& f) { f.number = u"0"; }, 403, kCtlNumber},
      {"empty home depot", [](TrainFormFields& f) { f.homeDepot = u""; }, 404, kCtlHomeDepot},
      {"unknown depot", [](TrainFormFields& f) { f.homeDepot = u"Nowhere:1"; }, 309, kCtlHomeDepot},
      {"speed above 600", [](TrainFormFields& f) { f.maxSpeed = u"600.001"; }, 427, kCtlMaxSpeed},
      {"speed unreadable", [](TrainFormFields& f) { f.maxSpeed = u"fast"; }, 426, kCtlMaxSpeed},
      {"acceleration 0.04", [](TrainFormFields& f) { f.accel = u"0.04"; }, 450, kCtlAccel},
      {"deceleration 3.01", [](TrainFormFields& f) { f.decel = u"3.01"; }, 451, kCtlDecel},
      {"dwell minimum 0", [](TrainFormFields& f) { f.dwellMin = u"0"; }, 437, kCtlDwellMin},
      {"dwell maximum below minimum", [](TrainFormFields& f) { f.dwellMax = u"10"; }, 440, kCtlDwellMax},
      {"wait limit over a day", [](TrainFormFields& f) { f.waitLimit = u"24:00:01"; }, 436, kCtlWaitLimit},
      {"bad line character", [](TrainFormFields& f) { f.homeLine = u"A;B"; }, 664, kCtlHomeLine},
  };
  // Each case starts from a form that passes (line S1, number 9, depot Yard:1) and breaks one
  // field, so the focus and message belong to that field's check.
  for (const Case& c : cases) {
    TrainFormFields base;
    base.homeLine = u"S1";
    base.number = u"9";
    base.homeDepot = u"Yard:1";
    c.set(base);
    fields = base;
    // Cleared so that a message left over from an earlier case cannot satisfy findMessage.
    platform.script().shown.clear();
    Train out;
    // A null train means a new train. The return value is the control to focus, or 0 when the form
    // passes.
    EXPECT_EQ(checkTrainForm(ctx, nullptr, out), c.focus) << c.what;
    EXPECT_NE(platform.script().findMessage(c.message), nullptr) << c.what << "\n" << platform.script().describe();
  }
  // Accepted edges: 600 km/h, blank acceleration, blank dwell in group 2.
  fields = TrainFormFields{};
  fields.homeLine = u"S1";
  fields.number = u"9";
  // A depot given without ":track" is accepted and gives homeTrack 1.
  fields.homeDepot = u"Yard";
  // Exactly 600 passes, while 600.001 fails above; it is stored as 600000.
  fields.maxSpeed = u"600";
  fields.dwellMin = fields.dwellMax = u"";
  // With group index 1, the blank dwell fields come back as 1 each instead of failing the way a
  // dwell minimum of 0 does.
  fields.group = 1;
  Train out;
  ASSERT_EQ(checkTrainForm(ctx, nullptr, out), 0) << platform.script().describe();
  EXPECT_EQ(out.maxSpeed, 600000);
  EXPECT_EQ(out.acceleration, 0);
  EXPECT_EQ(out.dwellMin, 1);
  EXPECT_EQ(out.dwellMax, 1);
  EXPECT_EQ(out.homeTrack, 1);
  // An empty consist is refused first.
  consist.clear();
  EXPECT_EQ(checkTrainForm(ctx, nullptr, out), kCtlConsist);
  // The refusal shows message 401 with text 19043 and focuses the consist control.
  EXPECT_TRUE(platform.script().wasShown(401, 19043));
}

TEST_F(TrainForm, UnknownLineIsOfferedForCreationOnlyForNewTrains) {
  fields.homeLine = u"N7";
  fields.number = u"1";
  fields.homeDepot = u"Yard:1";
  Train out;
  // Queues answer 6 (yes) to the question that offers to create line N7; the check then creates it
  // and passes.
  platform.script().answerBox(6);  // yes
  ASSERT_EQ(checkTrainForm(ctx, nullptr, out), 0) << platform.script().describe();
  EXPECT_GT(lines.find(u"N7"), 0);
  fields.homeLine = u"N8";
  // Train 1 exists from the fixture. For an existing train, the unknown line N8 is not offered for
  // creation; it is refused with message 662.
  Train* t = trains.find(s1, 1);
  EXPECT_EQ(checkTrainForm(ctx, t, out), kCtlHomeLine);
  EXPECT_NE(platform.script().findMessage(662), nullptr);
}

TEST_F(TrainForm, EditStoresInPlaceAndANewNumberIsResorted) {
  Train* t = trains.find(s1, 2);
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlNumber)), "2"); },
                                 {A::setText(kCtlNumber, u"3"), A::press(1),  // taken: 400
                                  A::setText(kCtlNumber, u"7"), A::setText(kCtlMaxSpeed, u"80"), A::press(1)});
  // Returns 2 for a stored edit. The same Train object is kept and renumbered from 2 to 7.
  EXPECT_EQ(runEditTrain(ctx, *t), 2);
  EXPECT_TRUE(platform.script().wasShown(400, 19075));
  EXPECT_EQ(trains.find(s1, 2), nullptr);
  ASSERT_EQ(trains.find(s1, 7), t);
  EXPECT_EQ(t->maxSpeed, 80000);
  // 7 is now the highest number on S1, so the re-sorted list ends with this train.
  EXPECT_EQ(trains.trains().back().get(), t);  // master list re-sorted
  EXPECT_EQ(trains.checkInvariants(), "");
}

TEST_F(TrainForm, DeleteAndDepotButtons) {
  Train* t = trains.find(s1, 5);
  platform.script().answerDialog({A::press(kCtlDelete)});
  // The delete button ends the edit with 1 and removes train 5.
  EXPECT_EQ(runEditTrain(ctx, *t), 1);
  EXPECT_EQ(trains.find(s1, 5), nullptr);
  // A stored train's depot button puts it on the layout.
  Train* u = trains.find(s1, 3);
  platform.script().answerDialog({A::press(kCtlDepotAction)});
  runEditTrain(ctx, *u);
  EXPECT_FALSE(u->flags & kTrainStored);
}

}  // namespace
}  // namespace velk
