// The installations of a layout together: the start example's file round
// trip, building and undo, block copies and deletes with their objects.
#include "installations/installations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/format.h"
#include "base/utf.h"
#include "edit/area.h"
#include "edit/area_building.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "installations/railway_example.h"
#include "interchange/vxa_import.h"
#include "layout/forms.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
int cliSimulate(const std::vector<std::string>& args);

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

// A track word leading straight on to the right that meets installation
// kind `kind` going right and `other` going left.
uint16_t straightKind(int kind, int other) {
  for (uint16_t v = 0; v < 512; ++v) {
    if (FormIndex(v) == 0) continue;
    ExitInfo e = Exit(v, 3), f = Exit(v, 2);
    if (e.exit == kExitKeep && e.kind == kind && !e.check && f.exit == kExitKeep && f.kind == other) return v;
  }
  return kCellEmpty;
}

// A depot, a straight track with a main signal whose installation "Clock"
// a timer empties at every ten minutes for a minute, and the train's home
// depot at its end: the signal lets the waiting train go at 07:10. The
// layout's clock stands at Monday 07:01.
std::vector<uint8_t> timedSignalLayout(int signalX) {
  Railway r;
  const int x0 = kGridCentre - 20, y = kGridCentre;
  auto put = [&](int x, uint16_t w) {
    r.world.grid.set(x, y, 0, w);
    r.world.grid.extendExtent(x, y, 0);
  };
  for (int x = x0 + 1; x < x0 + 40; ++x) put(x, straightKind(0, 0));
  uint16_t depotWord = kCellEmpty;
  for (uint16_t v = 0; v < 512 && depotWord == kCellEmpty; ++v) {
    const ExitInfo e = Exit(v, 3);
    if (FormIndex(v) && e.kind == 11 && e.exit == kExitKeep && !e.check) depotWord = v;
  }
  put(x0, depotWord);
  put(x0 + 40, depotWord);
  put(signalX, straightKind(21, 12));
  EXPECT_EQ(r.trains.createDepotTrack(x0, y, 0, 1, u"Yard"), 0);
  EXPECT_EQ(r.trains.createDepotTrack(x0 + 40, y, 0, 1, u"Home"), 0);
  for (const char16_t* name : {u"Yard", u"Home"})
    r.trains.depots.track(static_cast<uint16_t>(r.trains.depots.find(name, 1)), 1)->direction = 8;
  const uint16_t yard = static_cast<uint16_t>(r.trains.depots.find(u"Yard", 1));
  const uint16_t depot = static_cast<uint16_t>(r.trains.depots.find(u"Home", 1));
  uint32_t line = 0;
  EXPECT_EQ(r.trains.lines.create(u"T", 0, &line), 0);
  InstallationData clockInst;
  clockInst.name = u"Clock";
  clockInst.flags = kInstallationTimer;
  clockInst.timerFlags = 0;  // removes one at each scheduled time
  clockInst.duration = 60;
  clockInst.schedule = {0x7F, 0, 0x80 | 23, 0, 10, 20, 30, 40, 50, 0xFE, 0xFF, 0x00};
  clockInst.count = 1;
  uint32_t number = 0;
  EXPECT_EQ(r.inst.signals.setInstallation(0, clockInst, &number), 0);
  EXPECT_EQ(r.inst.signals.createElement(signalX, y, 0, 0), 0);
  ElementData d;
  d.name = u"D1";
  d.expression = {number};
  EXPECT_EQ(r.inst.signals.updateElement(signalX, y, 0, d), 0);
  auto t = std::make_unique<Train>();
  t->homeLine = line;
  t->number = 1;
  t->homeDepot = depot;
  t->homeTrack = 1;
  t->maxSpeed = 60000;
  t->vehicles.push_back(VehicleEntry{static_cast<uint32_t>(40310 << 4), 0, 0, 64});
  Train* raw = t.get();
  EXPECT_EQ(r.trains.createTrain(std::move(t)), 0);
  EXPECT_EQ(r.trains.putOnLayout(*raw, yard, 1, false), 0);
  r.world.general.weekday = 1;
  r.world.general.hour = 7;
  r.world.general.minute = 1;
  r.world.general.second = 0;
  std::vector<uint8_t> out;
  EXPECT_EQ(writeLayoutMemory(r.world, out), 0);
  return out;
}

// The command line reads the layout before it attaches its clock; the
// timer counts from the layout's time all the same.
TEST(TimedSignal, OpensOnTimeFromTheCommandLine) {
  Attach attach;
  const int signalX = kGridCentre - 5;
  const std::vector<uint8_t> bytes = timedSignalLayout(signalX);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velk-timed-signal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "timed.nt3").string(), events = (dir / "ev.csv").string(),
                    trace = (dir / "tr.csv").string();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliSimulate({file, "--seconds", "700", "--events", events, "--trace", trace}), 0);
  testing::internal::GetCapturedStdout();
  auto lines = [](const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  // The signal's first change comes at 07:10:00, 540 seconds in.
  long long opened = -1;
  for (const std::string& l : lines(events)) {
    if (l.find("\"signal D1 ") != std::string::npos) {
      opened = std::stoll(l);
      break;
    }
  }
  EXPECT_GE(opened, 53900);
  EXPECT_LT(opened, 54100);
  // The train waits before the signal until then and passes it within the
  // minute the signal shows go.
  long long passed = -1;
  for (const std::string& l : lines(trace)) {
    std::stringstream row(l);
    std::string tick, train, x;
    std::getline(row, tick, ',');
    std::getline(row, train, ',');
    std::getline(row, x, ',');
    if (tick == "tick") continue;
    if (std::stoi(x) >= signalX) {
      passed = std::stoll(tick);
      break;
    }
  }
  EXPECT_GE(passed, 53900);
  EXPECT_LT(passed, 60000);
  // It runs into its home depot without any message on the way.
  for (const std::string& l : lines(events)) {
    if (l.rfind("tick,", 0) != 0) {
      EXPECT_NE(l.find(",state,"), std::string::npos) << l;
    }
  }
  fs::remove_all(dir);
}

// A late departure (26) from any place of a time point replaces the missed
// departure (13) of that second, which the point posted at its first place.
TEST(TimePointMessages, ALateDepartureReplacesTheMissedOneAtAnyPlace) {
  Railway r;
  const int x0 = kGridCentre, y = kGridCentre;
  const uint16_t cell = straightKind(8, 9);
  ASSERT_NE(cell, kCellEmpty);
  for (int k = 0; k < 2; ++k) {
    r.world.grid.set(x0 + 4 * k, y, 0, cell);
    TpPlaceValues v;
    v.x = x0 + 4 * k;
    v.y = y;
    v.name = u"Two";
    v.directions = 0xFF;
    v.capacity = 5;
    v.rules = {1, 0, 0};
    v.schedule = {0x7F, 0, 0x80 | 23, 0, 20, 40, 0xFE, 0xFF, 0x00};
    ASSERT_EQ(r.inst.timePoints.createPlace(v), 0);
  }
  Dispatcher& d = r.trains.dispatcher;
  d.settings.fill(1);
  struct Case {
    const char* what;
    int lateX;
    int32_t lateKey;
    bool missedStays;
  } cases[] = {
      {"late at the first place", x0, 7 * 3600, false},
      {"late at the second place", x0 + 4, 7 * 3600, false},
      {"another second", x0 + 4, 7 * 3600 + 1200, true},
      {"no time point there", x0 + 2, 7 * 3600, true},
  };
  for (const Case& c : cases) {
    d.clear();
    ASSERT_EQ(d.post(13, x0, y, 7 * 3600, 0, 0, 0, 0), 0) << c.what;
    ASSERT_EQ(d.post(26, c.lateX, y, c.lateKey, 1, 0, 0, 0), 0) << c.what;
    const bool stays =
        std::any_of(d.messages().begin(), d.messages().end(), [](const DispatcherMessage& m) { return m.kind == 13; });
    EXPECT_EQ(stays, c.missedStays) << c.what;
  }
}

// The list export writes a signal installation's timer schedule in the
// form of the time points' schedules: one line per hour entry.
TEST(TimedSignal, TheListExportWritesTheScheduleByHours) {
  Railway r;
  InstallationData clockInst;
  clockInst.name = u"Clock";
  clockInst.flags = kInstallationTimer;
  clockInst.duration = 60;
  clockInst.schedule = {0x7F, 0, 0x80 | 23, 0, 10, 20, 30, 40, 50, 0xFE, 0xFF, 0x00};
  ASSERT_EQ(r.inst.signals.setInstallation(0, clockInst), 0);
  const std::string table = u8(r.inst.listTables(0x80, r.texts));
  EXPECT_NE(table.find("\r\n 0-23: 00,10,20,30,40,50\r\n"), std::string::npos) << table;
}

// The message texts name the installation they are about, and their keys
// and numbers are what the list shows.
TEST(DispatcherTexts, MessagesNameTheirInstallation) {
  Railway r;
  r.start();
  const TimePoint& halt = r.inst.timePoints.points().front();
  const TpPlace& hp = halt.places.front();
  const SwitchElement& sw = *r.inst.switches.elements().front();
  const uint32_t line = r.inst.signals.installationNamed(u"Crossing");
  ASSERT_NE(line, 0u);
  // A train changer on a free cell below the line.
  const int cx = kGridCentre, cy = kGridCentre + 20;
  r.world.grid.set(cx, cy, 0, 200);
  ASSERT_EQ(r.inst.changers.create(cx, cy, 0, 0, 0xFF, u"Swap"), 0);
  test::MapTexts texts{{4501, u"Full"},   {4502, u"Empty"},          {4508, u"Manual switch: "}, {4513, u"Missed at "},
                       {4526, u"Late: "}, {4527, u"Queue full at "}, {4528, u"No number: "},     {4529, u"Taken: "}};
  struct Case {
    int kind, x, y, level;
    int32_t key;
    std::u16string text;
  } cases[] = {
      {1, hp.x + 3, hp.y, 0, static_cast<int32_t>(line), u"Full: Crossing"},
      {2, hp.x + 3, hp.y, 0, static_cast<int32_t>(line), u"Empty: Crossing"},
      {2, hp.x + 3, hp.y, 0, 999, u"Empty: ???"},
      {8, sw.x, sw.y, sw.level, 0, u"Manual switch: " + format(u"%u", static_cast<unsigned>(sw.number))},
      {8, sw.x + 1, sw.y, sw.level, 0, u"Manual switch: ???"},
      {13, hp.x, hp.y, hp.level, 36000, u"Missed at Halt"},
      {27, hp.x, hp.y, hp.level, -1, u"Queue full at Halt"},
      {27, hp.x + 1, hp.y, hp.level, -1, u"Queue full at ???"},
      {28, cx, cy, 0, 0, u"No number: Swap"},
      {29, cx, cy, 0, 0, u"Taken: Swap"},
      {29, hp.x, hp.y, hp.level, 0, u"Taken: Halt"},
  };
  for (const Case& c : cases) {
    DispatcherMessage m;
    m.kind = c.kind;
    m.x = c.x;
    m.y = c.y;
    m.level = c.level;
    m.key = c.key;
    EXPECT_EQ(u8(r.trains.dispatcher.text(m, texts)), u8(c.text)) << c.kind;
  }
  DispatcherMessage late;
  late.kind = 26;
  late.x = hp.x;
  late.y = hp.y;
  late.hour = 10;
  late.minute = 2;
  late.key = 36000;
  EXPECT_EQ(u8(r.trains.dispatcher.text(late, texts)), " 0:02:00 Late: Halt (10:00)");
}

// Block delete takes the dispatcher messages of the block away; an area
// transfer moves them with the block (and a refused one leaves them).
TEST(DispatcherArea, BlockDeleteAndTransferCarryTheMessages) {
  Railway r;
  EditLog log(r.world, &r.trains);
  Dispatcher& d = r.trains.dispatcher;
  d.settings.fill(1);
  const int x = kGridCentre, y = kGridCentre;
  r.world.grid.set(x, y, 0, 0xD900);
  const CopyBox box{x, y, 0, x + 3, y + 3, 0};
  auto where = [&] {
    std::vector<std::array<int, 3>> out;
    for (const DispatcherMessage& m : d.messages()) out.push_back({m.x, m.y, m.level});
    return out;
  };
  auto post = [&] {
    d.clear();
    ASSERT_EQ(d.post(3, x + 1, y + 1, 0, 1, 0, 0, 0), 0);
    ASSERT_EQ(d.post(3, x + 10, y, 0, 1, 0, 0, 0), 0);
  };
  post();
  EXPECT_EQ(transferArea(log, &r.trains, box, 20, 0, 0).code, 0);
  EXPECT_EQ(where(), (std::vector<std::array<int, 3>>{{x + 21, y + 1, 0}, {x + 10, y, 0}}));
  // Refused (the target is occupied): nothing moves.
  r.world.grid.set(x + 2, y + 2, 0, 0xD900);
  post();
  r.world.grid.set(x + 4, y + 5, 0, 0xD900);
  EXPECT_EQ(transferArea(log, &r.trains, box, 2, 2, 0).code, 4);
  EXPECT_EQ(where(), (std::vector<std::array<int, 3>>{{x + 1, y + 1, 0}, {x + 10, y, 0}}));
  ASSERT_EQ(deleteArea(log, &r.trains, box), 0);
  EXPECT_EQ(where(), (std::vector<std::array<int, 3>>{{x + 10, y, 0}}));
}

// The drawing import places installation symbols with their objects made
// as building makes them, in its one undo step.
TEST(DrawingImport, InstallationSymbolsGetTheirObjects) {
  Railway r;
  EditLog log(r.world, &r.trains);
  struct Host : VxaHost {
    std::vector<int> texts;
    void error(const VxaMessage& m) override { texts.push_back(m.text); }
    VxaAnswer warning(const VxaMessage& m) override {
      texts.push_back(m.text);
      return VxaAnswer::Continue;
    }
  } host;
  const uint16_t signal = straightKind(21, 12), stop = straightKind(6, 7);
  const std::string vxa = "VXAFILEVERSION 3840\nORIGIN 16384,16384,0\nSYMBOL D48\nSETPOSREL 1,0,0\nSYMBOL D" +
                          std::to_string(signal) + "\nSETPOSREL 1,0,0\nSYMBOL D" + std::to_string(stop) + "\nEND\n";
  const VxaReport rep = importVxaBytes(log, vxa, "", host);
  EXPECT_FALSE(rep.failed);
  EXPECT_TRUE(host.texts.empty());
  EXPECT_EQ(r.world.grid.get(16384, 16384, 0), 48);
  EXPECT_NE(r.inst.switches.find(16384, 16384, 0, -1), nullptr);
  EXPECT_NE(r.inst.signals.elementAt(16385, 16384, 0), nullptr);
  EXPECT_NE(r.inst.stops.at(16386, 16384, 0), nullptr);
  EXPECT_EQ(r.inst.checkInvariants(), "");
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(r.world.grid.get(16384, 16384, 0), kCellEmpty);
  EXPECT_EQ(r.inst.switches.find(16384, 16384, 0, -1), nullptr);
  EXPECT_EQ(r.inst.signals.elementAt(16385, 16384, 0), nullptr);
  EXPECT_EQ(r.inst.stops.at(16386, 16384, 0), nullptr);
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
  // From the junction where the trains come back to the loop down to the
  // stop Mill: a switch, the crossing's first contact and a stop.
  const RailwayExamplePlaces& at = railwayExamplePlaces();
  const CopyBox east{at.merge.x, at.top, 0, at.mill.x, at.bottom, 0};
  const std::u16string text = copyAreaText(r.world, &r.trains, east);
  EXPECT_NE(text.find(u"WEI_A"), std::u16string::npos);
  EXPECT_NE(text.find(u"SIGELEM_A"), std::u16string::npos);
  EXPECT_NE(text.find(u"HST_A"), std::u16string::npos);
  EditLog log(r.world, &r.trains);
  const size_t switches = r.inst.switches.size(), stops = r.inst.stops.size();
  const int dy = 40;
  PasteReport rep = pasteAreaText(log, &r.trains, text, at.merge.x, at.top + dy, 0);
  ASSERT_EQ(rep.code, kPasteOk) << std::string(rep.detail.begin(), rep.detail.end());
  EXPECT_EQ(r.inst.switches.size(), switches + 1);
  EXPECT_EQ(r.inst.stops.size(), stops + 1);
  EXPECT_NE(r.inst.stops.at(at.mill.x, at.mill.y + dy, 0), nullptr);
  EXPECT_NE(r.inst.signals.contactAt(at.approach.x, at.approach.y + dy, 0), nullptr);
  EXPECT_EQ(r.inst.checkInvariants(), "");
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(r.inst.switches.size(), switches);
  EXPECT_EQ(r.inst.stops.size(), stops);
  EXPECT_EQ(r.inst.checkInvariants(), "");

  const CopyBox whole{at.left, at.brookEnd.y - 3, 0, at.right, at.bottom + 5, 0};
  const std::u16string all = copyAreaText(r.world, &r.trains, whole);
  rep = pasteAreaText(log, &r.trains, all, at.left, at.brookEnd.y - 3 + dy, 0);
  EXPECT_EQ(rep.code, kPasteRefused);
  std::u16string refused;
  for (const PasteIssue& i : rep.issues) refused += i.block + u":" + i.detail + u" ";
  EXPECT_NE(refused.find(u"DEP:Shed:1"), std::u16string::npos) << u8(refused);
  EXPECT_NE(refused.find(u"ZUG:S1 1"), std::u16string::npos) << u8(refused);
  EXPECT_EQ(r.inst.switches.size(), switches);
  EXPECT_EQ(r.trains.trainCount(), 3);
  EXPECT_EQ(r.world.grid.get(at.left, at.top + dy, 0), kCellEmpty);

  Railway other;
  EditLog otherLog(other.world, &other.trains);
  rep = pasteAreaText(otherLog, &other.trains, all, at.left, at.brookEnd.y - 3, 0);
  ASSERT_EQ(rep.code, kPasteOk) << u8(rep.detail);
  EXPECT_TRUE(otherLog.canUndo());
  EXPECT_EQ(other.inst.switches.size(), switches);
  EXPECT_EQ(other.trains.depots.count(), 1);
  EXPECT_EQ(other.trains.trainCount(), 3);
  EXPECT_EQ(other.inst.checkInvariants(), "");
  EXPECT_EQ(other.trains.checkInvariants(), "");
}

TEST(InstallationEditing, BlockDeleteRemovesTheObjectsAndUndoRestoresThem) {
  Railway r;
  ASSERT_EQ(buildRailwayExample(r.trains, r.inst), 0);
  // The depot lies on the other side; delete the east part only (a switch,
  // a contact, a stop).
  const RailwayExamplePlaces& at = railwayExamplePlaces();
  const CopyBox box{at.merge.x, at.top, 0, at.mill.x, at.bottom, 0};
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

// The jobs of the installations run over their kinds in fixed orders:
// undo records the sections in its order, the dump names the kinds in its
// order, and the list export writes the tables in its order, each only
// when its bits are asked for.
TEST(InstallationKinds, JobsRunInTheirOrders) {
  Railway r;
  r.start();
  EXPECT_EQ(r.inst.editSections(),
            (std::vector<std::string>{"WEIN", "RNGP", "TKTP", "DWXP", "SIGS", "HSTP", "LFST", "PRLB", "SNDP"}));
  const std::string dump = r.inst.dumpJson();
  size_t at = 0;
  for (const char* name : {"switches", "signals", "stops", "speed_limits", "buffer_stops", "time_points",
                           "train_changers", "sound_points", "reversing_points"}) {
    const size_t found = dump.find("\"" + std::string(name) + "\":[", at);
    ASSERT_NE(found, std::string::npos) << name << " in " << dump;
    at = found;
  }
  EXPECT_EQ(dump.front(), '{');
  EXPECT_EQ(dump.back(), '}');

  const RuleTextContext rules = r.inst.ruleText();
  const KindListContext ctx{r.texts, rules, [](int, int, int) { return std::u16string(); }, 0x1FF0 & ~kListTexts};
  const std::u16string expected = r.inst.timePoints.listTable(ctx) + r.inst.changers.listTable(ctx) +
                                  r.inst.switches.listTable(ctx) + r.inst.points.listTable(ctx) +
                                  r.inst.signals.listTable(ctx) + r.inst.stops.listTable(ctx) +
                                  r.inst.speedLimits.listTable(ctx);
  ASSERT_FALSE(r.inst.switches.listTable(ctx).empty());
  EXPECT_EQ(r.inst.listTables(0x1FF0 & ~kListTexts, r.texts), expected);
  // Only the tables asked for: the switches' alone.
  EXPECT_EQ(r.inst.listTables(0x20, r.texts), r.inst.switches.listTable(ctx));
  EXPECT_TRUE(r.inst.listTables(0x8000, r.texts).empty());
}

// Every installation block of an area copy has the kind that writes and
// reads it; a damaged block reads as damaged (100) whatever its kind, and
// a block no kind knows is not taken (-1).
TEST(InstallationKinds, EveryCopyBlockHasItsKind) {
  Railway r;
  r.start();
  const int box[6] = {0, 0, -4, 32767, 32767, 0};
  for (std::u16string_view tag : kAreaBlockOrder) {
    const std::u16string t(tag);
    const bool installation =
        t != u"LIN" && t != u"DEP" && t != u"INFO" && t != u"LOG" && t != u"STRING" && t != u"ZUG";
    std::vector<std::u16string> out;
    std::u16string why;
    EXPECT_EQ(r.inst.writeAreaBlock(tag, box, out, why), installation ? 0 : -1) << u8(t);
    if (!installation) continue;
    // Time points write a block for each place; the others one block.
    ASSERT_TRUE(!out.empty() || t == u"TP") << u8(t);
    if (!out.empty()) {
      EXPECT_EQ(out.front(), t + u"_A");
      EXPECT_EQ(out.back(), t + u"_E");
    }
    const std::vector<std::u16string> damaged{t + u"_A", u"zz", t + u"_E"};
    PasteLines in{damaged};
    EXPECT_EQ(r.inst.readAreaBlock(tag, in, 0, 0, 0), 100) << u8(t);
  }
  const std::vector<std::u16string> unknown{u"XYZ_A", u"XYZ_E"};
  PasteLines in{unknown};
  EXPECT_EQ(r.inst.readAreaBlock(u"XYZ", in, 0, 0, 0), -1);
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
  const GridPos junction = railwayExamplePlaces().junction;
  ASSERT_EQ(r.inst.switches.setType(junction.x, junction.y, 0, 0, kSwitchManual), 0);
  Train* east = nullptr;
  for (const auto& t : r.trains.trains()) {
    if (t->number == 1 && t->homeLine == static_cast<uint32_t>(r.trains.lines.find(u"S1"))) east = t.get();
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
