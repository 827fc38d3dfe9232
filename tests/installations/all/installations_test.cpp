// The installations of a layout together: the start example's passing loop
// run with its two trains, the file round trip, building and undo, block
// copies and deletes with their objects.
#include <gtest/gtest.h>

#include <set>

#include "base/utf.h"
#include "edit/area.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "installations/installations.h"
#include "installations/railway_example.h"
#include "layout/forms.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
namespace {

// Worlds made after this carry trains and installations.
struct Attach {
  Attach() { attachInstallationsToEveryWorld(); }
};

struct Railway : Attach {
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  Clock clock;

  void start() {
    world.general.flags |= kFlagFixedSeed;
    ASSERT_EQ(buildRailwayExample(trains, inst), 0);
    trains.attachClock(clock);
    clock.forceRunning(true);
  }
  void seconds(int n) {
    for (int i = 0; i < n * 100; ++i) clock.clock_tick();
  }
  std::vector<uint8_t> save() {
    clockToGeneral(clock, world.general);
    std::vector<uint8_t> out;
    EXPECT_EQ(writeLayoutMemory(world, out), 0);
    return out;
  }
};

const Train* trainNumbered(const TrainSystem& s, int number) {
  for (const auto& t : s.trains()) {
    if (t->number == number) return t.get();
  }
  return nullptr;
}

TEST(RailwayExample, TrainsTakeTurnsOnTheSingleTrackAndMeetInTheLoop) {
  Railway r;
  r.start();
  r.inst.traceEvents = true;
  ASSERT_TRUE(r.inst.checkInvariants().empty()) << r.inst.checkInvariants();
  const SignalInstallation* line = r.inst.signals.installation(r.inst.signals.installationNamed(u"Line"));
  ASSERT_NE(line, nullptr);
  // Where each train's head has been, and how often the single track held
  // more than one train.
  std::set<std::pair<int, int>> seen[2];
  int overfull = 0;
  for (int s = 0; s < 3600; ++s) {
    r.seconds(1);
    if (line->count > line->capacity) ++overfull;
    for (int k = 0; k < 2; ++k) {
      const Train* t = trainNumbered(r.trains, k + 1);
      ASSERT_NE(t, nullptr);
      if (!t->cells.empty() && t->cells[0].covers()) seen[k].insert({t->cells[0].x, t->cells[0].y});
    }
    if (s % 60 == 0) {
      ASSERT_EQ(r.trains.checkInvariants(), "") << "after " << s << " s";
      ASSERT_EQ(r.inst.checkInvariants(), "") << "after " << s << " s";
    }
  }
  EXPECT_EQ(overfull, 0);
  // Both trains went all the way round: each saw the four corners.
  const int x0 = kGridCentre - 22, y0 = kGridCentre - 6;
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(seen[k].count({x0, y0}) && seen[k].count({x0 + 43, y0 + 11})) << "train " << k + 1;
  }
  // No train stopped for good: the dispatcher has no trouble to report.
  for (const DispatcherMessage& m : r.trains.dispatcher.messages()) {
    EXPECT_NE(m.kind, 7) << "trains met head-on";
  }
  // The exit signals changed their aspects as the trains went.
  int aspectChanges = 0;
  for (const InstallationEvent& e : r.inst.events) {
    if (e.text.rfind("signal ", 0) == 0 && e.text.find("->") != std::string::npos) ++aspectChanges;
  }
  EXPECT_GT(aspectChanges, 4);
}

TEST(RailwayExample, SavesAndReadsBackByteIdentical) {
  Railway r;
  r.start();
  r.seconds(300);
  const std::vector<uint8_t> first = r.save();
  Railway back;
  LoadReport report;
  ASSERT_EQ(readLayoutMemory(back.world, first.data(), first.size(), report), 0);
  EXPECT_EQ(back.inst.switches.size(), r.inst.switches.size());
  EXPECT_EQ(back.inst.signals.size(), r.inst.signals.size());
  EXPECT_EQ(back.inst.stops.size(), 2u);
  EXPECT_EQ(back.inst.checkInvariants(), "");
  std::vector<uint8_t> second;
  ASSERT_EQ(writeLayoutMemory(back.world, second), 0);
  EXPECT_EQ(first, second);
}

// A stop symbol built on a track cell makes its stop; undo takes both the
// symbol and the stop away, redo brings both back.
TEST(InstallationEditing, BuildingAStopIsOneUndoStep) {
  Railway r;
  EditLog log(r.world, &r.trains);
  // Plain straight track, left to right.
  uint16_t track = kCellEmpty;
  for (uint16_t v = 0; v < 512 && track == kCellEmpty; ++v) {
    if (FormIndex(v) && Exit(v, 3).exit == kExitKeep && Exit(v, 3).kind == 0 && !Exit(v, 3).check &&
        Exit(v, 2).exit == kExitKeep && Exit(v, 2).kind == 0)
      track = v;
  }
  const int x = 100, y = 100;
  ASSERT_EQ(log.setCell(x, y, 0, track), 0);
  uint16_t stopWord = kCellEmpty;
  for (uint16_t v = 264; v <= 271; ++v) {
    if (isStopCell(v) && Exit(v, 3).kind == 6) {
      stopWord = v;
      break;
    }
  }
  ASSERT_NE(stopWord, kCellEmpty);
  BuildHost host;
  host.createObjects = [&](unsigned kinds, int cx, int cy, int level, uint16_t&) {
    for (const std::string& tag : r.inst.editSections()) log.recordSection(tag);
    return r.inst.createDefaults(kinds, cx, cy, level, stopWord) == 0;
  };
  host.removeObjects = [&](unsigned kinds, int cx, int cy, int level, uint16_t) {
    for (const std::string& tag : r.inst.editSections()) log.recordSection(tag);
    r.inst.removeObjects(kinds, cx, cy, level);
  };
  ASSERT_EQ(putSymbol(log, &r.trains, x, y, 0, stopWord, BuildOptions{false, false}, host), kBuilt);
  EXPECT_NE(r.inst.stops.at(x, y, 0), nullptr);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(r.inst.stops.at(x, y, 0), nullptr);
  EXPECT_EQ(log.word(x, y, 0), track);
  ASSERT_EQ(log.redo(), 0);
  EXPECT_NE(r.inst.stops.at(x, y, 0), nullptr);
  // Building plain track over it removes the stop, again undoably.
  ASSERT_EQ(putSymbol(log, &r.trains, x, y, 0, track, BuildOptions{false, false}, host), kBuilt);
  EXPECT_EQ(r.inst.stops.at(x, y, 0), nullptr);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_NE(r.inst.stops.at(x, y, 0), nullptr);
}

// An area copy of the passing loop carries its switches, signals and stops;
// pasted elsewhere they stand on the moved cells, and the paste is undone
// as one step. The whole loop, with its depots and trains, pastes into
// another layout; into its own, the depot tracks and trains exist already:
// that paste is refused, says which, and writes nothing.
TEST(InstallationEditing, AreaCopyCarriesTheObjects) {
  Railway r;
  r.start();
  const int x0 = kGridCentre - 22, y0 = kGridCentre - 6;
  const CopyBox east{x0 + 27, y0, 0, x0 + 33, y0 + 1, 0};
  const std::u16string text = copyAreaText(r.world, &r.trains, east);
  EXPECT_NE(text.find(u"WEI_A"), std::u16string::npos);
  EXPECT_NE(text.find(u"SIGELEM_A"), std::u16string::npos);
  EXPECT_NE(text.find(u"HST_A"), std::u16string::npos);
  EditLog log(r.world, &r.trains);
  const size_t switches = r.inst.switches.size(), stops = r.inst.stops.size();
  const int dy = 40;
  PasteReport rep = pasteAreaText(log, &r.trains, text, x0 + 27, y0 + dy, 0);
  ASSERT_EQ(rep.code, kPasteOk) << std::string(rep.detail.begin(), rep.detail.end());
  EXPECT_EQ(r.inst.switches.size(), switches + 1);
  EXPECT_EQ(r.inst.stops.size(), stops + 1);
  EXPECT_NE(r.inst.stops.at(x0 + 32 - 5, y0 + dy, 0), nullptr);
  EXPECT_NE(r.inst.signals.signalAt(x0 + 31, y0 + dy, 0), nullptr);
  EXPECT_EQ(r.inst.checkInvariants(), "");
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(r.inst.switches.size(), switches);
  EXPECT_EQ(r.inst.stops.size(), stops);
  EXPECT_EQ(r.inst.checkInvariants(), "");

  const CopyBox loop{x0, y0, 0, x0 + 43, y0 + 11, 0};
  const std::u16string all = copyAreaText(r.world, &r.trains, loop);
  rep = pasteAreaText(log, &r.trains, all, x0, y0 + dy, 0);
  EXPECT_EQ(rep.code, kPasteRefused);
  std::u16string refused;
  for (const PasteIssue& i : rep.issues) refused += i.block + u":" + i.detail + u" ";
  EXPECT_NE(refused.find(u"DEP:Shed:1"), std::u16string::npos) << u8(refused);
  EXPECT_NE(refused.find(u"ZUG:S1 1"), std::u16string::npos) << u8(refused);
  EXPECT_EQ(r.inst.switches.size(), switches);
  EXPECT_EQ(r.trains.trainCount(), 2);
  EXPECT_EQ(r.world.grid.get(x0, y0 + dy, 0), kCellEmpty);

  Railway other;
  EditLog otherLog(other.world, &other.trains);
  rep = pasteAreaText(otherLog, &other.trains, all, x0, y0, 0);
  ASSERT_EQ(rep.code, kPasteOk) << u8(rep.detail);
  EXPECT_TRUE(rep.objectsMade);
  EXPECT_EQ(other.inst.switches.size(), switches);
  EXPECT_EQ(other.trains.depots.count(), 2);
  EXPECT_EQ(other.trains.trainCount(), 2);
  EXPECT_EQ(other.inst.checkInvariants(), "");
  EXPECT_EQ(other.trains.checkInvariants(), "");
}

TEST(InstallationEditing, BlockDeleteRemovesTheObjectsAndUndoRestoresThem) {
  Railway r;
  ASSERT_EQ(buildRailwayExample(r.trains, r.inst), 0);
  // Depots lie in the loop; delete the east end only (switch, signal,
  // contact, stop).
  const int x0 = kGridCentre - 22, y0 = kGridCentre - 6;
  const CopyBox box{x0 + 27, y0, 0, x0 + 33, y0 + 1, 0};
  EditLog log(r.world, &r.trains);
  const size_t switches = r.inst.switches.size(), stops = r.inst.stops.size(), signals = r.inst.signals.size();
  ASSERT_EQ(deleteArea(log, &r.trains, box), 0);
  EXPECT_EQ(r.inst.switches.size(), switches - 1);
  EXPECT_EQ(r.inst.stops.size(), stops - 1);
  EXPECT_LT(r.inst.signals.size(), signals);
  EXPECT_EQ(r.inst.checkInvariants(), "");
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(r.inst.switches.size(), switches);
  EXPECT_EQ(r.inst.stops.size(), stops);
  EXPECT_EQ(r.inst.signals.size(), signals);
  EXPECT_EQ(r.inst.checkInvariants(), "");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A train under manual switching that ends manual control in the decision
// dialog loses its manual-switching flags, and the switch still sends it on.
TEST(InstallationEditing, EndingManualControlAtASwitchClearsTheTrainsFlags) {
  Railway r;
  r.start();
  const int xw = kGridCentre - 22 + 10, y0 = kGridCentre - 6;
  ASSERT_EQ(r.inst.switches.setType(xw, y0, 0, 0, kSwitchManual), 0);
  Train* east = nullptr;
  for (const auto& t : r.trains.trains()) {
    if (t->number == 1) east = t.get();
  }
  ASSERT_NE(east, nullptr);
  east->flags |= 0x0300;
  int asked = 0;
  r.inst.switches.askManual = [&](const ManualSwitchQuestion&) {
    ++asked;
    return ManualSwitchChoice{ManualSwitchChoice::EndManualControl, 0};
  };
  for (int s = 0; s < 3600 && asked == 0; ++s) r.seconds(1);
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(east->flags & 0x0300, 0u);
  r.seconds(60);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace velk
