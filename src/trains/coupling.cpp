// Coupling a running train onto a parked one, the actions of reversing
// points (reverse, park for coupling, split) and the user's split command.
// Both coupling and splitting make the new records first: a refusal or a
// failed allocation leaves the trains as they were.
#include <algorithm>
#include <new>

#include "layout/forms.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// No coupler at the vehicle's front end (flag 0x2 facing forward, 0x4
// reversed), and at its rear end (the same inverted).
bool noFrontCoupler(const VehicleEntry& v) {
  bool reversed = v.flags & 0x8000;
  return ((v.flags & 0x2) && !reversed) || ((v.flags & 0x4) && reversed);
}

bool noRearCoupler(const VehicleEntry& v) {
  bool reversed = v.flags & 0x8000;
  return ((v.flags & 0x4) && !reversed) || ((v.flags & 0x2) && reversed);
}

// The cell one step beyond `a` seen from `b` (b, a, result in a row).
CellEntry beyond(const CellEntry& b, const CellEntry& a) {
  CellEntry e;
  e.x = a.x + std::clamp(a.x - b.x, -1, 1);
  e.y = a.y + std::clamp(a.y - b.y, -1, 1);
  e.level = a.level;
  return e;
}

// A position entry that covers nothing, keeping only the passed-signal mark.
CellEntry placeOnly(const CellEntry& from) {
  CellEntry e;
  e.x = from.x;
  e.y = from.y;
  e.level = from.level;
  e.flags = static_cast<uint8_t>(from.flags & 0x80);
  return e;
}

// State flags a new record starts without: only the depot target, its
// marker and the timetable departure mark carry over.
constexpr uint32_t kKeptFlags = kTrainTarget | kTrainMarker | kTrainLeftByTimetable;

void resetMotion(Train& t) {
  t.prev = t.next = nullptr;
  t.in = Collection::None;
  t.bucket = 0;
  t.coded = false;
  t.trainCode = 0xBF00;
  t.reservation.clear();
  t.reservedCells = 0;
  t.speed = t.targetSpeed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  t.countdownStep = 10;
  t.substep = 0;
  t.waitCount = 0;
  t.overrunCount = 0;
  t.delay = 0;
  t.limitSignal = t.limitSignal2 = 0;
  t.dz = 0;
}

}  // namespace

bool TrainSystem::coversAll(const Train& t) const {
  if (t.flags & (kTrainStored | kTrainAtExit)) return false;
  for (int i = 0; i < t.cellCount(); ++i) {
    if (!t.cells[static_cast<size_t>(i)].covers()) return false;
  }
  return true;
}

Train* TrainSystem::adopt(std::unique_ptr<Train> tp) {
  Train* raw = tp.get();
  // A coupled or split train is a new one, even where it was copied from
  // an old one.
  raw->serial = ++lastSerial_;
  trains_.push_back(std::move(tp));
  sortTrains();
  return raw;
}

void TrainSystem::startAfter(Train& t, int32_t wait) {
  t.speed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  if (wait > 0) {
    leave(t);
    t.flags |= kTrainBufferWait;
    t.delay = wait;
    enter(t, Collection::BufferQueue);
  } else {
    t.flags &= ~kTrainBufferWait;
    toRunning(t);
  }
}

// A number within the line: 0 the highest free one; with 0x40000000 the
// next free at or above the low bits, with 0x20000000 the last free at or
// below them; else that number when it is free. 0 when none is.
int32_t TrainSystem::numberByRule(uint32_t line, int32_t word) const {
  if (word == 0) return lastFreeNumber(line, kMaxTrainNumber);
  int32_t low = word & 0x1FFFFFFF;
  if (word & 0x40000000) return low >= 1 && low <= kMaxTrainNumber ? nextFreeNumber(line, low) : 0;
  if (word & 0x20000000) return low >= 1 ? lastFreeNumber(line, low) : 0;
  return word >= 1 && word <= kMaxTrainNumber && !find(line, word) ? word : 0;
}

int TrainSystem::couple(Train& parked, Train& arriving, bool atHead, Train** combined) {
  if (combined) *combined = nullptr;
  Train& p = parked;
  Train& a = arriving;
  const uint32_t off = kTrainStored | kTrainAtExit;
  if (&p == &a || (p.flags & off) || (a.flags & off)) return 1;
  if (!(p.flags & kTrainParked)) return 5;
  if (p.vehicleClass != a.vehicleClass) return 10;
  if (!coversAll(p)) return 6;
  if (!coversAll(a)) return 7;
  if (noFrontCoupler(a.vehicles.front())) return 8;
  if (atHead ? noFrontCoupler(p.vehicles.front()) : noRearCoupler(p.vehicles.back())) return 9;
  if (p.vehicleCount() + a.vehicleCount() > kMaxTrainVehicles || p.length + a.length > kMaxTrainLength) return 4;
  // The covered cells of both, head first.
  int lastP = p.cellCount(), lastA = a.cellCount();
  while (lastP > 0 && !p.cells[static_cast<size_t>(lastP)].covers()) --lastP;
  while (lastA > 0 && !a.cells[static_cast<size_t>(lastA)].covers()) --lastA;
  // The arriving train's next cell must be the parked train's end, met face
  // to face at its head or running its way at its rear.
  const CellEntry& ah = a.cells[0];
  const CellEntry& target = p.cells[static_cast<size_t>(atHead ? 0 : lastP)];
  bool facing = atHead ? (p.dx == -a.dx && p.dy == -a.dy) : (p.dx == a.dx && p.dy == a.dy);
  if (!facing || a.dz != 0 || ah.level != target.level || ah.x + a.dx != target.x || ah.y + a.dy != target.y) return 11;

  std::unique_ptr<Train> c;
  try {
    // The fixed part comes from the train with the smaller number.
    const Train& base = a.number < p.number ? a : p;
    c = std::make_unique<Train>(base);
    std::vector<CellEntry> joined;
    joined.reserve(static_cast<size_t>(lastP + lastA + 2));
    c->vehicles.clear();
    c->vehicles.reserve(p.vehicles.size() + a.vehicles.size());
    int frontCount;
    if (atHead) {
      // The parked train, turned about, runs in front of the arriving one.
      for (int i = lastP; i >= 0; --i) joined.push_back(placeOnly(p.cells[static_cast<size_t>(i)]));
      for (auto it = p.vehicles.rbegin(); it != p.vehicles.rend(); ++it) {
        VehicleEntry v = *it;
        if (!(v.flags & 0x1) || p.vehicles.size() == 1) v.flags ^= 0x8000;
        c->vehicles.push_back(v);
      }
      frontCount = p.vehicleCount();
      c->vehicles.insert(c->vehicles.end(), a.vehicles.begin(), a.vehicles.end());
    } else {
      for (int i = 0; i <= lastP; ++i) joined.push_back(placeOnly(p.cells[static_cast<size_t>(i)]));
      c->vehicles.insert(c->vehicles.end(), p.vehicles.begin(), p.vehicles.end());
      c->vehicles.insert(c->vehicles.end(), a.vehicles.begin(), a.vehicles.end());
      frontCount = p.vehicleCount();
    }
    for (int i = 0; i <= lastA; ++i) joined.push_back(placeOnly(a.cells[static_cast<size_t>(i)]));
    resetMotion(*c);
    c->length = p.length + a.length;
    const int n = Train::cellsFor(c->length);
    c->cells.assign(joined.begin(), joined.begin() + n);
    c->cells.push_back(static_cast<size_t>(n) < joined.size()
                           ? joined[static_cast<size_t>(n)]
                           : beyond(joined[static_cast<size_t>(n - 2)], joined[static_cast<size_t>(n - 1)]));
    c->cells.back().flags = 0;
    c->lastCell = n;
    // A split at the lead vehicle parts the two consists again.
    c->leadVehicle = frontCount;
    c->flags = base.flags & kKeptFlags;
    c->limitTrack = a.limitTrack;
    if (atHead) {
      // The new head is the parked train's rear cell: the way on is the
      // exit of its track for the step that led into it.
      const CellEntry& h = joined[0];
      const CellEntry& b = joined[1];
      int in = directionCodeOf(std::clamp(h.x - b.x, -1, 1), std::clamp(h.y - b.y, -1, 1));
      int e = kExitNone, kind = 0;
      bool check = false;
      uint16_t w = p.cells[static_cast<size_t>(lastP)].saved;
      if (in >= 0) exitFor(*c, w, in, e, kind, check);
      DirectionStep s = e <= 7 ? directionStep(e) : directionStep(in >= 0 ? in : directionCodeOf(-p.dx, -p.dy));
      c->dx = s.dx;
      c->dy = s.dy;
    } else {
      c->dx = p.dx;
      c->dy = p.dy;
    }
  } catch (const std::bad_alloc&) {
    return 3;
  }

  const bool controlled = controlled_ == &p || controlled_ == &a;
  const bool switches = ((p.flags | a.flags) & kTrainManualSwitches) != 0;
  const int32_t parkDelay = p.delay;
  // Both leave the layout (their reservations and covered cells) before the
  // combined train covers its cells.
  std::unique_ptr<Train> oldP = takeOut(p);
  std::unique_ptr<Train> oldA = takeOut(a);
  Train* t = adopt(std::move(c));
  assignCode(*t);
  for (int i = 0; i < t->cellCount(); ++i) cover(*t, t->cells[static_cast<size_t>(i)]);
  attachToGrid(*t);
  t->updateTargetSpeed();
  startAfter(*t, parkDelay);
  if (controlled) {
    takeControl(*t, switches);
  }
  if (onTrainRedraw) onTrainRedraw(*t);
  if (combined) *combined = t;
  return 0;
}

// Turns the train about for a reversing point; it waits there or runs on.
int TrainSystem::reverseAction(Train& t, uint32_t action, const ReversingValues& v, int result) {
  if (!reverse(t, (action & 0x200) != 0)) return 6;
  t.flags &= ~kTrainBlocked;
  t.waitCount = 0;
  if (v.line && lines.exists(v.line)) t.line = v.line;
  startAfter(t, v.reverseWait);
  return result;
}

int TrainSystem::reversingPointAction(Train& t, uint32_t action, const ReversingValues& v, Train** front,
                                      Train** rear) {
  if (front) *front = nullptr;
  if (rear) *rear = nullptr;
  if (t.flags & (kTrainStored | kTrainAtExit)) return 6;
  const uint32_t options = action & 0xFF;
  if (!(options & 0xC0)) return reverseAction(t, action, v, 9);
  if (options & 0x80) {
    if (!coversAll(t)) return 6;
    if ((action & 0x100) && !reverse(t, (action & 0x200) != 0)) return 6;
    releaseReservation(t);
    leave(t);
    t.flags &= ~(kTrainReverseOnDeparture | kTrainFarSide | kTrainBufferWait | kTrainDeparting | kTrainBlocked |
                 kTrainStopped | kTrainReserving | kTrainHeld | kTrainHalted);
    t.flags |= kTrainParked;
    t.delay = std::max(v.parkDelay, 0);
    t.speed = 0;
    t.cellInterval = 0;
    t.countdown = 0;
    t.waitCount = 0;
    if (v.line && lines.exists(v.line)) t.line = v.line;
    if (onTrainRedraw) onTrainRedraw(t);
    return 10;
  }

  // Split behind vehicle d.
  const int m = t.vehicleCount();
  int d = v.splitIndex;
  if (d == 0) {
    d = t.leadVehicle;
    if (d == 0) return 5;
  } else if (d < 0) {
    d += m;
  }
  const bool single = m < 2 || (t.flags2 & 0x4);
  if (single || d < 1 || d > m - 1) {
    if (options & 0x20) return single ? 11 : 13;
    return reverseAction(t, action, v, single ? 12 : 14);
  }
  const int32_t newNumber = numberByRule(t.homeLine, v.number);
  if (newNumber == 0) return 7;
  if (!coversAll(t)) return 6;
  int32_t lengthFront = 0;
  for (int i = 0; i < d; ++i) lengthFront += t.vehicles[static_cast<size_t>(i)].length;
  const int32_t lengthRear = t.length - lengthFront;
  const int n = t.cellCount();
  const int nf = Train::cellsFor(lengthFront), nr = Train::cellsFor(lengthRear);
  const int rearEnd = nf + nr - 1;  // the rear part's last covered entry
  if (nf < 1 || nr < 1 || rearEnd > n) return 6;
  if (rearEnd == n && !t.cells[static_cast<size_t>(n)].covers()) {
    // The rear part needs the cell behind the train.
    const CellEntry& e = t.cells[static_cast<size_t>(n)];
    uint16_t w = inGridRange(e.x, e.y, e.level) ? world.grid.get(e.x, e.y, e.level) : kCellEmpty;
    if (w == kCellEmpty || w > kTrackMax || (w & kReservationMark)) return 6;
  }

  std::unique_ptr<Train> f, r;
  try {
    f = std::make_unique<Train>(t);
    r = std::make_unique<Train>(t);
    for (Train* part : {f.get(), r.get()}) {
      resetMotion(*part);
      part->flags = t.flags & kKeptFlags;
      part->limitTrack = t.limitTrack;
    }
    f->vehicles.assign(t.vehicles.begin(), t.vehicles.begin() + d);
    r->vehicles.assign(t.vehicles.begin() + d, t.vehicles.end());
    f->length = lengthFront;
    r->length = lengthRear;
    f->cells.clear();
    for (int i = 0; i <= nf; ++i) f->cells.push_back(placeOnly(t.cells[static_cast<size_t>(i)]));
    r->cells.clear();
    for (int i = nf; i <= rearEnd; ++i) r->cells.push_back(placeOnly(t.cells[static_cast<size_t>(i)]));
    r->cells.push_back(rearEnd + 1 <= n ? placeOnly(t.cells[static_cast<size_t>(rearEnd + 1)])
                                        : beyond(t.cells[static_cast<size_t>(n - 1)], t.cells[static_cast<size_t>(n)]));
    f->cells.back().flags = 0;
    r->cells.back().flags = 0;
    f->lastCell = nf;
    r->lastCell = nr;
    f->leadVehicle = t.leadVehicle < d ? t.leadVehicle : 0;
    r->leadVehicle = 0;
    // The rear part's way forward before it turns about: from its head
    // towards the front part.
    const CellEntry& rh = t.cells[static_cast<size_t>(nf)];
    const CellEntry& fl = t.cells[static_cast<size_t>(nf - 1)];
    r->dx = std::clamp(fl.x - rh.x, -1, 1);
    r->dy = std::clamp(fl.y - rh.y, -1, 1);
    bool rearKeeps = options & 0x08;
    (rearKeeps ? f : r)->number = newNumber;
  } catch (const std::bad_alloc&) {
    return 3;
  }

  const bool controlled = controlled_ == &t;
  const bool switches = (t.flags & kTrainManualSwitches) != 0;
  const bool rearKeeps = options & 0x08;
  std::unique_ptr<Train> old = takeOut(t);
  Train* fp = adopt(std::move(f));
  Train* rp = adopt(std::move(r));
  for (Train* part : {fp, rp}) {
    assignCode(*part);
    for (int i = 0; i < part->cellCount(); ++i) cover(*part, part->cells[static_cast<size_t>(i)]);
    attachToGrid(*part);
  }
  reverse(*rp, false);
  for (Train* part : {fp, rp}) part->updateTargetSpeed();
  startAfter(*fp, v.frontWait);
  startAfter(*rp, v.rearWait);
  if (controlled) {
    Train* keeper = rearKeeps ? rp : fp;
    takeControl(*keeper, switches);
  }
  if (onTrainRedraw) {
    onTrainRedraw(*fp);
    onTrainRedraw(*rp);
  }
  if (front) *front = fp;
  if (rear) *rear = rp;
  return 0;
}

int TrainSystem::splitCommand(Train& t, int32_t index, uint32_t options, Train** front, Train** rear) {
  if (front) *front = nullptr;
  if (rear) *rear = nullptr;
  if (t.flags & (kTrainStored | kTrainAtExit | kTrainParked)) return 2;
  const int m = t.vehicleCount();
  if (m < 2) return 4;
  if (t.flags2 & 0x4) return 5;
  if (index < -(m - 1) || index > m - 1) return 6;
  // The train is released and continued first.
  if (t.flags & kTrainStopped) continueTrain(t);
  release(t);
  ReversingValues v;
  v.splitIndex = index;
  switch (int r = reversingPointAction(t, 0x40 | 0x20 | (options & 0x08), v, front, rear)) {
    case 5: return 8;
    case 6: return 9;
    default: return r;
  }
}

}  // namespace velk
