// The depot list and its dialogs run headless: a new track on the cursor
// cell, a track's direction, speed and options, renaming a depot, and
// deleting only tracks that no train needs.
#include "program/commands/depot_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/forms.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// A depot symbol: the first one whose form's pair starts with `first`.
uint16_t depotWord(uint32_t first) {
  // Scans every word below 0x7900 and returns the first whose form lies in 148..151 with a kFirst
  // entry equal to first; it returns kCellEmpty when none matches.
  static const uint32_t kFirst[4] = {8, 2, 16, 64};
  for (uint16_t v = 0; v < 0x7900; ++v) {
    const int form = FormIndex(v);
    if (form >= 148 && form <= 151 && kFirst[form - 148] == first) return v;
  }
  return kCellEmpty;
}

struct DepotDialogs : ::testing::Test {
  // The constructor uses '.' as the decimal point, creates line S1 and keeps its id in s1, and
  // puts depot symbols of pair 8 at x 16000..16003 and one of pair 2 at 16010, all on row 16000,
  // level 0.
  DepotDialogs() {
    time.decimalSeparator = [] { return u'.'; };
    lines.create(u"S1", 0, &s1);
    for (int i = 0; i < 4; ++i) world.grid.set(16000 + i, 16000, 0, depotWord(8));
    world.grid.set(16010, 16000, 0, depotWord(2));
    // help and changed only record their calls, and cursor reports (cx, cy, 0) or fails when
    // hasWindow is false, which stands for a missing edit window.
    ctx.help = [this](int topic) { helpTopics.push_back(topic); };
    ctx.changed = [this] { ++changes; };
    ctx.cursor = [this](int& x, int& y, int& level) {
      if (!hasWindow) return false;
      x = cx;
      y = cy;
      level = 0;
      return true;
    };
  }
  // createTrain returns 0 on success; the raw pointer is taken before the move so the test can
  // check the train the system now holds.
  Train* add(uint16_t depot, int track) {
    auto t = std::make_unique<Train>();
    t->homeLine = s1;
    t->number = ++numbers;
    t->homeDepot = depot;
    t->homeTrack = track;
    VehicleEntry v;
    v.ref = 0x40000040u;
    v.length = 64;
    t->vehicles = {v};
    Train* raw = t.get();
    EXPECT_EQ(trains.createTrain(std::move(t)), 0);
    return raw;
  }
  // A new track through the dialog at (x, 16000).
  bool create(int x, const char16_t* name, const char16_t* number) {
    cx = x;
    platform.script().answerDialog({A::setText(kCtlDepName, name), A::setText(kCtlDepNumber, number), A::press(1)});
    return runNewDepotTrack(ctx);
  }

  test::MapTexts texts{{19000, u"*"},  {19780, u"Tracks: %u"}, {19803, u"right"},  {19802, u"left"}, {19801, u"down"},
                       {19800, u"up"}, {19809, u"%d/%d/%d"},   {19816, u"Stored"}, {19817, u"Home"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  World world{texts};
  // A TrainSystem is created here only when the world has none, and trains refers to whichever one
  // is in use.
  std::unique_ptr<TrainSystem> own = trainsOf(world) ? nullptr : std::make_unique<TrainSystem>(world);
  TrainSystem& trains = own ? *own : *trainsOf(world);
  LineTable& lines = trains.lines;
  TimeText time{texts, &messages};
  DepotDialogContext ctx{messages.dialogs(), messages, trains, time, {}, {}, {}};
  uint32_t s1 = 0;
  int numbers = 0, cx = 16000, cy = 16000;
  bool hasWindow = true;
  std::vector<int> helpTopics;
  int changes = 0;
};

TEST_F(DepotDialogs, NewTrackTakesTheDialogsValues) {
  cx = 16001;
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlDepDirFirst)), "right");
        EXPECT_EQ(u8(c.text(kCtlDepDirSecond)), "left");
        EXPECT_EQ(u8(c.text(kCtlDepPosition)), "16001/16000/0");
      },
      {A::setText(kCtlDepName, u" Yard"), A::setText(kCtlDepNumber, u"3"), A::uncheck(kCtlDepDirFirst),
       A::check(kCtlDepDirSecond), A::setText(kCtlDepSpeed, u"40.5"), A::check(kCtlDepOption + 1),
       A::check(kCtlDepOption + 6), A::press(1)});
  ASSERT_TRUE(runNewDepotTrack(ctx)) << platform.script().describe();
  const int id = trains.depots.find(u"Yard", 3);
  ASSERT_GT(id, 0);
  const DepotTrack* t = trains.depots.track(static_cast<uint16_t>(id), 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 16001);
  EXPECT_EQ(t->direction, 4u);
  EXPECT_EQ(t->speed, 40500);
  EXPECT_EQ(t->options, uint32_t(kTrackKeepLine | kTrackPassThrough));
  EXPECT_TRUE(world.file.modified);
  // A successful new track marks the file as modified and calls changed exactly once.
  EXPECT_EQ(changes, 1);
  // A vertical symbol offers down and up.
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlDepDirFirst)), "down"); },
                                 {A::setText(kCtlDepName, u"Yard"), A::setText(kCtlDepNumber, u"1"), A::press(1)});
  // The symbol at 16010 belongs to pair 2, whose first direction is down; accepting it unchanged
  // stores direction 2.
  cx = 16010;
  ASSERT_TRUE(runNewDepotTrack(ctx));
  EXPECT_EQ(trains.depots.track(static_cast<uint16_t>(id), 1)->direction, 2u);
  // Tracks 3 and 1 are listed 1, 3.
  EXPECT_EQ(trains.depots.byId(static_cast<uint16_t>(id))->tracks.front().number, 1);
}

TEST_F(DepotDialogs, RefusalsBeforeAndInTheDialog) {
  // No edit window; a cell without depot symbol; a cell that has a track.
  hasWindow = false;
  EXPECT_FALSE(runNewDepotTrack(ctx));
  EXPECT_TRUE(platform.script().wasShown(390, 19815));
  hasWindow = true;
  cx = 16005;
  EXPECT_FALSE(runNewDepotTrack(ctx));
  EXPECT_TRUE(platform.script().wasShown(390, 19810));
  ASSERT_TRUE(create(16000, u"Yard", u"1"));
  EXPECT_FALSE(runNewDepotTrack(ctx));  // refused before the dialog opens
  EXPECT_TRUE(platform.script().wasShown(391, 19811));

  // Field checks: the message, and the dialog stays open (then cancelled).
  struct Case {
    const char16_t* name;
    const char16_t* number;
    const char16_t* speed;
    int message;
  };
  // The refused cases are an empty name (396), a name with ';' (395), a 17-character name (301),
  // number 0, -1 or "x" (302), and speed 600.001 or text (397).
  const Case cases[] = {
      {u"", u"1", u"0", 396},           {u"Ya;rd", u"1", u"0", 395},  {u"ABCDEFGHIJKLMNOPQ", u"1", u"0", 301},
      {u"Yard", u"0", u"0", 302},       {u"Yard", u"-1", u"0", 302},  {u"Yard", u"x", u"0", 302},
      {u"Yard", u"2", u"600.001", 397}, {u"Yard", u"2", u"fast", 397}};
  cx = 16001;
  for (const Case& c : cases) {
    platform.script().shown.clear();
    platform.script().answerDialog({A::setText(kCtlDepName, c.name), A::setText(kCtlDepNumber, c.number),
                                    A::setText(kCtlDepSpeed, c.speed), A::press(1), A::press(2)});
    EXPECT_FALSE(runNewDepotTrack(ctx)) << u8(c.name);
    EXPECT_NE(platform.script().findMessage(c.message), nullptr) << u8(c.name) << "\n" << platform.script().describe();
  }
  EXPECT_EQ(trains.depots.trackCount(), 1);
}

TEST_F(DepotDialogs, AnExistingTrackNumberMovesWithItsStoredTrain) {
  ASSERT_TRUE(create(16000, u"Yard", u"1"));
  const uint16_t yard = static_cast<uint16_t>(trains.depots.find(u"Yard", 1));
  Train* t = add(yard, 1);
  ASSERT_TRUE(t->flags & kTrainStored);
  // "yard" matches the existing depot whatever its case, and number 1 already exists, so message
  // 398 is shown and the track moves to 16002 together with the train stored on it.
  ASSERT_TRUE(create(16002, u"yard", u"1"));
  EXPECT_NE(platform.script().findMessage(398), nullptr);
  EXPECT_EQ(trains.depots.track(yard, 1)->x, 16002);
  EXPECT_EQ(t->cells.front().x, 16002);
  EXPECT_EQ(trains.depots.trackCount(), 1);
}

TEST_F(DepotDialogs, EditKeepsOtherOptionBitsAndRenameKeepsTheShortName) {
  ASSERT_TRUE(create(16000, u"Northyard", u"2"));
  ASSERT_TRUE(create(16001, u"Southyard", u"1"));
  const uint16_t north = static_cast<uint16_t>(trains.depots.find(u"Northyard", 2));
  DepotTrack* t = trains.depots.track(north, 2);
  t->options = 0x10000 | kTrackCountVehicles;
  t->speed = 25000;
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_FALSE(c.enabled(kCtlDepName));
        // Speed 25000 is shown in thousandths as "25.000", and the name cannot be edited on an
        // existing track.
        EXPECT_EQ(u8(c.text(kCtlDepSpeed)), "25.000");
        EXPECT_TRUE(c.checked(kCtlDepOption));
      },
      {A::uncheck(kCtlDepOption), A::check(kCtlDepOption + 4), A::setText(kCtlDepSpeed, u""), A::press(1)});
  EXPECT_TRUE(runEditDepotTrack(ctx, north, 2));
  EXPECT_EQ(t->options, uint32_t(0x10000 | kTrackOnlyTargeted));
  // An empty speed field is stored as 0.
  EXPECT_EQ(t->speed, 0);
  // The list row shows it.
  const std::string row = u8(depotListRow(ctx, *trains.depots.byId(north), *t));
  EXPECT_NE(row.find("Northyard: 2"), std::string::npos) << row;
  EXPECT_NE(row.find("----T--"), std::string::npos) << row;
  EXPECT_NE(row.find("---"), std::string::npos) << row;

  const std::u16string shortName = trains.depots.byId(north)->shortName;
  // The other depot's name or short name is refused; then a new name.
  platform.script().answerDialog({A::setText(kCtlDepNewName, u"southyard"), A::press(1), A::press(2)});
  EXPECT_FALSE(runRenameDepot(ctx, north));
  EXPECT_NE(platform.script().findMessage(394), nullptr);
  platform.script().answerDialog({A::setText(kCtlDepNewName, u"Allyard"), A::press(1)});
  EXPECT_TRUE(runRenameDepot(ctx, north));
  EXPECT_EQ(u8(trains.depots.byId(north)->name), "Allyard");
  // Renaming keeps the short name, and the depot list is sorted again, so Allyard now comes before
  // Southyard.
  EXPECT_EQ(trains.depots.byId(north)->shortName, shortName);
  EXPECT_EQ(trains.depots.depots().front().id, north);  // sorted by the new name
  EXPECT_EQ(trains.depots.find(u"Allyard", 2), north);
}

TEST_F(DepotDialogs, DeleteRefusesTracksThatTrainsNeed) {
  ASSERT_TRUE(create(16000, u"Yard", u"1"));
  ASSERT_TRUE(create(16001, u"Yard", u"2"));
  const uint16_t yard = static_cast<uint16_t>(trains.depots.find(u"Yard", 1));
  add(yard, 1);  // stored on track 1, its home
  // Track 1 is the home of a stored train, so deleting it is refused, and the message names the
  // depot and track with text 19816.
  EXPECT_FALSE(deleteDepotTrackChecked(ctx, yard, 1));
  const ShownItem* m = platform.script().findMessage(393);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(u8(m->text), "Stored: \"Yard:1\"");
  // Track 2 from the list with the Delete key; the list shows both first.
  platform.script().shown.clear();
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlDepList), 2); },
                                 {A::select(kCtlDepList, 1), A::key(0x2E), A::press(100)});
  runDepotList(ctx);
  EXPECT_EQ(trains.depots.trackCount(), 1);
  EXPECT_EQ(trains.depots.track(yard, 2), nullptr);
  EXPECT_EQ(helpTopics, std::vector<int>{kHelpDepotList});
}

TEST_F(DepotDialogs, ListCreatesATrackAtTheCursor) {
  // The list's New button opens the new-track dialog, which takes the second queued answer at the
  // default cursor (16000, 16000), a depot cell with no track yet.
  platform.script().answerDialog({A::press(kCtlDepNew)});
  platform.script().answerDialog({A::setText(kCtlDepName, u"Yard"), A::setText(kCtlDepNumber, u"4"), A::press(1)});
  runDepotList(ctx);
  EXPECT_GT(trains.depots.find(u"Yard", 4), 0);
}

}  // namespace
}  // namespace velk
