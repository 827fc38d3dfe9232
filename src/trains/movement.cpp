// Train movement: the per-tick countdown walk over the running trains, the
// sub-steps and cell steps, the look-ahead into the next cell, the path
// check and its reservations, reversal, halts and departures, and the
// depot entry and exit.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "layout/forms.h"
#include "trains/train_system.h"

namespace velk {

namespace {

bool isTrackWord(uint16_t w) { return w <= kTrackMax; }

// Whether a track word (low nine bits) is a form with a stop: only those are
// asked at the end of a sub-step.
const std::array<bool, 512>& stopForms() {
  static const std::array<bool, 512> table = [] {
    std::array<bool, 512> t{};
    for (uint16_t v = 0; v < 512; ++v) {
      for (int d = 0; d < 8; ++d) {
        int k = Exit(v, d).kind;
        if (k == 6 || k == 7) t[v] = true;
      }
    }
    return t;
  }();
  return table;
}

// Whether a track word (low nine bits) is a time-point cell for some
// direction (kinds 8 and 9).
const std::array<bool, 512>& timePointForms() {
  static const std::array<bool, 512> table = [] {
    std::array<bool, 512> t{};
    for (uint16_t v = 0; v < 512; ++v) {
      for (int d = 0; d < 8; ++d) {
        int k = Exit(v, d).kind;
        if (k == 8 || k == 9) t[v] = true;
      }
    }
    return t;
  }();
  return table;
}

// Whether a track word (low nine bits) is a switch cell that asks a switch
// (kinds 4 and 5): a reservation given up forgets the routes kept there.
const std::array<bool, 512>& switchForms() {
  static const std::array<bool, 512> table = [] {
    std::array<bool, 512> t{};
    for (uint16_t v = 0; v < 512; ++v) {
      for (int d = 0; d < 8; ++d) {
        int k = Exit(v, d).kind;
        if (k == 4 || k == 5) t[v] = true;
      }
    }
    return t;
  }();
  return table;
}

bool isSwitchCell(uint16_t w) {
  uint16_t b = static_cast<uint16_t>(w & ~kReservationMark);
  return w <= kTrackMax && isTrackForm(b) && switchForms()[trackForm(b)];
}

int exitCodeOfBit(uint32_t bit) {
  for (int c = 0; c < 8; ++c) {
    if (bit == (1u << c)) return c;
  }
  return kExitNone;
}

}  // namespace

TrainFilter TrainSystem::filterOf(const Train& t) const {
  TrainFilter f;
  f.line = t.line ? t.line : t.homeLine;
  f.number = t.number;
  f.category = t.category;
  f.categoryGroup = t.categoryGroup;
  f.flags = t.flags;
  f.flags2 = t.flags2;
  if (t.flags & kTrainTarget) {
    f.targetDepot = t.targetDepot;
    f.targetTrack = t.targetTrack;
  }
  return f;
}

// Track compatibility of a cell word with the train's vehicle class:
// 0 no track for it, 1 track, 2 restricted, 3 and 4 the third kind's.
uint32_t TrainSystem::compatibility(const Train& t, uint16_t c) const {
  if (c >= 30984) return 0;
  uint16_t b = static_cast<uint16_t>(c & ~kReservationMark);
  if (t.vehicleClass & 0x2) return b >= 7168 && b <= 8191 ? 1 : 0;
  if (t.vehicleClass & 0x1) {
    if (b > 6143) return 0;
    int g = trackForm(c);
    return g >= 472 && g <= 495 ? 2 : 1;
  }
  if (t.vehicleClass & 0x4) {
    if (b >= 8192 && isTrackForm(b)) return 3;
    return b <= 4095 ? 4 : 0;
  }
  return 0;
}

// The exit of a cell word for a train entering in direction dirCode, with
// the compatibility correction. False when the word is no track form.
bool TrainSystem::exitFor(const Train& t, uint16_t word, int dirCode, int& exit, int& kind, bool& check) const {
  uint16_t b = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackWord(word) || !isTrackForm(b) || dirCode < 0) {
    // Symbols of the symbol library answer their exits themselves; none is
    // loaded here, so they lead nowhere.
    exit = kExitNone;
    kind = 0;
    check = false;
    return isTrackWord(word);
  }
  ExitInfo info = Exit(b, dirCode);
  exit = info.exit;
  kind = info.kind;
  check = info.check;
  switch (compatibility(t, b)) {
    case 0:
      exit = kExitNone;
      kind = 0;
      break;
    case 2:
      if (kind == 4) kind = 0;
      if (kind == 3) {
        kind = 0;
        exit = kExitNone;
      }
      break;
    case 3:
      if (exit == kExitNone && kind != 21 && kind != 14) {
        exit = kExitKeep;
        kind = 0;
        check = true;
      }
      break;
    case 4:
      if (exit == kExitNone && kind != 21) {
        exit = kExitKeep;
        kind = 0;
        check = true;
      }
      break;
    default: break;
  }
  return true;
}

void TrainSystem::post(int kind, const Train* t, int x, int y, int level, int32_t key) {
  dispatcher.post(kind, x, y, key, t ? t->number : 0, t ? static_cast<int32_t>(t->line ? t->line : t->homeLine) : 0,
                  t ? static_cast<int32_t>(t->homeLine) : 0, level);
}

void TrainSystem::addObserver(TrainObserver* o) {
  if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void TrainSystem::removeObserver(TrainObserver* o) { std::erase(observers_, o); }

void TrainSystem::trainEvent(const Train& t, int x, int y, int level, int kind, int32_t second) {
  for (TrainObserver* o : observers_) o->trainEvent(t, CellPos{x, y, level}, kind, second);
}

void TrainSystem::slotMissed(int x, int y, int level, uint32_t line, int32_t second) {
  for (TrainObserver* o : observers_) o->slotMissed(CellPos{x, y, level}, line, second);
}

// ---- reservations ----

bool TrainSystem::reserve(Train& t, const std::vector<GridKey>& cells) {
  for (const GridKey& k : cells) {
    uint16_t w = world.grid.get(k.x, k.y, k.level);
    if (!isTrackWord(w) || (w & kReservationMark) || reserved_.count(gridKey(k.x, k.y, k.level))) return false;
  }
  for (const GridKey& k : cells) {
    uint16_t w = world.grid.get(k.x, k.y, k.level);
    world.grid.set(k.x, k.y, k.level, static_cast<uint16_t>(w | kReservationMark));
    reserved_[gridKey(k.x, k.y, k.level)] = &t;
  }
  t.reservation = cells;
  t.reservedCells = static_cast<uint32_t>(cells.size());
  t.flags |= kTrainReserving;
  return true;
}

// Every end of a reservation gives up all of the train's remaining cells,
// and the switches on them forget the routes they kept for the train.
void TrainSystem::releaseReservation(Train& t) {
  if (t.reservation.empty()) {
    t.reservedCells = 0;
    t.flags &= ~kTrainReserving;
    return;
  }
  // The port may call back (a switch resetting releases paths): work on
  // the list taken out of the train.
  std::vector<GridKey> cells;
  cells.swap(t.reservation);
  t.reservedCells = 0;
  t.flags &= ~kTrainReserving;
  for (const GridKey& k : cells) {
    auto it = reserved_.find(gridKey(k.x, k.y, k.level));
    if (it == reserved_.end() || it->second != &t) continue;
    reserved_.erase(it);
    uint16_t w = world.grid.get(k.x, k.y, k.level);
    if (isTrackWord(w) && (w & kReservationMark)) {
      w = static_cast<uint16_t>(w & ~kReservationMark);
      world.grid.set(k.x, k.y, k.level, w);
    }
    if (isSwitchCell(w)) ask_.switches->forgetRoute(k.x, k.y, k.level);
  }
  // Keep the capacity for the next reservation.
  cells.clear();
  if (t.reservation.empty()) t.reservation.swap(cells);
}

int TrainSystem::releaseReservationsThrough(int x, int y, int level) {
  Train* t = reservedBy(x, y, level);
  if (!t) return 0;
  releaseReservation(*t);
  return 1;
}

Train* TrainSystem::crossingTrain(const Train& t, int x, int y, int level, int dx, int dy) const {
  Train* a = trainAt(x + dx, y, level);
  Train* b = trainAt(x, y + dy, level);
  if (!a) a = reservedBy(x + dx, y, level);
  if (!b) b = reservedBy(x, y + dy, level);
  return a && a == b && a != &t ? a : nullptr;
}

// Walks ahead of the head over the cells the train will need: another
// train or a foreign reservation fails (a parked train met face to face, to
// be coupled, and the train's own rear end the walk); a non-track cell fails
// (event 3); switches answer their look-ahead and keep that answer for the
// train; a main signal ends it when it lets the train pass and fails when
// it shows stop; other signal kinds, a depot entry or a reversing point end
// it successfully, a buffer stop when allowed, and so does having walked
// the train's length past the last cell that needed the check. Success
// over two or more cells reserves them; switches whose answer is not used
// forget it.
bool TrainSystem::pathCheck(Train& t, bool allowBufferStop) {
  if (t.flags & (kTrainStored | kTrainAtExit)) return true;
  const CellEntry& head = t.cells[0];
  int x = head.x, y = head.y, level = head.level;
  int dx = t.dx, dy = t.dy, dz = t.dz;
  std::vector<GridKey>& walked = walked_;
  std::vector<GridKey>& remembered = remembered_;
  walked.clear();
  remembered.clear();
  const TrainFilter f = filterOf(t);
  int clear = 0;  // cells walked since the last check cell
  bool ok = false;
  bool overrun = true;
  for (int guard = 0; guard < 10000; ++guard) {
    const int px = x, py = y;
    x += dx;
    y += dy;
    if (dz == -1) --level;
    dz = 0;
    overrun = false;
    if (!inGridRange(x, y, level)) break;
    uint16_t w = world.grid.get(x, y, level);
    int dir = directionCodeOf(dx, dy);
    int exit, kind;
    bool check;
    bool climbed = false;
    if (isTrackWord(w) && exitFor(t, w, dir, exit, kind, check) && kind == 18) {
      // The foot of a ramp up: the walk goes on in the piece above it.
      if (level >= 0) break;
      int e2, k2;
      bool c2;
      exitFor(t, world.grid.get(x, y, level + 1), dir, e2, k2, c2);
      if (k2 != 17 || e2 != exit) break;
      ++level;
      w = world.grid.get(x, y, level);
      climbed = true;
    }
    if (isTrainMark(w)) {
      int entry = -1;
      Train* o = trainAt(x, y, level, &entry);
      if (o == &t || ((o && (o->flags & kTrainParked)) && entry == 0 && o->dx == -dx && o->dy == -dy))
        ok = true;
      else
        block(kBlockTrain, x, y, level);
      break;
    }
    if (!isTrackWord(w)) {
      post(3, &t, x, y, level);
      break;
    }
    if (Train* o = reservedBy(x, y, level); (o && o != &t) || (!o && (w & kReservationMark))) {
      block(kBlockTrain, x, y, level);
      break;
    }
    if (dir >= 4 && crossingTrain(t, px, py, level, dx, dy)) {
      block(kBlockTrain, x, py, level);  // a side cell of the crossing train
      break;
    }
    exitFor(t, w, dir, exit, kind, check);
    if (climbed) kind = 0;  // the ramp's upper piece, reached from its foot
    if (kind == 17 || kind == 18) break;
    if (kind == 4 || kind == 5) {
      int32_t limit = 0;
      uint32_t bit = ask_.switches->switchLookAhead(x, y, level, kind, directionBit(dir), f, true, limit);
      remembered.push_back({x, y, level});
      // No switch, no exit now or a pause: the train waits before the way.
      // An answer that is not final is followed; should the switch decide
      // otherwise on arrival, the reservation ends there.
      exit = (bit & 0x10000) || (bit & 0xFF) == 0 ? kExitNone : exitCodeOfBit(bit & 0xFF);
      if (exit == kExitNone) block(kBlockSwitch, x, y, level);
    }
    if (kind == 14) {
      ok = allowBufferStop;
      break;
    }
    if (exit == kExitNone) break;
    if (kind == 21) {
      int32_t speed = 0;
      int r = ask_.signalling->mainAspect(x, y, level, directionBit(dir), f, speed);
      if (r != 1 && r != 2 && r != 11) {
        block(kBlockSignal, x, y, level);
        break;
      }
    }
    walked.push_back({x, y, level});
    if (kind == 10 || kind == 11 || kind == 21 || kind == 24 || kind == 19) {
      ok = true;
      break;
    }
    // A time point that will hold the train ends the walk as a signal does.
    if ((kind == 8 || kind == 9) && timePointWouldHold(t, x, y, level, dir)) {
      ok = true;
      break;
    }
    if (check) {
      clear = 0;
    } else if (++clear > t.cellCount()) {
      ok = true;
      break;
    }
    if (exit <= 7) {
      DirectionStep s = directionStep(exit);
      dx = s.dx;
      dy = s.dy;
    }
    if (kind == 16) dz = -1;
    overrun = true;
  }
  bool reserved = ok && walked.size() >= 2 && reserve(t, walked);
  if (!reserved) {
    for (const GridKey& k : remembered) ask_.switches->forgetRoute(k.x, k.y, k.level);
  }
  if (!ok) {
    if (overrun && ++t.overrunCount % 100 == 0) post(11, &t, head.x, head.y, head.level);
    return false;
  }
  return walked.size() < 2 || reserved;
}

// ---- the per-tick walk ----

void TrainSystem::movementStep() {
  ++ticks_;
  const uint32_t k = world.general.scaleFactor();
  if (runningCacheVersion_ != running_.version) {
    runningCache_.clear();
    for (Train* t = running_.head; t; t = t->next) runningCache_.push_back(t);
    runningCacheVersion_ = running_.version;
  }
  // The walk serves the trains that were running when it began, in list
  // order; a train that left the list on its turn is not served again, and
  // one put at the front waits for the next tick.
  const size_t count = runningCache_.size();
  for (size_t i = 0; i < count; ++i) {
    Train* t = runningCache_[i];
    if (t->in != Collection::Running) continue;
    if (t->hornUntil > ticks_) continue;  // held while its horn sounds
    if (t->speed != t->targetSpeed) {
      int32_t old = t->cellInterval;
      if (t->speed < t->targetSpeed) {
        t->speed = t->accelStep ? std::min(t->speed + t->accelStep, t->targetSpeed) : t->targetSpeed;
      } else {
        t->speed = t->decelStep ? std::max(t->speed - t->decelStep, t->targetSpeed) : t->targetSpeed;
      }
      if (t->speed != 0) {
        t->cellInterval = static_cast<int32_t>(k / static_cast<uint32_t>(t->speed));
        t->countdown += t->cellInterval - old;
      }
    }
    // A train that has not yet got a speed does not move.
    if (t->cellInterval != 0) {
      t->countdown -= t->countdownStep;
      if (t->countdown <= 0) {
        t->countdown += t->cellInterval;
        // At most one sub-step per tick: a countdown below zero (a very fast
        // train on a large scale) does not pile up.
        if (t->countdown < 0) t->countdown = 0;
        if (t->substep != 0) {
          t->substep -= 4;
          subStep(*t);
        } else {
          cellStep(*t);
        }
      }
    }
  }
}

void TrainSystem::bucketStep(int phase) {
  TrainChain& b = buckets_[((phase % 10) + 10) % 10];
  for (Train* t = b.head; t;) {
    Train* next = t->next;
    cellStep(*t);
    t = next;
  }
}

void TrainSystem::subStep(Train& t) {
  freeRear(t);
  if (t.substep != 0) return;
  const CellEntry& h = t.cells[0];
  if (!h.covers() || !isTrackForm(h.saved)) return;
  if (timePointForms()[trackForm(h.saved)]) {
    timePointArrival(t);
    return;
  }
  if (!stopForms()[trackForm(h.saved)]) return;
  int exit, kind;
  bool check;
  int dir = t.directionCode();
  exitFor(t, h.saved, dir, exit, kind, check);
  if (kind == 6 || kind == 7) {
    int32_t dwell = 0, limit = -1;
    if (ask_.stops->stop(h.x, h.y, h.level, directionBit(dir), filterOf(t), dwell, limit)) {
      if (limit >= 0) {
        t.limitTrack = limit;
        t.updateTargetSpeed();
      }
      if (dwell != 0) {
        if (t.flags & kTrainCloseUp) {
          t.flags &= ~kTrainCloseUp;
        } else {
          halt(t, dwell, kind == 7, 1);
        }
      }
    }
  }
}

void TrainSystem::halt(Train& t, int dwell, bool farSide, uint8_t at) {
  int d = dwell > 0 ? dwell : 0;
  if (d == 0) {
    int lo = std::min(t.dwellMin, t.dwellMax), hi = std::max(t.dwellMin, t.dwellMax);
    d = lo + static_cast<int>(random.next(static_cast<uint32_t>(hi - lo + 1)));
  }
  // The departure sound plays inside the dwell.
  if (const int len = at != 0 && departureSoundLength ? departureSoundLength(t) : 0; len > 0) {
    d -= len / 1000;
    if (d < 2) d = 1;
  }
  leave(t);
  t.flags &= ~(kTrainBlocked | kTrainFarSide);
  t.flags |= kTrainHalted | (farSide ? kTrainFarSide : 0u);
  t.speed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  t.delay = std::max(d, 1);
  t.haltAt = at;
  enter(t, Collection::HaltQueue);
  if (at != 0 && playTrainSound) playTrainSound(t, 4);
  if (at != 0) {
    const CellEntry& h = t.cells[0];
    trainEvent(t, h.x, h.y, h.level, at == 1 ? kEventHaltsAtStop : kEventHaltsAtPlace);
  }
  if (onTrainRedraw) onTrainRedraw(t);
}

void TrainSystem::depart(Train& t) {
  if (t.haltAt != 0) {
    const CellEntry& h = t.cells[0];
    trainEvent(t, h.x, h.y, h.level, t.haltAt == 1 ? kEventLeavesStop : kEventLeavesPlace);
    t.haltAt = 0;
  }
  // With a departure sound the train waits in the departure queue while it
  // plays; else it runs at once.
  if (const int len = departureSoundLength ? departureSoundLength(t) : 0; len > 0) {
    leave(t);
    t.flags |= kTrainDeparting;
    t.delay = std::max(len / 1000, 1);
    enter(t, Collection::DepartureQueue);
    if (playTrainSound) playTrainSound(t, 3);
    if (onTrainRedraw) onTrainRedraw(t);
    return;
  }
  bool reverseFirst = t.flags & kTrainReverseOnDeparture;
  t.flags &= ~(kTrainDeparting | kTrainReverseOnDeparture);
  if (reverseFirst) reverse(t, false);
  toRunning(t);
  if (onTrainRedraw) onTrainRedraw(t);
}

void TrainSystem::cellStep(Train& t) {
  CellEntry nh;
  // The installations' decision dialogs act on the train that asks.
  asking_ = &t;
  block(kBlockOther, t.cells[0].x + t.dx, t.cells[0].y + t.dy, t.cells[0].level);
  int r = lookAhead(t, nh);
  asking_ = nullptr;
  if (r == 0) {
    t.blockKind = blockKind_;
    t.blockCell = blockCell_;
    t.speed = 0;
    t.cellInterval = 0;
    if (t.flags & (kTrainAtExit | kTrainBlocked)) {
      t.countdown = 99;
      if (t.waitLimit > 0) {
        ++t.waitCount;
        if (t.waitCount == t.waitLimit) post(17, &t, t.cells[0].x, t.cells[0].y, t.cells[0].level, t.waitCount);
      }
    } else {
      t.flags |= kTrainBlocked;
      t.waitCount = 0;
      toBucket(t);
      if (onTrainRedraw) onTrainRedraw(t);
    }
    return;
  }
  if (r < 10) return;
  if (t.flags & kTrainBlocked) {
    t.flags &= ~(kTrainBlocked | kTrainAtExit);
    t.waitCount = 0;
    toRunning(t);
  }
  t.countdownStep = r < 20 ? 10 : 7;
  // Entering the next cell of its own reservation uses it up.
  uint64_t nk = gridKey(nh.x, nh.y, nh.level);
  if (!t.reservation.empty()) {
    const GridKey& f = t.reservation.front();
    if (f.x == nh.x && f.y == nh.y && f.level == nh.level) {
      reserved_.erase(nk);
      t.reservation.erase(t.reservation.begin());
      t.reservedCells = static_cast<uint32_t>(t.reservation.size());
      if (t.reservation.empty()) t.flags &= ~kTrainReserving;
    } else {
      releaseReservation(t);
    }
  }
  int n = t.cellCount();
  // The rearmost entry was freed by the sub-steps; never drop a covered cell.
  uncover(t, t.cells[static_cast<size_t>(n)]);
  for (int i = n; i >= 1; --i) {
    CellEntry& to = t.cells[static_cast<size_t>(i)];
    const CellEntry& from = t.cells[static_cast<size_t>(i - 1)];
    uint8_t own = to.flags & 7;
    to.x = from.x;
    to.y = from.y;
    to.level = from.level;
    to.saved = from.saved;
    to.flags = static_cast<uint8_t>((from.flags & 0xF8) | own);
  }
  CellEntry& head = t.cells[0];
  uint8_t own = head.flags & 7;
  head = nh;
  head.flags = static_cast<uint8_t>((nh.flags & 0xF8) | own);
  head.saved = kCellEmpty;
  cover(t, head);
  t.substep = 28;
  freeRear(t);
  passMarks(t);
  if (!observers_.empty() && n >= 1) {
    const CellEntry& from = t.cells[1];
    const unsigned bit = directionBit(std::max(t.directionCode(), 0));
    for (TrainObserver* o : observers_)
      o->cellEntered(t, {from.x, from.y, from.level}, {head.x, head.y, head.level}, bit);
  }
  if (onCellStep) onCellStep(t);
  if (onTrainRedraw) onTrainRedraw(t);
}

// The contacts at the train's passed-signal marks: each is triggered with
// the vehicles in its cell; one that counts every vehicle group keeps the
// mark, which moves back along the train with the cells.
void TrainSystem::passMarks(Train& t) {
  const int n = t.cellCount();
  bool filtered = false;
  TrainFilter f;
  for (int i = 0; i < n; ++i) {
    CellEntry& e = t.cells[static_cast<size_t>(i)];
    if (!(e.flags & 0x80)) continue;
    if (!filtered) {
      f = filterOf(t);
      filtered = true;
    }
    uint16_t w = e.covers() ? e.saved : world.grid.get(e.x, e.y, e.level);
    if (w <= kTrackMax) w = static_cast<uint16_t>(w & ~kReservationMark);
    // The element's class by its cell (contacts apart from signals), and
    // whether the train passed along the element's direction: the step
    // into this cell came from the entry behind it.
    unsigned code = (w <= kTrackMax && trackForm(w) >= 392 && trackForm(w) <= 399) ? 0x04 : 0x02;
    const CellEntry& b = t.cells[static_cast<size_t>(i + 1)];
    int dir = directionCodeOf(std::clamp(e.x - b.x, -1, 1), std::clamp(e.y - b.y, -1, 1));
    if (dir < 0) dir = t.directionCode();
    code |= dir == (w & 7) ? 0x10 : 0x08;
    int r = ask_.signalling->contact(e.x, e.y, e.level, code, e.flags & 7, f);
    if (!(r & 0xFF00)) e.flags &= 0x7F;
  }
}

void TrainSystem::depotContact(Train& t, uint16_t depot, int track, unsigned code) {
  const DepotTrack* dt = depots.track(depot, track);
  if (!dt) return;
  TrainFilter f = filterOf(t);
  f.targetDepot = depot;
  f.targetTrack = static_cast<uint16_t>(track);
  ask_.signalling->contact(dt->x, dt->y, dt->level, code, t.vehicleCount(), f);
}

// A train put on the layout at a depot exit starts covering its head cell
// once that cell is free of other trains and foreign reservations and the
// track's exit condition lets it go; a track without a condition, or with
// one that holds, triggers its exit contacts.
int TrainSystem::attachAtExit(Train& t) {
  CellEntry& h = t.cells[0];
  uint16_t w = world.grid.get(h.x, h.y, h.level);
  if (isTrainMark(w)) {
    block(kBlockTrain, h.x, h.y, h.level);
    return 0;
  }
  if (w == kCellEmpty || !isTrackWord(w)) return 0;
  Train* owner = reservedBy(h.x, h.y, h.level);
  if ((owner && owner != &t) || (!owner && (w & kReservationMark))) {
    block(kBlockTrain, h.x, h.y, h.level);
    return 0;
  }
  uint16_t depot;
  int track;
  if (depots.at(h.x, h.y, h.level, depot, track)) {
    const DepotTrack* dt = depots.track(depot, track);
    int value = dt && !dt->condition.empty() ? ask_.signalling->conditionValue(dt->condition) : 3;
    if (value == 2) {
      block(kBlockExit, h.x, h.y, h.level);
      return 0;
    }
    if (value == 3) depotContact(t, depot, track, 0x30);
  }
  t.flags &= ~kTrainAtExit;
  toRunning(t, false);
  assignCode(t);
  cover(t, h);
  return 1;
}

bool TrainSystem::depotEntry(Train& t, int x, int y, int level) {
  uint16_t id;
  int number;
  if (!depots.at(x, y, level, id, number)) return false;
  const DepotTrack* dt = depots.track(id, number);
  if (!dt) return false;
  if ((dt->options & kTrackOnlyWithTarget) && !(t.flags & kTrainTarget)) return false;
  if (dt->options & kTrackOnlyTargeted) {
    bool targeted = (t.flags & kTrainTarget) && t.targetDepot == id &&
                    ((t.targetTrack & 0x7FFF) == 0 || (t.targetTrack & 0x7FFF) == number);
    if (!targeted) return false;
  }
  releaseReservation(t);
  t.flags &= ~(kTrainMarker | kTrainLeftByTimetable | kTrainTarget);
  if (!(dt->options & kTrackKeepLine)) t.line = 0;
  if (!(dt->options & kTrackKeepCategory)) t.category = t.categoryDefault;
  if (!(dt->options & kTrackKeepGroup)) t.categoryGroup = t.categoryGroupDefault;
  if (dt->options & kTrackPassThrough) return false;
  bool planned = t.homeDepot == id && t.homeTrack == number;
  for (const auto* table : {&t.calls, &t.departures}) {
    for (const TimetableEntry& e : *table) {
      if (e.time && e.depot == id && ((e.track & 0x7FFF) == number || (e.track & 0x7FFF) == 0)) planned = true;
    }
  }
  if (!planned) post(10, &t, x, y, level);
  depotContact(t, id, number, 0x10);
  enterDepot(t, id, number);
  return true;
}

void TrainSystem::enterDepot(Train& t, uint16_t depot, int track) {
  const DepotTrack* dt = depots.track(depot, track);
  leave(t);
  removeFromLayout(t);
  dropCode(t);
  t.flags &= ~(kTrainBlocked | kTrainAtExit | kTrainHalted | kTrainFarSide | kTrainCloseUp);
  t.flags |= kTrainStored;
  t.targetSpeed = t.speed = 0;
  t.limitTrack = t.limitSignal = t.limitSignal2 = 0;
  t.cellInterval = 0;
  t.countdown = 1;
  t.substep = 0;
  for (CellEntry& e : t.cells) {
    e.x = dt->x;
    e.y = dt->y;
    e.level = dt->level;
    e.saved = kCellEmpty;
  }
  int ddx = 0, ddy = 0;
  uint32_t d = dt->direction;
  if (d & (4 | 32 | 64)) ddx = -1;
  if (d & (8 | 16 | 128)) ddx = 1;
  if (d & (1 | 32 | 128)) ddy = -1;
  if (d & (2 | 16 | 64)) ddy = 1;
  if (d && (ddx != t.dx || ddy != t.dy)) {
    t.flags ^= kTrainReversed;
    std::reverse(t.vehicles.begin(), t.vehicles.end());
    for (VehicleEntry& v : t.vehicles) {
      if (!(v.flags & 0x1) || t.vehicles.size() == 1) v.flags ^= 0x8000;
    }
    attachToGrid(t);
  }
  if (d) {
    t.dx = ddx;
    t.dy = ddy;
  }
  t.dz = 0;
  enter(t, Collection::Depot);
}

// Turns the train about. False when it cannot (its second-to-last entry
// covers nothing).
bool TrainSystem::reverse(Train& t, bool keepConsist) {
  int n = t.cellCount();
  if (n < 1) return false;
  if (Train::cellsFor(t.length + t.substep) > n) {
    t.substep = 0;
    uncover(t, t.cells[static_cast<size_t>(n)]);
  }
  if (!t.cells[static_cast<size_t>(n - 1)].covers()) return false;
  releaseReservation(t);
  t.flags ^= kTrainReversed;
  const CellEntry& rear = t.cells[static_cast<size_t>(n)];
  const CellEntry& before = t.cells[static_cast<size_t>(n - 1)];
  int ndx = std::clamp(rear.x - before.x, -1, 1), ndy = std::clamp(rear.y - before.y, -1, 1);
  if (ndx == 0 && ndy == 0) {
    ndx = -t.dx;
    ndy = -t.dy;
  }
  CellEntry front{t.cells[0].x + t.dx, t.cells[0].y + t.dy, t.cells[0].level, kCellEmpty, 0};
  std::vector<CellEntry> swapped(t.cells.size());
  for (int i = 0; i < n; ++i) {
    CellEntry e = t.cells[static_cast<size_t>(n - 1 - i)];
    e.flags = static_cast<uint8_t>((e.flags & 0x80) | (t.cells[static_cast<size_t>(i)].flags & 0x7F));
    swapped[static_cast<size_t>(i)] = e;
  }
  front.flags = t.cells[static_cast<size_t>(n)].flags;
  swapped[static_cast<size_t>(n)] = front;
  t.cells = std::move(swapped);
  t.dx = ndx;
  t.dy = ndy;
  t.dz = 0;
  if (!keepConsist) {
    std::reverse(t.vehicles.begin(), t.vehicles.end());
    for (VehicleEntry& v : t.vehicles) {
      if (!(v.flags & 0x1) || t.vehicles.size() == 1) v.flags ^= 0x8000;
    }
    attachToGrid(t);
  }
  if (onTrainRedraw) onTrainRedraw(t);
  return true;
}

// Decides the next cell: result 0 cannot move now; 1 and 3 the train was
// put elsewhere; 10/20 keep direction (straight/diagonal), 11/21 a new
// straight/diagonal direction (the new head in nh).
int TrainSystem::lookAhead(Train& t, CellEntry& nh) {
  if (t.flags & kTrainAtExit) {
    if (attachAtExit(t) == 0) return 0;
  }
  const CellEntry head = t.cells[0];
  int dir = t.directionCode();
  int nx = head.x + t.dx, ny = head.y + t.dy, nl = head.level + (t.dz == -1 ? -1 : 0);
  if (dir < 0 || !inGridRange(nx, ny, nl)) {
    post(3, &t, head.x, head.y, head.level);
    return 0;
  }
  uint16_t w = world.grid.get(nx, ny, nl);
  if (isTrainMark(w)) {
    int entry = -1;
    Train* o = trainAt(nx, ny, nl, &entry);
    releaseReservation(t);
    block(kBlockTrain, nx, ny, nl);
    if (!o || o == &t) return 0;
    if (o->flags & kTrainStopped) {
      post(12, &t, nx, ny, nl);
      return 0;
    }
    if (o->flags & kTrainParked) {
      // Coupling: face to face at the parked train's head, or running the
      // way it points onto its rearmost covered cell.
      int last = o->cellCount();
      while (last > 0 && !o->cells[static_cast<size_t>(last)].covers()) --last;
      bool atHead = entry == 0 && o->dx == -t.dx && o->dy == -t.dy;
      bool atRear = !atHead && entry == last && o->dx == t.dx && o->dy == t.dy;
      if (!atHead && !atRear) return 0;
      int r = couple(*o, t, atHead);
      if (r == 0) return 2;
      int event = 20;
      if (r == 2)
        event = 16;
      else if (r == 3)
        event = 18;
      else if (r == 4)
        event = 19;
      else if (r >= 8 && r <= 10)
        event = 25;
      post(event, &t, nx, ny, nl);
      return 0;
    }
    if (entry == 0 && o->dx == -t.dx && o->dy == -t.dy) {
      post(7, &t, nx, ny, nl);
      return 0;
    }
    // Closing up behind a train that halts at a stop or stands blocked,
    // pointing the same way: a stop under it that applies to this train
    // and lets trains close up makes this one halt as well, with the stop's
    // dwell; a time point that lets the trains it does not hold close up
    // (answers 3 and 4) makes it halt for its own dwell.
    if ((o->flags & (kTrainHalted | kTrainBlocked)) && !(o->flags & (kTrainStopped | kTrainParked)) && o->dx == t.dx &&
        o->dy == t.dy) {
      TrainFilter f = filterOf(t);
      for (const CellEntry& c : o->cells) {
        if (!c.covers() || !isTrackForm(c.saved)) continue;
        if (timePointForms()[trackForm(c.saved)] && closeUpAtTimePoint(t, *o, c, dir)) return 3;
        if (!stopForms()[trackForm(c.saved)]) continue;
        int32_t dwell = 0, limit = -1;
        int e, k;
        bool ch;
        exitFor(t, c.saved, dir, e, k, ch);
        if (k != 6 && k != 7) continue;
        // Asked before the stop draws its dwell, so a stop that does not
        // let trains close up draws nothing.
        if (!ask_.stops->closeUp(c.x, c.y, c.level, (o->flags & kTrainCloseUp) != 0)) continue;
        if (!ask_.stops->stop(c.x, c.y, c.level, directionBit(dir), f, dwell, limit) || dwell == 0) continue;
        if (limit >= 0) {
          t.limitTrack = limit;
          t.updateTargetSpeed();
        }
        t.flags |= kTrainCloseUp;
        halt(t, dwell, false, 1);
        return 3;
      }
    }
    return 0;
  }
  if (!isTrackWord(w)) {
    releaseReservation(t);
    post(6, &t, nx, ny, nl);
    return 0;
  }
  int exit, kind;
  bool check;
  exitFor(t, w, dir, exit, kind, check);
  if (exit == kExitNone && kind == 0) {
    post(6, &t, nx, ny, nl);
    return 0;
  }
  if (kind == 18) {
    // The foot of a ramp up: the piece above continues it.
    if (nl >= 0) {
      post(5, &t, nx, ny, nl);
      return 0;
    }
    uint16_t up = world.grid.get(nx, ny, nl + 1);
    int e2, k2;
    bool c2;
    exitFor(t, up, dir, e2, k2, c2);
    if (k2 != 17 || e2 != exit || c2 != check) {
      post(3, &t, nx, ny, nl);
      return 0;
    }
    ++nl;
    w = up;
    kind = 0;
  }
  // Reservations: only the owner enters a reserved cell.
  if (w & kReservationMark) {
    if (reservedBy(nx, ny, nl) != &t) {
      block(kBlockTrain, nx, ny, nl);
      return 0;
    }
  } else if (t.flags & kTrainReserving) {
    releaseReservation(t);
  }
  // A diagonal move may not cut across one other train.
  if (dir >= 4 && t.dz == 0) {
    if (Train* a = crossingTrain(t, head.x, head.y, head.level, t.dx, t.dy)) {
      block(kBlockTrain, nx, head.y, head.level);  // a side cell of the crossing train
      if (a->flags & kTrainStopped) post(12, &t, nx, ny, nl);
      return 0;
    }
  }
  if (check && !(t.flags & (kTrainReserving | kTrainManualSwitches)) && !(t.flags2 & 0x8)) {
    if (!pathCheck(t, true)) return 0;
  }
  bool mark = false;
  bool limitsChanged = false;
  TrainFilter f = filterOf(t);
  unsigned bit = directionBit(dir);
  switch (kind) {
    case 2: {
      t.limitTrack = ask_.switches->switchTrailing(nx, ny, nl, bit, f);
      limitsChanged = true;
      break;
    }
    case 4:
    case 5: {
      int32_t limit = 0;
      uint32_t answer = ask_.switches->switchFacing(nx, ny, nl, kind, bit, f, limit);
      if (answer & 0x10000) return 3;
      if (answer == 0) {
        post(6, &t, nx, ny, nl);
        return 0;
      }
      if (answer & 0x8000) {
        block(kBlockSwitch, nx, ny, nl);
        return 0;
      }
      exit = exitCodeOfBit(answer & 0xFF);
      if (limit) {
        t.limitTrack = limit;
        limitsChanged = true;
      }
      break;
    }
    case 10:
      if (ask_.signalling->signalPass(nx, ny, nl, bit, f) != 1) {
        t.limitSignal = t.limitSignal2 = 0;
        limitsChanged = true;
      }
      releaseReservation(t);
      mark = true;
      break;
    case 11:
      if (depotEntry(t, nx, ny, nl)) return 1;
      break;
    case 19: {
      ReversingValues v;
      uint32_t action = ask_.reversing->reversingPoint(nx, ny, nl, bit, f, v);
      if (action == 0) break;
      if (action & 0x10000) return 3;
      int r = reversingPointAction(t, action, v);
      if (r == 0) return 2;
      if (r == 11 || r == 13) break;
      int event = r == 3 ? 21 : r == 5 ? 24 : r == 6 ? 22 : r == 7 ? 23 : 0;
      if (event) {
        post(event, &t, nx, ny, nl);
        return 0;
      }
      return 3;
    }
    case 20: {
      // A train changer: the train takes over the values it hands back.
      TrainAttrs c = attrsOf(t);
      if (ask_.changers->trainChanger(nx, ny, nl, bit, c) != 0) break;
      Train v = t;
      if (c.line == 0 || lines.exists(c.line)) v.line = c.line;
      if (c.number == -1) {
        post(28, &t, nx, ny, nl);  // the line has no free number
      } else if (c.number > 0 && c.number != t.number) {
        if (find(t.homeLine, c.number))
          post(29, &t, nx, ny, nl);
        else
          v.number = c.number;
      }
      v.category = c.category;
      v.categoryGroup = c.categoryGroup;
      v.flags2 = c.flags2;
      v.vehicleClass = c.vehicleClass;
      if (c.maxSpeed > 0) v.maxSpeed = c.maxSpeed;
      if (c.dwellMin <= c.dwellMax) {
        v.dwellMin = c.dwellMin;
        v.dwellMax = c.dwellMax;
      }
      v.acceleration = c.acceleration;
      v.deceleration = c.deceleration;
      for (size_t i = 0; i < 6; ++i) {
        v.departures[i].time = c.departures[i].time;
        v.departures[i].depot = c.departures[i].depot;
        v.departures[i].track = c.departures[i].track;
        v.calls[i].time = c.calls[i].time;
        v.calls[i].depot = c.calls[i].depot;
        v.calls[i].track = c.calls[i].track;
      }
      // A lead vehicle counted from the rear (v < 0) or the front applies
      // only within the consist.
      const int m = t.vehicleCount();
      if (c.leadVehicle < 0 && -c.leadVehicle < m)
        v.leadVehicle = m + c.leadVehicle;
      else if (c.leadVehicle >= 0 && c.leadVehicle < m)
        v.leadVehicle = c.leadVehicle;
      v.waitLimit = c.waitLimit;
      if (applyTrainValues(t, v) == 0) {
        constexpr uint32_t kTargetFlags = kTrainTarget | kTrainMarker | kTrainLeftByTimetable;
        t.flags = (t.flags & ~kTargetFlags) | (c.flags & kTargetFlags);
        t.targetDepot = c.targetDepot;
        t.targetTrack = c.targetTrack;
        if (onTrainRedraw) onTrainRedraw(t);
      }
      f = filterOf(t);
      break;
    }
    case 12: mark = true; break;
    case 14: {
      if (!reverse(t, false)) {
        post(6, &t, nx, ny, nl);
        return 0;
      }
      int32_t wait = ask_.bufferStops->bufferStop(nx, ny, nl);
      if (wait < 1) {
        toRunning(t);
      } else {
        leave(t);
        t.flags |= kTrainBufferWait;
        t.speed = 0;
        t.cellInterval = 0;
        t.delay = wait;
        enter(t, Collection::BufferQueue);
      }
      return 3;
    }
    case 15: {
      int32_t limit = ask_.speedLimits->speedLimit(nx, ny, nl, bit, f);
      if (limit >= 0) {
        t.limitTrack = limit;
        limitsChanged = true;
      }
      break;
    }
    case 16: {
      // The top of a ramp down: the cell below must be its foot.
      uint16_t below = nl > kLevelLowest ? world.grid.get(nx, ny, nl - 1) : kCellEmpty;
      int e2 = kExitNone, k2 = 0;
      bool c2 = false;
      if (nl >= -3) exitFor(t, below, dir, e2, k2, c2);
      if (nl < -3 || k2 != 18 || e2 != exit) {
        post(nl < -3 ? 5 : 4, &t, nx, ny, nl);
        return 0;
      }
      break;
    }
    case 17:
    case 18: exit = kExitNone; break;
    case 21: {
      int32_t speed = 0;
      int r = ask_.signalling->mainAspect(nx, ny, nl, bit, f, speed);
      // A signal cell without its element does not hold trains.
      if (r == 11) r = 1;
      if (r != 1) {
        t.limitSignal = 0;
        limitsChanged = true;
      }
      if (r == 2) {
        t.limitSignal2 = speed;
      } else if (r != 1) {
        t.updateTargetSpeed();
        block(kBlockSignal, nx, ny, nl);
        return 0;
      }
      releaseReservation(t);
      mark = true;
      break;
    }
    case 22:
    case 23:
    case 24: {
      int32_t a = ask_.signalling->caution(nx, ny, nl, kind, bit, f);
      if (a != -1) {
        t.limitSignal = kind == 22 ? 0 : a;
        limitsChanged = true;
      }
      if (kind == 24) {
        t.limitSignal2 = 0;
        limitsChanged = true;
        releaseReservation(t);
        mark = true;
      }
      break;
    }
    default: break;
  }
  if (limitsChanged) t.updateTargetSpeed();
  nh = CellEntry{nx, ny, nl, kCellEmpty, static_cast<uint8_t>(mark ? 0x80 : 0)};
  int result;
  if (exit <= 3) {
    result = 11;
  } else if (exit <= 7) {
    result = 21;
  } else if (exit == kExitKeep) {
    result = dir < 4 ? 10 : 20;
  } else {
    post(6, &t, nx, ny, nl);
    return 0;
  }
  if (exit <= 7) {
    DirectionStep s = directionStep(exit);
    t.dx = s.dx;
    t.dy = s.dy;
  }
  t.dz = kind == 16 ? -1 : 0;
  return result;
}

void TrainSystem::scaleChanged() {
  const uint32_t k = world.general.scaleFactor();
  for (auto& t : trains_)
    t->cellInterval = t->speed > 0 ? static_cast<int32_t>(k / static_cast<uint32_t>(t->speed)) : 0;
}

// ---- time points ----

bool TrainSystem::timePointWouldHold(const Train& t, int x, int y, int level, int dir) {
  if (t.categoryGroup == 3) return false;
  TrainAttrs a = attrsOf(t);
  int32_t limit = -1;
  uint32_t slot = 0;
  uint32_t answer = ask_.timePoints->timePointArrival(x, y, level, true, directionBit(dir), a, limit, slot);
  return (answer & ~0x70u) == 1;
}

void TrainSystem::timePointArrival(Train& t) {
  const CellEntry& h = t.cells[0];
  int exit, kind;
  bool check;
  const int dir = t.directionCode();
  exitFor(t, h.saved, dir, exit, kind, check);
  // Trains of category group 3 pass time points without asking.
  if ((kind != 8 && kind != 9) || t.categoryGroup == 3) return;
  const int x = h.x, y = h.y, level = h.level;
  TrainAttrs a = attrsOf(t);
  int32_t limit = -1;
  uint32_t slot = 0;
  const uint32_t answer = ask_.timePoints->timePointArrival(x, y, level, false, directionBit(dir), a, limit, slot);
  applyTimePointValues(t, a, x, y, level);
  if (limit >= 0) {
    t.limitTrack = limit;
    t.updateTargetSpeed();
  }
  // A late departure: keyed by the slot's second of the day, it replaces
  // the missed-departure message of that slot.
  if (answer & 0x20) {
    post(26, &t, x, y, level, static_cast<int32_t>(slot & 0x0FFFFFFF));
    trainEvent(t, x, y, level, kEventLeavesMissedSlot, static_cast<int32_t>(slot & 0x0FFFFFFF) % 86400);
  }
  if (answer & 0x40) t.flags |= kTrainReverseOnDeparture;
  const uint32_t what = answer & ~0x70u;
  if (what == 1) {
    leave(t);
    t.flags &= ~(kTrainBlocked | kTrainCloseUp);
    t.flags |= kTrainHeld;
    t.speed = 0;
    t.cellInterval = 0;
    t.countdown = 0;
    t.haltAt = 0;
    enter(t, Collection::Held);
    trainEvent(t, x, y, level, kEventHeld);
    if (onTrainRedraw) onTrainRedraw(t);
  } else if (what >= 2 && what <= 4) {
    // Halts as at a stop, for its own dwell time.
    if (t.flags & kTrainCloseUp) {
      t.flags &= ~kTrainCloseUp;
    } else {
      halt(t, 0, kind == 9, 2);
    }
  }
}

bool TrainSystem::closeUpAtTimePoint(Train& t, const Train& ahead, const CellEntry& c, int dir) {
  int e, k;
  bool ch;
  exitFor(t, c.saved, dir, e, k, ch);
  if ((k != 8 && k != 9) || t.categoryGroup == 3) return false;
  // Only a train the point would not hold, answered 3 or 4.
  TrainAttrs a = attrsOf(t);
  int32_t limit = -1;
  uint32_t slot = 0;
  const uint32_t answer =
      ask_.timePoints->timePointArrival(c.x, c.y, c.level, true, directionBit(dir), a, limit, slot) & ~0x70u;
  if (answer != 3 && answer != 4) return false;
  if (!ask_.stops->closeUp(c.x, c.y, c.level, (ahead.flags & kTrainCloseUp) != 0)) return false;
  t.flags |= kTrainCloseUp;
  halt(t, 0, false, 2);
  return true;
}

void TrainSystem::applyTimePointValues(Train& t, const TrainAttrs& a, int x, int y, int level) {
  const TrainAttrs before = attrsOf(t);
  const bool same =
      a.line == before.line && (a.number == 0 || a.number == before.number) && a.category == before.category &&
      a.categoryGroup == before.categoryGroup && a.flags2 == before.flags2 && a.vehicleClass == before.vehicleClass &&
      a.maxSpeed == before.maxSpeed && a.leadVehicle == before.leadVehicle && a.waitLimit == before.waitLimit &&
      a.dwellMin == before.dwellMin && a.dwellMax == before.dwellMax && a.acceleration == before.acceleration &&
      a.deceleration == before.deceleration &&
      std::equal(
          a.departures, a.departures + 6, before.departures,
          [](const auto& p, const auto& q) { return p.time == q.time && p.depot == q.depot && p.track == q.track; }) &&
      std::equal(a.calls, a.calls + 6, before.calls, [](const auto& p, const auto& q) {
        return p.time == q.time && p.depot == q.depot && p.track == q.track;
      });
  if (same) return;
  Train v = t;
  v.line = a.line;
  v.number = a.number;
  v.category = a.category;
  v.categoryGroup = a.categoryGroup;
  v.flags2 = a.flags2;
  v.vehicleClass = a.vehicleClass;
  v.maxSpeed = a.maxSpeed;
  v.leadVehicle = a.leadVehicle;
  v.waitLimit = a.waitLimit;
  v.dwellMin = a.dwellMin;
  v.dwellMax = a.dwellMax;
  v.acceleration = a.acceleration;
  v.deceleration = a.deceleration;
  for (size_t i = 0; i < 6; ++i) {
    v.departures[i] = {a.departures[i].time, a.departures[i].depot, a.departures[i].track};
    v.calls[i] = {a.calls[i].time, a.calls[i].depot, a.calls[i].track};
  }
  // Number 0 keeps the train's number. A free-number search that found
  // nothing (-1, event 28) or a number another train of the line has
  // (event 29) is refused; the other values are taken all the same.
  if (v.number == 0) {
    v.number = t.number;
  } else if (v.number < 0 || v.number > kMaxTrainNumber) {
    post(28, &t, x, y, level);
    v.number = t.number;
  } else if (Train* o = find(v.homeLine, v.number); o && o != &t) {
    post(29, &t, x, y, level);
    v.number = t.number;
  }
  if (applyTrainValues(t, v) == 3) {
    // A line that no longer exists: the train keeps its line.
    v.line = t.line;
    applyTrainValues(t, v);
  }
}

int TrainSystem::releaseHeld(int x, int y, int level, int32_t elapsed, bool mark, int32_t scheduled) {
  int entry = -1;
  Train* t = trainAt(x, y, level, &entry);
  if (!t || entry != 0 || !(t->flags & kTrainHeld)) return 0;
  leave(*t);
  t->flags &= ~kTrainHeld;
  if (t->flags & kTrainStopped) {
    // A train the user stopped loses its place but cannot take the slot:
    // the next held train does. It leaves when it is continued.
    return 0;
  }
  // Released now: it counts as departed, even when it still has to wait.
  trainEvent(*t, x, y, level, scheduled >= 0 ? kEventReleasedScheduled : kEventLeavesPlace, scheduled);
  if (mark) t->flags |= kTrainReverseOnDeparture;
  int32_t wait = 0;
  if (elapsed >= 0) {
    // Its own dwell time, counted from its arrival.
    const int lo = std::min(t->dwellMin, t->dwellMax), hi = std::max(t->dwellMin, t->dwellMax);
    const int d = lo + static_cast<int>(random.next(static_cast<uint32_t>(hi - lo + 1)));
    wait = d - elapsed;
  }
  int32_t speed = 0;
  int answer = 11;
  if (wait <= 0)
    answer = ask_.stops->departure(x, y, level, directionBit(std::max(t->directionCode(), 0)), filterOf(*t), speed);
  if (wait > 0 || answer == 5) {
    // It cannot leave yet: it waits in the halt queue, whose service asks
    // the departure signal.
    halt(*t, std::max(wait, 1), (t->flags & kTrainFarSide) != 0, 0);
    return 2;
  }
  if (answer == 2 && speed > 0 && (t->limitSignal == 0 || t->limitSignal > speed)) t->limitSignal = speed;
  if (answer == 3 && speed > 0 && (t->limitSignal2 == 0 || t->limitSignal2 > speed)) t->limitSignal2 = speed;
  t->updateTargetSpeed();
  t->waitCount = 0;
  depart(*t);
  return 1;
}

}  // namespace velk
