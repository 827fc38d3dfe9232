#include "installations/railway_example.h"

#include <memory>

#include "installations/installations.h"
#include "installations/texts/texts.h"
#include "layout/forms.h"
#include "sim/time_word.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

namespace {

// The track word (standard gauge) that leads a train entering in direction
// `in` out in direction `out` (kExitKeep: straight on) with installation
// kind `kind`; with `in2`/`out2` it must also lead that way.
uint16_t formWord(int in, int out, int kind = 0, int in2 = -1, int out2 = -1) {
  for (uint16_t v = 0; v < 512; ++v) {
    if (FormIndex(v) == 0) continue;
    ExitInfo e = Exit(v, in);
    if (e.exit != out || e.kind != kind || e.check) continue;
    if (in2 >= 0) {
      ExitInfo f = Exit(v, in2);
      if (f.exit != out2 || f.kind != 0) continue;
    }
    return v;
  }
  return kCellEmpty;
}

// A word whose form meets train kind `kind` when entered in direction
// `in` (any other direction may meet something else), leading straight on.
uint16_t kindWord(int in, int kind, int other, int otherKind) {
  for (uint16_t v = 0; v < 512; ++v) {
    if (FormIndex(v) == 0) continue;
    ExitInfo e = Exit(v, in), f = Exit(v, other);
    if (e.exit == kExitKeep && e.kind == kind && f.exit == kExitKeep && f.kind == otherKind) return v;
  }
  return kCellEmpty;
}

struct Consist {
  uint32_t group;
  int length;  // the library's standard length
};

std::unique_ptr<Train> makeTrain(uint32_t line, int number, uint16_t depot, const std::vector<Consist>& consist,
                                 int32_t maxSpeed, VehicleLibrary* library) {
  auto t = std::make_unique<Train>();
  t->homeLine = line;
  t->number = number;
  t->homeDepot = depot;
  t->homeTrack = 1;
  t->maxSpeed = maxSpeed;
  t->acceleration = 50;
  t->deceleration = 80;
  t->dwellMin = 20;
  t->dwellMax = 40;
  for (const Consist& c : consist) {
    VehicleEntry v;
    v.ref = c.group << 4;
    if (library) library->loadVehicle(v.ref);
    const int l = library ? library->vehicleLength(v.ref) : 0;
    v.length = l >= 8 && l <= 256 ? l : c.length;
    t->vehicles.push_back(v);
  }
  return t;
}

}  // namespace

int buildRailwayExample(TrainSystem& s, Installations& inst, VehicleLibrary* library) {
  World& world = s.world;
  uint32_t line = 0;
  if (s.lines.create(u"S1", 0, &line) != 0) return 1;
  const int w = 44, h = 12;
  const int x0 = kGridCentre - w / 2, y0 = kGridCentre - h / 2;
  // The loop on the top side, from the west switch to the east switch.
  const int xw = x0 + 10, xe = x0 + 32;

  // Direction codes: 0 up, 1 down, 2 left, 3 right, 4 right-down,
  // 5 up-left, 6 down-left, 7 up-right.
  const uint16_t horizontal = formWord(3, kExitKeep), vertical = formWord(1, kExitKeep);
  const uint16_t topLeft = formWord(0, 3), topRight = formWord(3, 1);
  const uint16_t bottomRight = formWord(1, 2), bottomLeft = formWord(2, 0);
  // West end of the lower loop track: in from up-left, out to the right.
  const uint16_t loopWest = formWord(4, 3, 0, 2, 5);
  const uint16_t loopEast = formWord(3, 7, 0, 6, 2);
  const uint16_t depot = formWord(3, kExitKeep, 11);
  const uint16_t signalEast = kindWord(3, 21, 2, 12), signalWest = kindWord(2, 21, 3, 12);
  const uint16_t contact = kindWord(3, 12, 2, 12);
  const uint16_t stopEast = kindWord(3, 6, 2, 7), stopWest = kindWord(2, 6, 3, 7);
  const uint16_t timePoint = kindWord(3, 8, 2, 9);
  const uint16_t switchWest = 48, switchEast = 51;
  for (uint16_t word : {horizontal, vertical, topLeft, topRight, bottomRight, bottomLeft, loopWest, loopEast, depot,
                        signalEast, signalWest, contact, stopEast, stopWest, timePoint}) {
    if (word == kCellEmpty) return 1;
  }
  auto put = [&](int x, int y, uint16_t word) {
    world.grid.set(x, y, 0, word);
    world.grid.extendExtent(x, y, 0);
  };
  for (int x = x0 + 1; x < x0 + w - 1; ++x) {
    put(x, y0, horizontal);
    put(x, y0 + h - 1, horizontal);
  }
  for (int y = y0 + 1; y < y0 + h - 1; ++y) {
    put(x0, y, vertical);
    put(x0 + w - 1, y, vertical);
  }
  put(x0, y0, topLeft);
  put(x0 + w - 1, y0, topRight);
  put(x0 + w - 1, y0 + h - 1, bottomRight);
  put(x0, y0 + h - 1, bottomLeft);
  // The loop: eastbound trains keep to the line (track 1), westbound ones
  // take the track below it (track 2).
  const int yl = y0 + 1;
  put(xw, y0, switchWest);
  put(xe, y0, switchEast);
  for (int x = xw + 2; x <= xe - 2; ++x) put(x, yl, horizontal);
  put(xw + 1, yl, loopWest);
  put(xe - 1, yl, loopEast);
  put(xw + 3, y0, contact);
  put(xw + 6, y0, depot);
  put(xe - 5, y0, stopEast);
  put(xe - 1, y0, signalEast);
  put(xe - 3, yl, contact);
  put(xe - 6, yl, depot);
  put(xw + 5, yl, stopWest);
  put(xw + 2, yl, signalWest);
  const int xt = x0 + w / 2, yt = y0 + h - 1;
  put(xt, yt, timePoint);

  // Scenery inside the rectangle: a lake, trees, a village by the halt
  // with a clock tower, a windmill (their animations run in the views).
  const uint16_t lake = 55566, tree = 55556, conifer = 55558, cottage = 55588, windmill = 55590,
                 clockTower = 55594, litHouse = 55596;
  for (int y = y0 + 5; y <= y0 + 8; ++y)
    for (int x = x0 + 4; x <= x0 + 10; ++x) put(x, y, lake);
  const int trees[][3] = {{3, 4, 0},  {12, 4, 1}, {13, 6, 0}, {2, 9, 1},  {15, 8, 1}, {16, 5, 0},
                          {40, 4, 1}, {41, 8, 0}, {38, 9, 1}, {34, 3, 0}, {6, 3, 1},  {11, 9, 0}};
  for (const auto& t : trees) put(x0 + t[0], y0 + t[1], t[2] ? conifer : tree);
  put(xt - 3, yt - 2, cottage);
  put(xt - 1, yt - 2, litHouse);
  put(xt + 2, yt - 2, clockTower);
  put(xt + 4, yt - 3, cottage);
  put(x0 + 35, y0 + 6, windmill);
  // Names on the layout: the halt's sign in white on blue (fixed colours,
  // as a lit sign), the loop's name in dark grey that darkens at night.
  if (LayoutNotes* notes = notesOf(world)) {
    notes->texts.writeText(xt - 1, yt - 1, 0, u"Halt", 0x40FFFFFFu, 0x401A4A8Au);
    notes->texts.writeText(xw + 8, yl + 1, 0, u"Passing loop", 0x00303838u, kTextColourDefault);
  }

  // Switches: each sends the trains that face it into their loop track.
  const int32_t west = inst.switches.nextFreeNumber();
  if (inst.switches.create(xw, y0, 0, 0, defaultSwitchLegs(switchWest), west, kSwitchFixed1, 0) != 0) return 1;
  const int32_t east = inst.switches.nextFreeNumber();
  if (inst.switches.create(xe, y0, 0, 0, defaultSwitchLegs(switchEast), east, kSwitchFixed2, 0) != 0) return 1;

  // The single track: one train at a time.
  InstallationData single;
  single.name = u"Line";
  single.capacity = 1;
  single.threshold = 1;
  uint32_t lineBlock = 0;
  if (inst.signals.setInstallation(0, single, &lineBlock) != 0) return 1;
  auto element = [&](int x, int y, const char16_t* name, std::vector<uint32_t> expression, int32_t change) {
    uint32_t number = 0;
    if (inst.signals.createElement(x, y, 0, 0, &number) != 0) return false;
    ElementData d;
    d.name = name;
    d.expression = std::move(expression);
    d.listA = {change};
    d.listB = {change};
    return inst.signals.updateElement(x, y, 0, d) == 0;
  };
  const int32_t add = static_cast<int32_t>(lineBlock), remove = -static_cast<int32_t>(lineBlock);
  if (!element(xe - 1, y0, u"E1", {lineBlock}, add) || !element(xw + 2, yl, u"W1", {lineBlock}, add) ||
      !element(xw + 3, y0, u"E0", {}, remove) || !element(xe - 3, yl, u"W0", {}, remove))
    return 1;

  // A stop on each loop track, for the trains of its direction.
  for (int k = 0; k < 2; ++k) {
    Stop st;
    st.x = k == 0 ? xe - 5 : xw + 5;
    st.y = k == 0 ? y0 : yl;
    st.categories = 0x3FF;
    st.flags = kStopOtherGroups | kStopHasDwells;
    st.directions = k == 0 ? directionBit(3) : directionBit(2);
    st.dwells = {{30, 1}, {45, 1}};
    if (inst.stops.create(st) != 0) return 1;
  }

  // "Halt" on the far side of the line lets the trains of S1 go on every
  // ten minutes: a clock-face timetable in both directions.
  {
    TpPlaceValues tp;
    tp.x = xt;
    tp.y = yt;
    tp.name = u"Halt";
    tp.rules = {1, line, 0};
    tp.flags = kTpNoMissedEvent;
    tp.directions = directionBit(2) | directionBit(3);
    const RuleTextContext rules = inst.ruleText();
    tp.schedule = emptySchedule();
    std::vector<std::u16string> hours(24, u"0,10,20,30,40,50");
    for (int day = 1; day <= 7; ++day) {
      if (readScheduleDay(tp.schedule, day, hours, true, rules) != 0) return 1;
    }
    if (inst.timePoints.createPlace(tp) != 0) return 1;
  }

  // The trains wait in sidings in the loop: "Shed" for the eastbound train,
  // "Yard" for the westbound one. Trains pass them unless sent there.
  const struct {
    int x, y;
    const char16_t* name;
    uint32_t direction;
  } yards[2] = {{xw + 6, y0, u"Shed", 8}, {xe - 6, yl, u"Yard", 4}};
  uint16_t depotIds[2] = {};
  for (int k = 0; k < 2; ++k) {
    if (s.createDepotTrack(yards[k].x, yards[k].y, 0, 1, yards[k].name) != 0) return 1;
    depotIds[k] = static_cast<uint16_t>(s.depots.find(yards[k].name, 1));
    DepotTrack* t = s.depots.track(depotIds[k], 1);
    if (!t) return 1;
    t->options = kTrackOnlyWithTarget;
    t->direction = yards[k].direction;
  }
  const std::vector<std::vector<Consist>> consists = {
      {{40310, 60}, {20001, 72}, {20001, 72}},
      {{40510, 60}, {20010, 72}, {20020, 72}},
  };
  for (int k = 0; k < 2; ++k) {
    auto t = makeTrain(line, k + 1, depotIds[k], consists[static_cast<size_t>(k)], k == 0 ? 80000 : 70000, library);
    Train* raw = t.get();
    if (s.createTrain(std::move(t)) != 0) return 1;
    if (s.putOnLayout(*raw, 0, 0, false) != 0) return 1;
  }

  // The views open on the west end of the passing loop, the cursor on its
  // lower track (inside even a narrow window).
  GeneralSettings& g = world.general;
  g.viewCursor = GridPos{xw + 6, yl, 0};
  g.viewOriginX = static_cast<uint32_t>(xw - 4);
  g.viewOriginY = static_cast<uint32_t>(y0 - 4);
  world.grid.recomputeExtent();
  world.file.modified = false;
  return 0;
}

}  // namespace velk
