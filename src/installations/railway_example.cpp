#include "installations/railway_example.h"

#include <functional>
#include <memory>
#include <string>

#include "installations/installations.h"
#include "installations/texts/texts.h"
#include "layout/forms.h"
#include "sim/time_word.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

// The plan (the loop is wider in the layout):
//
//                     Brook End
//               .---------------S|     terminus: stop S, buffer stop |
//               |
//               C                      the wye: back from Brook End
//              / \                     the trains go on down-right
//            s/   \c                   s signal, c contact of the branch
//   .--------A--H--B---------------.   A junction, H time point "Halt"
//   |                              |
//   D Shed               windmill  |   D depot
//   |                              |
//   '----c---X-h--c------M---------'   X level crossing "Mill Lane",
//            |                         c its contacts, h horn, M stop "Mill"
//
// Trains run clockwise: east on the top side, west on the bottom side.
// Line S1 runs round the loop and leaves Halt on the full two minutes;
// line S2 turns off at A, reverses at Brook End and comes back by the
// other leg of the wye. S2's railcar leaves the Shed and returns to it by
// its timetable.

namespace {

// Direction codes: 0 up, 1 down, 2 left, 3 right, 4 right-down, 5 up-left,
// 6 down-left, 7 up-right.
enum Dir : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kRightDown = 4, kUpLeft = 5, kDownLeft = 6, kUpRight = 7 };

// The first track word (standard gauge, words 0..511) that meets `test`.
uint16_t findWord(const std::function<bool(uint16_t)>& test, uint16_t from = 0, uint16_t to = 512) {
  for (uint16_t v = from; v < to; ++v) {
    if (FormIndex(v) != 0 && test(v)) return v;
  }
  return kCellEmpty;
}

bool leads(uint16_t v, int in, int out, int kind = 0) {
  const ExitInfo e = Exit(v, in);
  return e.exit == out && e.kind == kind;
}

// Plain track that leads a train entering in direction `in` out in
// direction `out` and one entering the other way back.
uint16_t plain(int in, int out, int back, int backOut) {
  return findWord([&](uint16_t v) { return leads(v, in, out) && leads(v, back, backOut) && !Exit(v, in).check; });
}

// Straight track whose installation kind is `kind` for trains entering in
// direction `in` and `otherKind` for those entering the other way.
uint16_t straightWith(int in, int kind, int other, int otherKind, uint16_t from = 0, uint16_t to = 512) {
  return findWord([&](uint16_t v) { return leads(v, in, kExitKeep, kind) && leads(v, other, kExitKeep, otherKind); },
                  from, to);
}

// Signal cells come in groups of eight words (one per direction), the
// group giving the kind and the aspect it shows.
constexpr uint16_t kContactGroup = 49, kMainGoGroup = 55, kCrossingGoGroup = 57;
constexpr uint16_t groupStart(uint16_t group) { return static_cast<uint16_t>(group * 8); }
constexpr uint16_t groupEnd(uint16_t group) { return static_cast<uint16_t>(group * 8 + 8); }
// The track kind offset of roads (kind 13, "road for buses").
constexpr uint16_t kRoadOffset = 7168;

struct Consist {
  uint32_t group;
  int length;  // the library's standard length
};

// The direction code of a single direction bit.
int codeOf(uint32_t bit) {
  for (int d = 0; d < 8; ++d)
    if (bit == directionBit(d)) return d;
  return -1;
}

constexpr int kLoopWidth = 36, kLoopHeight = 11;

RailwayExamplePlaces makePlaces() {
  RailwayExamplePlaces p{};
  p.left = kGridCentre - kLoopWidth / 2;
  p.top = kGridCentre - kLoopHeight / 2;
  p.right = p.left + kLoopWidth - 1;
  p.bottom = p.top + kLoopHeight - 1;
  auto at = [](int x, int y) { return GridPos{x, y, 0}; };
  // The wye's legs are six diagonal cells each; the terminus lies two rows
  // above its tip and runs east.
  p.junction = at(p.left + 9, p.top);
  p.wye = at(p.junction.x + 7, p.top - 7);
  p.merge = at(p.junction.x + 14, p.top);
  p.branchSignal = at(p.junction.x + 2, p.top - 2);
  p.branchCleared = at(p.merge.x - 2, p.top - 2);
  p.brookEnd = at(p.wye.x + 11, p.top - 9);
  p.bufferStop = at(p.brookEnd.x + 1, p.brookEnd.y);
  p.halt = at(p.left + 19, p.top);
  p.mill = at(p.left + 28, p.bottom);
  p.crossing = at(p.left + 14, p.bottom);
  p.approach = at(p.crossing.x + 9, p.bottom);
  p.cleared = at(p.crossing.x - 9, p.bottom);
  p.horn = at(p.crossing.x + 4, p.bottom);
  p.shed = at(p.left, p.top + 5);
  return p;
}

class ExampleBuilder {
 public:
  ExampleBuilder(TrainSystem& s, Installations& inst, VehicleLibrary* library)
      : s_(s), inst_(inst), library_(library), world_(s.world) {}

  int build();

 private:
  const RailwayExamplePlaces& p_ = railwayExamplePlaces();
  int top() const { return p_.top; }
  int bottom() const { return p_.bottom; }
  int left() const { return p_.left; }
  int right() const { return p_.right; }

  void put(int x, int y, uint16_t word) {
    world_.grid.set(x, y, 0, word);
    world_.grid.extendExtent(x, y, 0);
  }
  bool track();
  bool junction();
  bool levelCrossing();
  bool halts();
  bool depot();
  bool trains();
  void scenery();
  void texts();
  void view();

  // A switch of the given word whose facing trains take the exit leading
  // in direction `to` by default; with `line` that line's trains take the
  // exit leading in direction `lineTo` instead.
  bool makeSwitch(int x, int y, uint16_t word, int to, uint32_t line = 0, int lineTo = -1);
  // A signal element of the cell with its name, expression and the change
  // it makes to an installation's count when a train passes.
  bool element(int x, int y, const char16_t* name, std::vector<uint32_t> expression, int32_t change,
               uint32_t flags = 0);
  uint32_t installation(const char16_t* name, uint32_t capacity);

  TrainSystem& s_;
  Installations& inst_;
  VehicleLibrary* library_;
  World& world_;
  uint32_t s1_ = 0, s2_ = 0;
  uint16_t shed_ = 0;
};

bool ExampleBuilder::makeSwitch(int x, int y, uint16_t word, int to, uint32_t line, int lineTo) {
  const SwitchLegs legs = defaultSwitchLegs(word);
  const uint32_t exits[3] = {legs.exit1, legs.exit2, legs.exit3};
  auto exitTo = [&](int dir) {
    for (int k = 0; k < 3; ++k)
      if (exits[k] != 0 && codeOf(exits[k]) == dir) return k + 1;
    return 0;
  };
  const int normal = exitTo(to);
  if (normal == 0) return false;
  const int32_t number = inst_.switches.nextFreeNumber();
  if (line == 0) {
    const int type = normal == 1 ? kSwitchFixed1 : normal == 2 ? kSwitchFixed2 : kSwitchFixed3;
    return inst_.switches.create(x, y, 0, 0, legs, number, type, 0) == 0;
  }
  const int turn = exitTo(lineTo);
  if (turn == 0 || turn == normal) return false;
  const int type = normal == 1 ? kSwitchRules1 : normal == 2 ? kSwitchRules2 : kSwitchRules3;
  if (inst_.switches.create(x, y, 0, 0, legs, number, type, 0) != 0) return false;
  std::array<RuleWords, 3> rules;
  rules[static_cast<size_t>(turn - 1)] = {1, line, 0};
  return inst_.switches.setRuleLists(x, y, 0, 0, rules, {}) == 0;
}

uint32_t ExampleBuilder::installation(const char16_t* name, uint32_t capacity) {
  InstallationData d;
  d.name = name;
  d.capacity = capacity;
  d.threshold = 1;
  uint32_t number = 0;
  return inst_.signals.setInstallation(0, d, &number) == 0 ? number : 0;
}

bool ExampleBuilder::element(int x, int y, const char16_t* name, std::vector<uint32_t> expression, int32_t change,
                             uint32_t flags) {
  uint32_t number = 0;
  if (inst_.signals.createElement(x, y, 0, 0, &number) != 0) return false;
  ElementData d;
  d.name = name;
  d.flags = flags;
  d.expression = std::move(expression);
  if (change != 0) {
    d.listA = {change};
    d.listB = {change};
  }
  return inst_.signals.updateElement(x, y, 0, d) == 0;
}

// The loop round which both lines run.
bool ExampleBuilder::track() {
  const uint16_t horizontal = plain(kRight, kExitKeep, kLeft, kExitKeep);
  const uint16_t vertical = plain(kDown, kExitKeep, kUp, kExitKeep);
  const uint16_t topLeft = plain(kUp, kRight, kLeft, kDown), topRight = plain(kRight, kDown, kUp, kLeft);
  const uint16_t bottomRight = plain(kDown, kLeft, kRight, kUp), bottomLeft = plain(kLeft, kUp, kDown, kRight);
  for (uint16_t w : {horizontal, vertical, topLeft, topRight, bottomRight, bottomLeft})
    if (w == kCellEmpty) return false;
  for (int x = left() + 1; x < right(); ++x) {
    put(x, top(), horizontal);
    put(x, bottom(), horizontal);
  }
  for (int y = top() + 1; y < bottom(); ++y) {
    put(left(), y, vertical);
    put(right(), y, vertical);
  }
  put(left(), top(), topLeft);
  put(right(), top(), topRight);
  put(right(), bottom(), bottomRight);
  put(left(), bottom(), bottomLeft);
  return true;
}

// The wye to Brook End: A turns line S2 off up-right, C sends the trains
// coming back from Brook End down-right, and B lets them join the loop.
// The terminus has a stop before its buffer stop, where the trains reverse.
bool ExampleBuilder::junction() {
  const int ax = p_.junction.x, cx = p_.wye.x, cy = p_.wye.y, bx = p_.merge.x, ty = p_.brookEnd.y;
  const uint16_t a = findWord(
      [](uint16_t v) { return v >= 48 && v < 88 && leads(v, kRight, kExitKeep, 4) && leads(v, kDownLeft, kLeft, 2); });
  const uint16_t b = findWord(
      [](uint16_t v) { return v >= 48 && v < 88 && leads(v, kLeft, kExitKeep, 4) && leads(v, kRightDown, kRight, 2); });
  const uint16_t c = findWord([](uint16_t v) {
    return v >= 48 && v < 88 && leads(v, kDown, kExitKeep, 4) && leads(v, kUpRight, kUp, 2) &&
           leads(v, kUpLeft, kUp, 2);
  });
  const uint16_t upRight = plain(kUpRight, kExitKeep, kDownLeft, kExitKeep);
  const uint16_t downRight = plain(kRightDown, kExitKeep, kUpLeft, kExitKeep);
  const uint16_t vertical = plain(kDown, kExitKeep, kUp, kExitKeep);
  const uint16_t horizontal = plain(kRight, kExitKeep, kLeft, kExitKeep);
  const uint16_t curve = plain(kUp, kRight, kLeft, kDown);
  const uint16_t stop = straightWith(kRight, 6, kLeft, 7);
  const uint16_t buffer = findWord([](uint16_t v) { return leads(v, kRight, kExitNone, 14); });
  for (uint16_t w : {a, b, c, upRight, downRight, vertical, horizontal, curve, stop, buffer})
    if (w == kCellEmpty) return false;
  put(ax, top(), a);
  put(bx, top(), b);
  put(cx, cy, c);
  for (int k = 1; k <= 6; ++k) {
    put(ax + k, top() - k, upRight);
    put(cx + k, cy + k, downRight);
  }
  put(cx, cy - 1, vertical);
  put(cx, ty, curve);
  const int sx = p_.brookEnd.x;
  for (int x = cx + 1; x < sx; ++x) put(x, ty, horizontal);
  put(sx, ty, stop);
  put(sx + 1, ty, buffer);
  if (!makeSwitch(ax, top(), a, kRight, s2_, kUpRight)) return false;
  if (!makeSwitch(bx, top(), b, kLeft)) return false;
  if (!makeSwitch(cx, cy, c, kRightDown)) return false;
  // The branch takes one train at a time: its signal lets a train in when
  // "Branch" is empty and counts it, the contact on the way back takes it
  // off again.
  const uint16_t signal = straightWith(kUpRight, 10, kDownLeft, 12, groupStart(kMainGoGroup), groupEnd(kMainGoGroup));
  const uint16_t contact =
      straightWith(kRightDown, 12, kUpLeft, 12, groupStart(kContactGroup), groupEnd(kContactGroup));
  if (signal == kCellEmpty || contact == kCellEmpty) return false;
  put(p_.branchSignal.x, p_.branchSignal.y, signal);
  put(p_.branchCleared.x, p_.branchCleared.y, contact);
  const uint32_t branch = installation(u"Branch", 1);
  if (branch == 0) return false;
  const int32_t add = static_cast<int32_t>(branch), remove = -add;
  if (!element(p_.branchSignal.x, p_.branchSignal.y, u"Wye", {branch}, add) ||
      !element(p_.branchCleared.x, p_.branchCleared.y, u"Wye back", {}, remove))
    return false;
  Stop st;
  st.x = sx;
  st.y = ty;
  st.categories = 0x3FF;
  st.flags = kStopOtherGroups | kStopHasDwells;
  st.directions = static_cast<uint16_t>(directionBit(kRight));
  st.dwells = {{40, 1}, {60, 1}};
  if (inst_.stops.create(st) != 0) return false;
  BufferStop bs;
  bs.x = sx + 1;
  bs.y = ty;
  bs.time = 10;
  return inst_.bufferStops.create(bs) == 0;
}

// A road crosses the bottom side. A contact well before the crossing adds
// the approaching train to "Crossing", one behind it takes the train off
// again; the crossing's light shows red and rings while a train is near.
// It is the road's signal: trains are not stopped by it.
bool ExampleBuilder::levelCrossing() {
  const int lx = p_.crossing.x, y = bottom();
  const uint16_t light = straightWith(kLeft, 10, kRight, 12, groupStart(kCrossingGoGroup), groupEnd(kCrossingGoGroup));
  const uint16_t contact = straightWith(kLeft, 12, kRight, 12, groupStart(kContactGroup), groupEnd(kContactGroup));
  const uint16_t road = static_cast<uint16_t>(kRoadOffset + plain(kDown, kExitKeep, kUp, kExitKeep));
  if (light == kCellEmpty || contact == kCellEmpty) return false;
  put(lx, y, light);
  put(p_.approach.x, y, contact);
  put(p_.cleared.x, y, contact);
  // Trains sound their horn as they near the crossing.
  const uint16_t horn = straightWith(kLeft, 13, kRight, 13);
  if (horn == kCellEmpty) return false;
  put(p_.horn.x, y, horn);
  SoundPoint sp;
  sp.x = p_.horn.x;
  sp.y = y;
  sp.flags = kSoundPointHorn;
  sp.directions = directionBit(kLeft);
  if (inst_.soundPoints.create(sp) != 0) return false;
  for (int k = 1; k <= 3; ++k) put(lx, y - k, road);
  for (int k = 1; k <= 4; ++k) put(lx, y + k, road);
  const uint32_t crossing = installation(u"Crossing", 8);
  if (crossing == 0) return false;
  const int32_t add = static_cast<int32_t>(crossing), remove = -add;
  // A negated empty rule list: the light applies to no train with a line.
  return element(p_.approach.x, y, u"Approach", {}, add) && element(p_.cleared.x, y, u"Cleared", {}, remove) &&
         element(lx, y, u"Mill Lane", {crossing}, 0, kElemRulesNegated);
}

// Halt on the top side, between A and B, holds S1's trains for their slot;
// Mill on the bottom side is a stop for every train.
bool ExampleBuilder::halts() {
  const int hx = p_.halt.x;
  const uint16_t timePoint = straightWith(kRight, 8, kLeft, 9);
  const uint16_t stop = straightWith(kLeft, 6, kRight, 7);
  if (timePoint == kCellEmpty || stop == kCellEmpty) return false;
  put(hx, top(), timePoint);
  const int mx = p_.mill.x;
  put(mx, bottom(), stop);
  Stop st;
  st.x = mx;
  st.y = bottom();
  st.categories = 0x3FF;
  st.flags = kStopOtherGroups | kStopHasDwells;
  st.directions = static_cast<uint16_t>(directionBit(kLeft));
  st.dwells = {{20, 1}, {30, 1}};
  if (inst_.stops.create(st) != 0) return false;

  TpPlaceValues tp;
  tp.x = hx;
  tp.y = top();
  tp.name = u"Halt";
  tp.rules = {1, s1_, 0};
  tp.directions = directionBit(kRight);
  tp.schedule = emptySchedule();
  const RuleTextContext rules = inst_.ruleText();
  // Every hour of every day: "0,2,4,...,58".
  std::u16string everyTwoMinutes;
  for (int minute = 0; minute < 60; minute += 2) {
    if (minute) everyTwoMinutes += u',';
    for (char ch : std::to_string(minute)) everyTwoMinutes += static_cast<char16_t>(ch);
  }
  std::vector<std::u16string> hours(24, everyTwoMinutes);
  for (int day = 1; day <= 7; ++day)
    if (readScheduleDay(tp.schedule, day, hours, true, rules) != 0) return false;
  return inst_.timePoints.createPlace(tp) == 0;
}

// The Shed on the left side: trains pass it unless they are sent there.
bool ExampleBuilder::depot() {
  const int dx = p_.shed.x, dy = p_.shed.y;
  const uint16_t word = straightWith(kUp, 11, kDown, 11);
  if (word == kCellEmpty) return false;
  put(dx, dy, word);
  if (s_.createDepotTrack(dx, dy, 0, 1, u"Shed") != 0) return false;
  shed_ = static_cast<uint16_t>(s_.depots.find(u"Shed", 1));
  DepotTrack* t = s_.depots.track(shed_, 1);
  if (!t) return false;
  t->options = kTrackOnlyWithTarget;
  t->direction = directionBit(kUp);
  return true;
}

bool ExampleBuilder::trains() {
  struct Plan {
    uint32_t line;
    int number;
    std::vector<Consist> consist;
    int32_t maxSpeed;
    bool onLayout;
    // Departures from the Shed (hour, minute); each but the first is
    // preceded by a call `rest` minutes before.
    std::vector<std::pair<int, int>> departures;
    int rest;
  };
  // S1's trains come out of the Shed at once (the second when the first has
  // cleared the exit) and run all day; S2's railcar waits there for its
  // first departure.
  const Plan plans[] = {
      {s1_, 1, {{40510, 60}, {20010, 72}, {20001, 72}}, 80000, true, {}, 0},
      {s1_, 2, {{40310, 60}, {20001, 72}, {20020, 72}}, 80000, true, {}, 0},
      {s2_, 1, {{30300, 64}, {30300, 64}}, 60000, false, {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {20, 1}}, 25},
  };
  for (const Plan& p : plans) {
    auto t = std::make_unique<Train>();
    t->homeLine = p.line;
    t->number = p.number;
    t->homeDepot = shed_;
    t->homeTrack = 1;
    t->maxSpeed = p.maxSpeed;
    t->acceleration = 50;
    t->deceleration = 80;
    t->dwellMin = 20;
    t->dwellMax = 40;
    for (const Consist& c : p.consist) {
      VehicleEntry v;
      v.ref = c.group << 4;
      if (library_) library_->loadVehicle(v.ref);
      const int l = library_ ? library_->vehicleLength(v.ref) : 0;
      v.length = l >= 8 && l <= 256 ? l : c.length;
      t->vehicles.push_back(v);
    }
    auto at = [](int minuteOfDay) {
      const int m = (minuteOfDay + 1440) % 1440;
      return makeTime(kEveryDay, static_cast<unsigned>(m / 60), static_cast<unsigned>(m % 60));
    };
    for (size_t i = 0; i < p.departures.size(); ++i) {
      const int departure = p.departures[i].first * 60 + p.departures[i].second;
      t->departures[i] = {at(departure), 0, 0};
      if (i > 0) t->calls[i] = {at(departure - p.rest), 0, 0};
    }
    Train* raw = t.get();
    if (s_.createTrain(std::move(t)) != 0) return false;
    if (p.onLayout && s_.putOnLayout(*raw, 0, 0, false) != 0) return false;
  }
  return true;
}

// Scenery with its animations and sounds (velk.vkm): a pond and trees by
// the wye, a village by Mill with a clock tower, the windmill, the
// crossing's warning lights either side of the road.
void ExampleBuilder::scenery() {
  const uint16_t pond = 55586, lake = 55566, tree = 55556, conifer = 55558, cottage = 55588, windmill = 55590,
                 warningLight = 55592, clockTower = 55594, litHouse = 55596;
  const int lx = p_.crossing.x;
  put(lx - 1, bottom() + 2, warningLight);
  put(lx + 1, bottom() - 1, warningLight);
  // The pond inside the wye, the lake inside the loop.
  put(left() + 15, top() - 3, pond);
  put(left() + 16, top() - 3, pond + 1);
  for (int y = top() + 3; y <= top() + 6; ++y)
    for (int x = left() + 4; x <= left() + 9; ++x) put(x, y, static_cast<uint16_t>(lake + ((x + y) & 1)));
  // The village by Mill.
  put(left() + 25, bottom() - 2, cottage);
  put(left() + 28, bottom() - 2, litHouse);
  put(left() + 31, bottom() - 2, clockTower);
  put(left() + 17, bottom() - 2, litHouse + 1);
  // Brook End's houses.
  put(left() + 23, top() - 11, litHouse);
  put(left() + 26, top() - 11, cottage + 1);
  put(left() + 30, top() - 8, cottage);
  put(left() + 31, top() + 4, windmill);
  const int trees[][3] = {{2, 2, 0},   {12, 3, 1},  {13, 6, 0},  {3, 8, 1},   {19, 5, 1},  {21, 3, 0},  {33, 2, 1},
                          {34, 7, 0},  {25, 4, 0},  {28, 6, 1},  {11, 8, 1},  {5, -3, 0},  {7, -6, 1},  {3, -5, 0},
                          {33, -4, 1}, {30, -2, 0}, {34, -9, 1}, {12, -5, 0}, {20, -4, 0}, {18, -2, 1}, {13, -10, 1},
                          {9, 13, 0},  {21, 13, 1}, {30, 13, 0}, {34, 12, 1}, {4, 12, 1}};
  for (const auto& t : trees) put(left() + t[0], top() + t[1], t[2] ? conifer : tree);
}

// Names on the layout: the stations' signs in white on blue (fixed colours,
// as lit signs), the rest in dark grey that darkens at night.
void ExampleBuilder::texts() {
  LayoutNotes* notes = notesOf(world_);
  if (!notes) return;
  const uint32_t signText = 0x40FFFFFFu, signBack = 0x401A4A8Au, label = 0x00303838u;
  notes->texts.writeText(p_.halt.x - 1, p_.halt.y + 1, 0, u"Halt", signText, signBack);
  notes->texts.writeText(p_.mill.x - 1, p_.mill.y + 1, 0, u"Mill", signText, signBack);
  notes->texts.writeText(p_.brookEnd.x - 3, p_.brookEnd.y - 1, 0, u"Brook End", signText, signBack);
  notes->texts.writeText(p_.shed.x + 1, p_.shed.y - 1, 0, u"Shed", label, kTextColourDefault);
  notes->texts.writeText(p_.crossing.x + 1, p_.crossing.y + 3, 0, u"Mill Lane", label, kTextColourDefault);
}

// The views open on the whole example (at zoom 1 it fits a window of 40 x
// 30 cells, and sits in the middle of a larger one), the cursor on Halt.
void ExampleBuilder::view() {
  GeneralSettings& g = world_.general;
  g.viewCursor = p_.halt;
  g.viewOriginX = static_cast<uint32_t>(left() - 2);
  g.viewOriginY = static_cast<uint32_t>(top() - 16);
}

int ExampleBuilder::build() {
  if (s_.lines.create(u"S1", 0, &s1_) != 0 || s_.lines.create(u"S2", 0, &s2_) != 0) return 1;
  if (!track() || !depot() || !junction() || !levelCrossing() || !halts() || !trains()) return 1;
  scenery();
  texts();
  view();
  world_.grid.recomputeExtent();
  world_.file.modified = false;
  return 0;
}

}  // namespace

const RailwayExamplePlaces& railwayExamplePlaces() {
  static const RailwayExamplePlaces places = makePlaces();
  return places;
}

int buildRailwayExample(TrainSystem& s, Installations& inst, VehicleLibrary* library) {
  return ExampleBuilder(s, inst, library).build();
}

}  // namespace velk
