#include "trains/start_example.h"

#include <memory>

#include "layout/forms.h"
#include "layout/grid.h"
#include "sim/time_word.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

namespace {

// The track word (kind offset 0, standard gauge) whose form leads a train
// entering in direction `in` out in direction `out` (8 = straight on).
uint16_t formWord(int in, int out, int kind = 0) {
  for (uint16_t v = 0; v < 512; ++v) {
    ExitInfo e = Exit(v, in);
    if (e.exit == out && e.kind == kind && !e.check && FormIndex(v) != 0) return v;
  }
  return kCellEmpty;
}

struct Consist {
  uint32_t group;
  int length;  // the library's standard length
};

}  // namespace

// A rectangular loop of w x h cells with its top-left corner at (x0, y0)
// and a depot track in the middle of the bottom side; `trains` trains of
// line `line` numbered from `firstNumber` are stored there and put on the
// layout at once (each waits until the one before has cleared the exit).
int buildLoop(TrainSystem& s, int x0, int y0, int w, int h, std::u16string_view depotName, uint32_t line, int trains,
              int firstNumber, VehicleLibrary* library) {
  TrackGrid& grid = s.world.grid;
  // Direction codes: 0 up, 1 down, 2 left, 3 right.
  const uint16_t horizontal = formWord(3, kExitKeep), vertical = formWord(1, kExitKeep);
  const uint16_t topLeft = formWord(0, 3), topRight = formWord(3, 1);
  const uint16_t bottomRight = formWord(1, 2), bottomLeft = formWord(2, 0);
  const uint16_t depot = formWord(3, kExitKeep, 11);
  for (uint16_t word : {horizontal, vertical, topLeft, topRight, bottomRight, bottomLeft, depot}) {
    if (word == kCellEmpty) return 1;
  }
  auto put = [&](int x, int y, uint16_t word) {
    grid.set(x, y, 0, word);
    grid.extendExtent(x, y, 0);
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
  const int depotX = x0 + w / 2, depotY = y0 + h - 1;
  put(depotX, depotY, depot);
  if (s.createDepotTrack(depotX, depotY, 0, 1, depotName) != 0) return 1;
  uint16_t depotId = static_cast<uint16_t>(s.depots.find(depotName, 1));
  // Trains only enter the yard when they are sent there.
  s.depots.track(depotId, 1)->options = kTrackOnlyWithTarget;

  const std::vector<std::vector<Consist>> consists = {
      {{40310, 60}, {20001, 72}, {20001, 72}},
      {{40510, 60}, {20010, 72}, {20020, 72}},
  };
  for (int k = 0; k < trains; ++k) {
    auto t = std::make_unique<Train>();
    t->homeLine = line;
    t->number = firstNumber + k;
    t->homeDepot = depotId;
    t->homeTrack = 1;
    t->maxSpeed = k % 2 == 0 ? 80000 : 70000;
    t->acceleration = 50;
    t->deceleration = 80;
    t->dwellMin = 20;
    t->dwellMax = 40;
    for (const Consist& c : consists[static_cast<size_t>(k % 2)]) {
      VehicleEntry v;
      v.ref = c.group << 4;
      // The library reads a group when it is first used.
      if (library) library->loadVehicle(v.ref);
      int l = library ? library->vehicleLength(v.ref) : 0;
      v.length = l >= 8 && l <= 256 ? l : c.length;
      t->vehicles.push_back(v);
    }
    // Each train rests in the yard for a quarter of an hour every four
    // hours of the day.
    for (unsigned i = 0; i < 6; ++i) {
      unsigned hour = (i * 4 + static_cast<unsigned>(k % 4)) % 24;
      unsigned minute = static_cast<unsigned>(k % 2) * 20 + 10;
      t->calls[i] = {makeTime(kEveryDay, hour, minute), 0, 0};
      t->departures[i] = {makeTime(kEveryDay, hour, minute + 15), 0, 0};
    }
    Train* raw = t.get();
    if (s.createTrain(std::move(t)) != 0) return 1;
    if (s.putOnLayout(*raw, 0, 0, false) != 0) return 1;
  }
  return 0;
}

// The views open with the cursor on the middle of the first loop and the
// loop a little inside their top-left corner; a window too narrow for the
// whole loop centres the cursor instead.
void showLoop(TrainSystem& s, int x, int y, int w, int h) {
  GeneralSettings& g = s.world.general;
  g.viewCursor = GridPos{x + w / 2, y + h / 2, 0};
  g.viewOriginX = static_cast<uint32_t>(x - 2);
  g.viewOriginY = static_cast<uint32_t>(y - 4);
}

int buildStartExample(TrainSystem& s, VehicleLibrary* library) {
  uint32_t line = 0;
  if (s.lines.create(u"S1", 0, &line) != 0) return 1;
  const int w = 40, h = 12;
  const int x0 = kGridCentre - w / 2, y0 = kGridCentre - h / 2;
  if (buildLoop(s, x0, y0, w, h, u"Yard", line, 2, 1, library) != 0) return 1;
  showLoop(s, x0, y0, w, h);
  s.world.grid.recomputeExtent();
  s.world.file.modified = false;
  return 0;
}

namespace {
ExampleBuilder& exampleBuilder() {
  static ExampleBuilder builder = nullptr;
  return builder;
}
}  // namespace

void setExampleBuilder(ExampleBuilder builder) { exampleBuilder() = builder; }

int buildExample(World& world, VehicleLibrary* library) {
  if (exampleBuilder()) return exampleBuilder()(world, library);
  TrainSystem* s = trainsOf(world);
  return s ? buildStartExample(*s, library) : 1;
}

int buildLoopField(TrainSystem& s, int loops, int trainsPerLoop, int w, int h, VehicleLibrary* library) {
  uint32_t line = 0;
  if (s.lines.create(u"F1", 0, &line) != 0) return 1;
  int perRow = 1;
  while (perRow * perRow < loops) ++perRow;
  for (int i = 0; i < loops; ++i) {
    int x0 = 1000 + (i % perRow) * (w + 2), y0 = 1000 + (i / perRow) * (h + 2);
    if (x0 + w >= kGridSize || y0 + h >= kGridSize) return 1;
    std::u16string name = u"Y" + std::u16string(1, u'A' + static_cast<char16_t>(i % 26));
    for (int n = i / 26; n > 0; n /= 26) name.push_back(static_cast<char16_t>(u'A' + n % 26));
    if (buildLoop(s, x0, y0, w, h, name, line, trainsPerLoop, 1 + i * trainsPerLoop, library) != 0) return 1;
  }
  showLoop(s, 1000, 1000, w, h);
  s.world.grid.recomputeExtent();
  s.world.file.modified = false;
  return 0;
}

}  // namespace velk
