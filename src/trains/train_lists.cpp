// Train collections, lookups, creation and deletion, the line and depot
// operations that depend on trains, and the user's train commands.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "layout/forms.h"
#include "sim/clock.h"
#include "trains/train_system.h"

namespace velk {

// Searches the eight codes for the one whose step equals (dx, dy) and returns -1 when none does,
// for example for a standing step of (0, 0).
int directionCodeOf(int dx, int dy) {
  for (int c = 0; c < 8; ++c) {
    DirectionStep s = directionStep(c);
    if (s.dx == dx && s.dy == dy) return c;
  }
  return -1;
}

int Train::directionCode() const { return directionCodeOf(dx, dy); }

// ---- chains ----

void TrainChain::pushFront(Train* t) {
  // Every change to a chain bumps version, so code that holds the old value can tell that the
  // chain changed under it.
  ++version;
  t->prev = nullptr;
  t->next = head;
  if (head)
    head->prev = t;
  else
    tail = t;
  head = t;
  ++size;
}

void TrainChain::pushBack(Train* t) {
  ++version;
  t->next = nullptr;
  t->prev = tail;
  if (tail)
    tail->next = t;
  else
    head = t;
  tail = t;
  ++size;
}

void TrainChain::insertBefore(Train* at, Train* t) {
  // A null position means "before nothing", so the train goes to the end; queueInsert relies on
  // this when the new delay outlasts the whole queue.
  if (!at) {
    pushBack(t);
    return;
  }
  ++version;
  t->next = at;
  t->prev = at->prev;
  if (at->prev)
    at->prev->next = t;
  else
    head = t;
  at->prev = t;
  ++size;
}

// Clears t's own links and fixes head or tail when t was at an end; t must really be in this
// chain, or size and the neighbours' links go wrong.
void TrainChain::unlink(Train* t) {
  ++version;
  if (t->prev)
    t->prev->next = t->next;
  else
    head = t->next;
  if (t->next)
    t->next->prev = t->prev;
  else
    tail = t->prev;
  t->prev = t->next = nullptr;
  --size;
}

// The bucket index is only read for Collection::Bucket; every other collection has a single chain.
TrainChain& TrainSystem::chainOf(Collection c, int bucket) {
  switch (c) {
    case Collection::Running: return running_;
    case Collection::Bucket: return buckets_[bucket];
    case Collection::Depot: return depotList_;
    case Collection::Held: return held_;
    case Collection::HaltQueue: return haltQueue_;
    case Collection::DepartureQueue: return departureQueue_;
    case Collection::BufferQueue: return bufferQueue_;
    case Collection::None: break;
  }
  return running_;  // not reached for None
}

void TrainSystem::enter(Train& t, Collection c) {
  // Leaving first means a train is never in two chains at once, and re-entering the same
  // collection moves it rather than duplicating it.
  leave(t);
  // A train stopped by the user stays in no collection until it is
  // continued; its flags and delay say where it goes then.
  if (c != Collection::None && (t.flags & kTrainStopped)) return;
  t.in = c;
  switch (c) {
    case Collection::None: break;
    case Collection::Running:
    case Collection::Depot:
    case Collection::Held: chainOf(c, 0).pushFront(&t); break;
    case Collection::Bucket:
      // Buckets are filled round-robin: after clearAll sets lastBucket_ to 9, the first train goes
      // to bucket 0, the next to 1, and so on back to 0 after 9.
      lastBucket_ = (lastBucket_ + 1) % 10;
      t.bucket = lastBucket_;
      buckets_[t.bucket].pushBack(&t);
      break;
    case Collection::HaltQueue:
    case Collection::DepartureQueue:
    // The three queues are ordered by delay, so they go through queueInsert with the train's own
    // delay rather than a plain push.
    case Collection::BufferQueue: queueInsert(chainOf(c, 0), c, t, t.delay); break;
  }
}

void TrainSystem::leave(Train& t) {
  if (t.in == Collection::None) return;
  // A queue member goes through queueRemove, which also turns its delta back into an absolute
  // delay and resets t.in itself.
  if (t.in == Collection::HaltQueue || t.in == Collection::DepartureQueue || t.in == Collection::BufferQueue) {
    queueRemove(t);
    return;
  }
  chainOf(t.in, t.bucket).unlink(&t);
  t.in = Collection::None;
  t.bucket = 0;
}

void TrainSystem::toRunning(Train& t, bool front) {
  // Read before leave(), which resets t.in, so the sound only plays for a train that was not
  // already running.
  const bool starts = t.in != Collection::Running;
  leave(t);
  t.speed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  t.overrunCount = 0;
  // The motion state was still reset above, so a stopped train later continues from a standstill.
  if (t.flags & kTrainStopped) return;  // runs when it is continued
  t.in = Collection::Running;
  if (front)
    running_.pushFront(&t);
  else
    running_.pushBack(&t);
  if (starts && playTrainSound) playTrainSound(t, 2);  // its running sound as it starts
}

void TrainSystem::toBucket(Train& t) {
  leave(t);
  t.speed = 0;
  t.cellInterval = 0;
  enter(t, Collection::Bucket);
}

// Delta queue: each train's delay counts from the train before it.
void TrainSystem::queueInsert(TrainChain& q, Collection c, Train& t, int32_t delay) {
  t.in = c;
  // Negative delays count as zero. Example: with delays 3, 2 (absolute 3, 5), inserting 4 passes
  // the 3 (d becomes 1), stops at the 2, cuts it to 1 and stores 1, giving 3, 1, 1 (absolute 3, 4,
  // 5).
  int32_t d = std::max(delay, 0);
  Train* at = q.head;
  while (at && at->delay <= d) {
    d -= at->delay;
    at = at->next;
  }
  // The train after the new one now counts from the new one, so its delta shrinks by what the new
  // train adds, and its absolute time stays the same.
  if (at) at->delay -= d;
  t.delay = d;
  q.insertBefore(at, &t);
}

void TrainSystem::queueRemove(Train& t) {
  TrainChain& q = chainOf(t.in, 0);
  int32_t absolute = 0;
  // Sums the deltas up to and including t, which gives t's absolute remaining delay; the loop
  // breaks on t, so t must be in this queue.
  for (Train* p = q.head; p; p = p->next) {
    absolute += p->delay;
    if (p == &t) break;
  }
  // Handing t's delta to its successor keeps every later train's absolute time unchanged.
  if (t.next) t.next->delay += t.delay;
  q.unlink(&t);
  // The absolute delay is kept, so a stopped train put back with enter() waits only what it had
  // left.
  t.delay = absolute;
  t.in = Collection::None;
}

// All trains whose time has come are served in one second, in queue order.
void TrainSystem::serveQueue(Collection c) {
  TrainChain& q = chainOf(c, 0);
  std::vector<Train*> due;
  // Only the head is decremented, because every later delay counts from it. Example: deltas 0, 0,
  // 2 serve the first two trains and leave the third at 1.
  while (q.head) {
    if (q.head->delay > 0) {
      --q.head->delay;
      break;
    }
    Train* t = q.head;
    q.unlink(t);
    t->in = Collection::None;
    t->delay = 0;
    due.push_back(t);
  }
  // Served after the pass, so that a train put back into this queue does
  // not take this second's decrement.
  for (Train* t : due) {
    switch (c) {
      case Collection::HaltQueue: {
        // The departure signal of the stop at the head decides.
        const CellEntry& h = t->cells[0];
        int32_t speed = 0;
        // The head cell and the train's direction are passed to the stop; an unknown direction
        // (-1) is sent as code 0.
        int r = ask_.stops->departure(h.x, h.y, h.level, directionBit(std::max(t->directionCode(), 0)), filterOf(*t),
                                      speed);
        if (r == 5) {
          // Asked again ten seconds later.
          if (t->waitLimit > 0 && t->waitCount >= t->waitLimit) post(17, t, h.x, h.y, h.level, t->waitCount);
          t->waitCount += 10;
          t->blockKind = kBlockDeparture;
          t->blockCell = {h.x, h.y, h.level};
          // A delay of 9 gives ten seconds: nine decrements on the next calls, then service on the
          // tenth, since this second's decrement is already past.
          t->delay = 9;
          enter(*t, Collection::HaltQueue);
          break;
        }
        // Results 2 and 3 can only lower the two signal limits; a zero limit counts as unset and
        // takes the new speed.
        if (r == 2 && speed > 0 && (t->limitSignal == 0 || t->limitSignal > speed)) t->limitSignal = speed;
        if (r == 3 && speed > 0 && (t->limitSignal2 == 0 || t->limitSignal2 > speed)) t->limitSignal2 = speed;
        t->updateTargetSpeed();
        t->flags &= ~(kTrainHalted | kTrainFarSide);
        t->waitCount = 0;
        depart(*t);
        break;
      }
      case Collection::DepartureQueue: {
        // The flag is read before it is cleared, so the turn happens once, before the train is put
        // among the running trains.
        bool reverseFirst = t->flags & kTrainReverseOnDeparture;
        t->flags &= ~(kTrainDeparting | kTrainReverseOnDeparture);
        if (reverseFirst) reverse(*t, false);
        toRunning(*t);
        break;
      }
      case Collection::BufferQueue:
        t->flags &= ~kTrainBufferWait;
        toRunning(*t);
        break;
      default: break;
    }
  }
}

void TrainSystem::departureQueueStep() { serveQueue(Collection::DepartureQueue); }
void TrainSystem::haltQueueStep() { serveQueue(Collection::HaltQueue); }
void TrainSystem::bufferStopQueueStep() { serveQueue(Collection::BufferQueue); }

// The collection a train's flags name (in this priority).
void TrainSystem::placeByFlags(Train& t) {
  uint32_t f = t.flags;
  // Stopped or parked wins over every other flag, so such a train is taken out of all collections.
  if (f & (kTrainStopped | kTrainParked)) {
    leave(t);
  } else if (f & kTrainStored) {
    enter(t, Collection::Depot);
  } else if (f & kTrainHeld) {
    enter(t, Collection::Held);
  } else if (f & kTrainDeparting) {
    enter(t, Collection::DepartureQueue);
  } else if (f & kTrainHalted) {
    enter(t, Collection::HaltQueue);
  } else if (f & kTrainBufferWait) {
    enter(t, Collection::BufferQueue);
  } else if (f & (kTrainAtExit | kTrainBlocked)) {
    enter(t, Collection::Bucket);
  } else {
    enter(t, Collection::Running);
  }
}

void TrainSystem::assignCode(Train& t) {
  // A train keeps its code once it has one; codes cycle through 256 values from kTrainFirst,
  // starting again at the first after clearAll.
  if (t.coded) return;
  lastCode_ = (lastCode_ + 1) % 256;
  setCode(t, static_cast<uint16_t>(kTrainFirst + lastCode_));
}

void TrainSystem::setCode(Train& t, uint16_t code) {
  // Dropping first removes the train from its old code's bucket, so a train is listed under one
  // code only.
  dropCode(t);
  t.trainCode = code;
  t.coded = true;
  // Several trains can share a code; the bucket lists them all, and coveringTrain tells them apart
  // by their cells.
  codeBuckets_[code - kTrainFirst].push_back(&t);
}

void TrainSystem::dropCode(Train& t) {
  if (!t.coded) return;
  std::vector<Train*>& b = codeBuckets_[t.trainCode - kTrainFirst];
  // The train must be in its bucket: a coded train that is missing would pass end() to erase.
  b.erase(std::find(b.begin(), b.end(), &t));
  t.coded = false;
}

// ---- cells ----

Train* TrainSystem::coveringTrain(int x, int y, int level, uint16_t word, const Train* except, int* entry) const {
  if (!isTrainMark(word)) return nullptr;
  for (Train* t : codeBuckets_[word - kTrainFirst]) {
    if (t == except) continue;
    const CellEntry& h = t->cells[0];
    // A quick check against a box around the head cell skips trains too far away before their
    // cells are scanned one by one.
    int reach = t->cellCount() + 1;
    if (std::abs(h.x - x) > reach || std::abs(h.y - y) > reach) continue;
    for (size_t i = 0; i < t->cells.size(); ++i) {
      const CellEntry& e = t->cells[i];
      // Only covering entries count, so a train's cell that holds nothing underneath is not
      // matched.
      if (e.covers() && e.x == x && e.y == y && e.level == level) {
        if (entry) *entry = static_cast<int>(i);
        return t;
      }
    }
  }
  return nullptr;
}

void TrainSystem::cover(Train& t, CellEntry& e) {
  uint16_t w = world.grid.get(e.x, e.y, e.level);
  if (isTrainMark(w)) {
    // Already this train's cell (a second re-attach) keeps its saved word;
    // another train's cell is not taken.
    if (w != t.trainCode || coveringTrain(e.x, e.y, e.level, w, &t, nullptr)) e.saved = kCellEmpty;
    return;
  }
  // An empty cell, or a train without a code, is not marked at all.
  if (w == kCellEmpty || !t.coded) {
    e.saved = kCellEmpty;
    return;
  }
  // Track words lose their reservation mark, so uncovering puts back the track without a stale
  // reservation.
  e.saved = w <= kTrackMax ? static_cast<uint16_t>(w & ~kReservationMark) : w;
  world.grid.set(e.x, e.y, e.level, t.trainCode);
}

void TrainSystem::uncover(Train& t, CellEntry& e) {
  if (!e.covers()) return;
  // The cell is only restored while it still shows this train's code, so a cell written over since
  // then is left alone.
  if (world.grid.get(e.x, e.y, e.level) == t.trainCode) world.grid.set(e.x, e.y, e.level, e.saved);
  e.saved = kCellEmpty;
}

void TrainSystem::freeRear(Train& t) {
  // The rear cell is only freed when the length plus substep reach exactly into the last cell
  // entry.
  if (Train::cellsFor(t.length + t.substep) != t.lastCell) return;
  CellEntry& rear = t.cells[static_cast<size_t>(t.lastCell)];
  if (rear.covers()) uncover(t, rear);
}

void TrainSystem::removeFromLayout(Train& t) {
  releaseReservation(t);
  for (CellEntry& e : t.cells) uncover(t, e);
  if (onTrainRedraw) onTrainRedraw(t);
}

// Vehicles over the cells: four quarter-steps per cell, a vehicle takes
// length / 8 of them (at least one); each cell counts the vehicle fronts in
// it (at most 7).
void TrainSystem::attachToGrid(Train& t) {
  // The low three bits hold the vehicle count and are cleared first; the upper bits are kept.
  for (CellEntry& e : t.cells) e.flags &= 0xF8;
  int q = 0;
  int n = t.cellCount();
  for (const VehicleEntry& v : t.vehicles) {
    // Example: vehicles of length 16, 16 and 40 start at quarter-steps 0, 2 and 4, so cell 0
    // counts two fronts and cell 1 counts one; min() keeps a very long train within index n.
    int cell = std::min(q / 4, n);
    CellEntry& e = t.cells[static_cast<size_t>(cell)];
    if ((e.flags & 7) < 7) ++e.flags;
    q += std::max(1, v.length / 8);
  }
}

// ---- lookups ----

Train* TrainSystem::find(uint32_t homeLine, int32_t number) const {
  for (const auto& t : trains_) {
    // A number of 0 matches any number on the line, and gives the first such train in the sorted
    // list.
    if (t->homeLine == homeLine && (number == 0 || t->number == number)) return t.get();
  }
  return nullptr;
}

Train* TrainSystem::bySerial(uint64_t serial) const {
  for (const auto& t : trains_) {
    if (t->serial == serial) return t.get();
  }
  return nullptr;
}

Train* TrainSystem::trainAt(int x, int y, int level, int* entry) const {
  // Set before any check, so a caller sees -1 whenever no train is found.
  if (entry) *entry = -1;
  if (!inGridRange(x, y, level)) return nullptr;
  return coveringTrain(x, y, level, world.grid.get(x, y, level), nullptr, entry);
}

Train* TrainSystem::reservedBy(int x, int y, int level) const {
  auto it = reserved_.find(gridKey(x, y, level));
  return it == reserved_.end() ? nullptr : it->second;
}

uint16_t TrainSystem::symbolUnderTrain(int x, int y, int level) const {
  int i;
  Train* t = trainAt(x, y, level, &i);
  // Gives the word saved under the covering entry, or empty when no train covers the cell.
  return t && i >= 0 ? t->cells[static_cast<size_t>(i)].saved : kCellEmpty;
}

bool TrainSystem::setSymbolUnderTrain(int x, int y, int level, uint16_t word) {
  int i;
  Train* t = trainAt(x, y, level, &i);
  // An empty word is refused, since an entry with an empty saved word would no longer count as
  // covering the cell.
  if (!t || i < 0 || word == kCellEmpty) return false;
  t->cells[static_cast<size_t>(i)].saved = word;
  return true;
}

namespace {

bool masterBefore(const LineTable& lines, const Train& a, const Train& b) {
  int ia = lines.indexOf(a.homeLine), ib = lines.indexOf(b.homeLine);
  // Trains are ordered by the line's position in the line table, then by number.
  if (ia != ib) return ia < ib;
  return a.number < b.number;
}

}  // namespace

void TrainSystem::sortTrains() {
  // A stable sort keeps trains that compare equal in their current order.
  std::stable_sort(
      trains_.begin(), trains_.end(),
      [&](const std::unique_ptr<Train>& a, const std::unique_ptr<Train>& b) { return masterBefore(lines, *a, *b); });
}

int TrainSystem::createTrain(std::unique_ptr<Train> tp, uint16_t placeDepot, int placeTrack) {
  Train& t = *tp;
  // Each failed check on the train's own values returns 3, a taken line and number returns 1, and
  // a missing depot track returns 4.
  if (!lines.exists(t.homeLine) || (t.line != 0 && !lines.exists(t.line))) return 3;
  if (t.number < 1 || t.number > kMaxTrainNumber) return 3;
  if (t.vehicles.empty() || t.vehicleCount() > kMaxTrainVehicles) return 3;
  int32_t length = 0;
  for (const VehicleEntry& v : t.vehicles) {
    if (v.length < 1 || v.length > 256) return 3;
    length += v.length;
  }
  if (length > kMaxTrainLength) return 3;
  if (t.maxSpeed < 1 || t.maxSpeed > kMaxSpeed) return 3;
  if (find(t.homeLine, t.number)) return 1;
  const DepotTrack* home = depots.track(t.homeDepot, t.homeTrack);
  if (t.homeDepot != 0 && !home) return 4;
  // A given place overrides where the train is put, but its home depot and track stay as they
  // were.
  if (placeDepot != 0) {
    home = depots.track(placeDepot, placeTrack);
    if (!home) return 4;
  }
  t.length = length;
  if (t.leadVehicle < 0 || t.leadVehicle >= t.vehicleCount()) t.leadVehicle = 0;
  // All cell entries start on the depot cell, and none of them has a saved word.
  t.cells.assign(static_cast<size_t>(Train::cellsFor(length)) + 1, CellEntry());
  t.lastCell = t.cellCount();
  for (CellEntry& e : t.cells) {
    e.x = home ? home->x : 0;
    e.y = home ? home->y : 0;
    e.level = home ? home->level : 0;
  }
  // Assigning the flags outright also clears kTrainStopped, so the enter() below always puts the
  // train into the depot list.
  t.flags = kTrainStored;
  t.countdown = 1;
  t.countdownStep = 10;
  t.speed = t.targetSpeed = t.limitTrack = t.limitSignal = t.limitSignal2 = 0;
  t.cellInterval = 0;
  t.logId = -1;
  t.substep = 0;
  t.delay = 0;
  t.coded = false;
  t.serial = ++lastSerial_;
  t.setAccelerations(t.acceleration, t.deceleration);
  attachToGrid(t);
  Train* raw = tp.get();
  // upper_bound keeps trains_ sorted and puts the new train after any trains that compare equal to
  // it.
  auto pos = std::upper_bound(trains_.begin(), trains_.end(), raw,
                              [&](Train* a, const std::unique_ptr<Train>& b) { return masterBefore(lines, *a, *b); });
  trains_.insert(pos, std::move(tp));
  enter(*raw, Collection::Depot);
  world.markModified();
  return 0;
}

int TrainSystem::remakeTrain(const Train& record, uint16_t placeDepot, int placeTrack) {
  auto t = std::make_unique<Train>(record);
  // The record's links and cells belonged to the train it was taken from.
  t->prev = t->next = nullptr;
  t->in = Collection::None;
  t->bucket = 0;
  t->coded = false;
  // The copied code must not be used, since dropCode would then look in a bucket that does not
  // list this train.
  t->trainCode = 0xBF00;
  t->reservation.clear();
  t->reservedCells = 0;
  Train* raw = t.get();
  if (const int r = createTrain(std::move(t), placeDepot, placeTrack); r != 0) return r;
  // Restored after createTrain, which overwrites flags with kTrainStored.
  raw->flags |= record.flags & (kTrainTarget | kTrainMarker | kTrainReversed);
  // A depot deleted since then is no longer named, as after a load.
  if ((raw->flags & kTrainTarget) && !depots.byId(raw->targetDepot)) raw->flags &= ~(kTrainTarget | kTrainMarker);
  for (auto* table : {&raw->calls, &raw->departures}) {
    for (TimetableEntry& e : *table) {
      if (e.depot != 0 && !depots.byId(e.depot)) e = TimetableEntry();
    }
  }
  // The serial goes back to the record's, though lastSerial_ has already moved on in createTrain.
  raw->serial = record.serial;
  return 0;
}

std::unique_ptr<Train> TrainSystem::takeOut(Train& t) {
  // Order matters: the time point is left while kTrainHeld and the cells still hold, then cells
  // and reservation, collection and code are released before the pointer leaves trains_.
  if (controlled_ == &t) releaseControl();
  leaveTimePoint(t);
  removeFromLayout(t);
  leave(t);
  dropCode(t);
  for (auto it = trains_.begin(); it != trains_.end(); ++it) {
    if (it->get() == &t) {
      std::unique_ptr<Train> p = std::move(*it);
      trains_.erase(it);
      return p;
    }
  }
  // A train that is not listed gives null, after it has been released from everything else.
  return nullptr;
}

void TrainSystem::takeControl(Train& t, bool switchDecisions) {
  // Only one train is under control at a time; taking another one releases the first.
  if (controlled_ && controlled_ != &t) releaseControl();
  controlled_ = &t;
  t.flags |= kTrainManual;
  if (switchDecisions) {
    t.flags |= kTrainManualSwitches;
    // Choosing the switches by hand drops any reservation the train holds.
    releaseReservation(t);
  } else {
    t.flags &= ~kTrainManualSwitches;
  }
  if (onTrainRedraw) onTrainRedraw(t);
  if (onControlChanged) onControlChanged(&t);
}

void TrainSystem::releaseControl() {
  Train* t = controlled_;
  if (!t) return;
  controlled_ = nullptr;
  // Clears every runtime flag, the manual ones among them.
  t->flags &= ~kTrainRuntimeFlags;
  if (onTrainRedraw) onTrainRedraw(*t);
  if (onControlChanged) onControlChanged(nullptr);
}

int TrainSystem::replaceStoredTrain(Train& old, std::unique_ptr<Train> fresh, Train** created) {
  // Returns 5 for a train that is not stored, 1 when another train has the wanted number, and 6
  // when the line has no free number.
  if (!(old.flags & kTrainStored)) return 5;
  const uint32_t line = fresh->homeLine;
  const int32_t wanted = fresh->number;
  if (Train* other = find(line, wanted); other && other != &old) return 1;
  // The fresh train is created under a free number first, because it may want the old train's own
  // number. Example: old and fresh are both 7 and 1 is free, so fresh is made as 1, the old train
  // is deleted, and fresh becomes 7.
  const int32_t temporary = nextFreeNumber(line, 1);
  if (temporary == 0) return 6;
  fresh->number = temporary;
  // A copy of a listed train carries its links and collection: the new
  // train starts outside every collection.
  fresh->prev = fresh->next = nullptr;
  fresh->in = Collection::None;
  fresh->bucket = 0;
  fresh->coded = false;
  fresh->trainCode = 0xBF00;
  fresh->reservation.clear();
  fresh->reservedCells = 0;
  Train* raw = fresh.get();
  if (const int r = createTrain(std::move(fresh)); r != 0) return r;
  deleteTrain(old);
  raw->number = wanted;
  // Setting the number directly bypasses the sorted insert, so the list is sorted again.
  sortTrains();
  if (created) *created = raw;
  return 0;
}

int TrainSystem::applyTrainValues(Train& t, const Train& v) {
  if (Train* other = find(v.homeLine, v.number); other && other != &t) return 1;
  if (!lines.exists(v.homeLine) || (v.line != 0 && !lines.exists(v.line))) return 3;
  if (v.homeDepot != 0 && !depots.track(v.homeDepot, v.homeTrack)) return 3;
  // These values decide which way the train may take, so a change to any of them while reserving
  // drops the reservation and looks again.
  const bool identity = v.line != t.line || v.number != t.number || v.category != t.category ||
                        v.categoryGroup != t.categoryGroup || v.flags2 != t.flags2 || v.vehicleClass != t.vehicleClass;
  const bool recheck = identity && (t.flags & kTrainReserving);
  if (recheck) releaseReservation(t);
  t.homeLine = v.homeLine;
  t.line = v.line;
  t.number = v.number;
  t.homeDepot = v.homeDepot;
  t.homeTrack = v.homeTrack;
  t.calls = v.calls;
  t.departures = v.departures;
  t.maxSpeed = v.maxSpeed;
  // A stored train keeps no speed limits.
  if (t.flags & kTrainStored) {
    t.limitTrack = t.limitSignal = t.limitSignal2 = 0;
    t.targetSpeed = 0;
  } else {
    t.limitTrack = v.limitTrack;
    t.limitSignal = v.limitSignal;
    t.limitSignal2 = v.limitSignal2;
    t.updateTargetSpeed();
  }
  t.setAccelerations(v.acceleration, v.deceleration);
  t.dwellMin = v.dwellMin;
  t.dwellMax = v.dwellMax;
  // A lead vehicle outside the train's vehicles falls back to the first one.
  t.leadVehicle = v.leadVehicle >= 0 && v.leadVehicle < t.vehicleCount() ? v.leadVehicle : 0;
  t.waitLimit = v.waitLimit;
  t.category = v.category;
  t.categoryDefault = v.categoryDefault;
  t.categoryGroup = v.categoryGroup;
  t.categoryGroupDefault = v.categoryGroupDefault;
  t.vehicleClass = v.vehicleClass;
  t.flags2 = v.flags2;
  t.text = v.text;
  // The way ahead is looked for anew with the new values.
  if (recheck && !(t.flags2 & 0x8)) pathCheck(t, true);
  sortTrains();
  world.markModified();
  return 0;
}

void TrainSystem::deleteTrain(Train& t) {
  takeOut(t);
  world.markModified();
}

int32_t TrainSystem::nextFreeNumber(uint32_t line, int32_t from) const {
  // A linear search from max(from, 1) upward; returns 0 when every number up to kMaxTrainNumber is
  // taken.
  for (int32_t n = std::max(from, 1); n <= kMaxTrainNumber; ++n) {
    if (!find(line, n)) return n;
  }
  return 0;
}

int32_t TrainSystem::lastFreeNumber(uint32_t line, int32_t from) const {
  // The same search downward from min(from, kMaxTrainNumber); returns 0 when nothing is free down
  // to 1.
  for (int32_t n = std::min(from, kMaxTrainNumber); n >= 1; --n) {
    if (!find(line, n)) return n;
  }
  return 0;
}

void TrainSystem::clearAll() {
  releaseControl();
  for (auto& t : trains_) {
    // Cells are uncovered before the trains are destroyed, so the grid keeps no train marks.
    removeFromLayout(*t);
    leave(*t);
  }
  trains_.clear();
  for (auto& b : codeBuckets_) b.clear();
  reserved_.clear();
  // These values make the next bucket 0 and the next code kTrainFirst.
  lastBucket_ = 9;
  lastCode_ = 255;
  ticks_ = 0;
}

// ---- lines and depots ----

LineUsage TrainSystem::lineUsage(uint32_t id) const {
  LineUsage u;
  for (const auto& t : trains_) {
    // A train with no current line runs as its home line.
    uint32_t runs = t->line ? t->line : t->homeLine;
    if (t->homeLine == id) {
      ++u.home;
      if ((t->flags & kTrainStored) && runs == id) ++u.storedAsHome;
      if (runs != id) ++u.homeRunningOther;
    } else if (runs == id && !(t->flags & kTrainStored)) {
      ++u.othersRunningThis;
    }
  }
  return u;
}

namespace {

bool ignored(const Train& t, const std::vector<const Train*>& ignoring) {
  return std::find(ignoring.begin(), ignoring.end(), &t) != ignoring.end();
}

}  // namespace

int TrainSystem::lineInUse(uint32_t id, const std::vector<const Train*>& ignoring) const {
  // Returns 1 for an unknown line, 2 when a train has it as its home line, and 3 when a train runs
  // as it.
  if (!lines.exists(id)) return 1;
  for (const auto& t : trains_) {
    if (t->homeLine == id && !ignored(*t, ignoring)) return 2;
  }
  // Any train that runs as this line, stored ones included: a stored train
  // keeps its current line, and the id could later name another line.
  for (const auto& t : trains_) {
    if (t->line == id && !ignored(*t, ignoring)) return 3;
  }
  return 0;
}

int TrainSystem::deleteLine(uint32_t id) {
  // The line is only removed when no train uses it.
  if (const int r = lineInUse(id); r != 0) return r;
  lines.remove(id);
  world.markModified();
  return 0;
}

int TrainSystem::renameMoveLine(uint32_t id, std::u16string_view name, int64_t position) {
  int r = lines.renameMove(id, name, position);
  // A rename or move can change the line order, which sorts the trains, so they are sorted again.
  if (r == 0) {
    sortTrains();
    world.markModified();
  }
  return r;
}

int TrainSystem::createDepotTrack(int x, int y, int level, int number, std::u16string_view name) {
  uint16_t w = world.grid.symbolInRange(x, y, level);
  // Under a train the symbol is read from the word it saved.
  if (isTrainMark(world.grid.getInRange(x, y, level))) w = symbolUnderTrain(x, y, level);
  int form = w <= kTrackMax ? FormIndex(w) : 0;
  // Only the four symbol forms from 148 to 151 can hold a depot track; others return 2.
  if (form < 148 || form > 151) return 2;
  // The first direction of the symbol's pair: right, down, down-right,
  // down-left.
  static const uint32_t kFirst[4] = {8, 2, 16, 64};
  uint32_t dir = kFirst[form - 148];
  // A track of that name and number elsewhere moves here with its stored
  // trains.
  GridKey old{-1, -1, 0};
  // The old track's cell is read before createTrack moves it, so the stored trains on it can be
  // found afterwards.
  if (int found = depots.find(name, number); found > 0) {
    if (const DepotTrack* t = depots.track(static_cast<uint16_t>(found), number)) old = {t->x, t->y, t->level};
  }
  uint16_t id = 0;
  int r = depots.createTrack(x, y, level, number, name, dir, &id);
  if (r == 1) {
    // The moved track keeps its direction when it fits the new cell's
    // symbol, else it takes the first direction of the symbol's pair.
    static const uint32_t kSecond[4] = {4, 1, 32, 128};
    DepotTrack* moved = depots.track(id, number);
    // kSecond holds the other direction of each pair in kFirst.
    if (moved && moved->direction != dir && moved->direction != kSecond[form - 148]) moved->direction = dir;
    for (auto& tr : trains_) {
      const CellEntry& h = tr->cells[0];
      // Only stored trains whose head stands on the old cell are moved.
      if (!(tr->flags & kTrainStored) || h.x != old.x || h.y != old.y || h.level != old.level) continue;
      for (CellEntry& e : tr->cells) {
        e.x = x;
        e.y = y;
        e.level = level;
      }
    }
  }
  // Results 0 and 1 both changed the depots.
  if (r <= 1) world.markModified();
  return r;
}

int TrainSystem::depotTrackInUse(uint16_t id, int number, const std::vector<const Train*>& ignoring) const {
  const DepotTrack* dt = depots.track(id, number);
  if (!dt) return 1;
  for (const auto& t : trains_) {
    if (ignored(*t, ignoring)) continue;
    const CellEntry& h = t->cells[0];
    bool here = h.x == dt->x && h.y == dt->y && h.level == dt->level;
    // Returns 2 for a stored or exiting train on the track's cell, 3 for a home track, 4 for a
    // timetable entry, 5 for a depot target.
    if (here && (t->flags & (kTrainStored | kTrainAtExit))) return 2;
  }
  for (const auto& t : trains_) {
    if (t->homeDepot == id && t->homeTrack == number && !ignored(*t, ignoring)) return 3;
  }
  for (const auto& t : trains_) {
    if (ignored(*t, ignoring)) continue;
    for (const auto* table : {&t->calls, &t->departures}) {
      for (const TimetableEntry& e : *table) {
        // An entry without a depot means the home depot. Its track is taken from the low 15 bits,
        // and track 0 matches any track.
        uint16_t d = e.depot ? e.depot : t->homeDepot;
        // Only entries with a time count.
        if (e.time && d == id && ((e.track & 0x7FFF) == number || (e.track & 0x7FFF) == 0)) return 4;
      }
    }
  }
  for (const auto& t : trains_) {
    if ((t->flags & kTrainTarget) && t->targetDepot == id && (t->targetTrack & 0x7FFF) == number &&
        !ignored(*t, ignoring))
      return 5;
  }
  return 0;
}

int TrainSystem::deleteDepotTrack(uint16_t id, int number) {
  if (const int r = depotTrackInUse(id, number); r != 0) return r;
  depots.removeTrack(id, number);
  world.markModified();
  return 0;
}

void TrainSystem::deleteAreaObjects(const int* box) {
  // The box holds six values, passed on in order.
  dispatcher.deleteArea(box[0], box[1], box[2], box[3], box[4], box[5]);
}

// ---- commands ----

bool TrainSystem::leaveTimePoint(Train& t) {
  if (!(t.flags & kTrainHeld)) return false;
  t.flags &= ~kTrainHeld;
  const CellEntry& h = t.cells[0];
  // The result is whether the point answered 1 when the train left it.
  const bool mark = ask_.timePoints->timePointLeft(h.x, h.y, h.level) == 1;
  trainEvent(t, h.x, h.y, h.level, kEventLeavesPlace);
  return mark;
}

void TrainSystem::release(Train& t) {
  if (t.flags & kTrainHeld) {
    // A point that answers 1 makes the train turn about when it departs.
    if (leaveTimePoint(t)) t.flags |= kTrainReverseOnDeparture;
    depart(t);
  } else if (t.in == Collection::HaltQueue) {
    leave(t);
    t.flags &= ~(kTrainHalted | kTrainFarSide);
    depart(t);
  } else if (t.in == Collection::BufferQueue) {
    t.flags &= ~kTrainBufferWait;
    toRunning(t);
  }
}

int TrainSystem::stop(Train& t) {
  if (t.flags & kTrainStopped) return 1;
  // The train leaves its collection but keeps what it waited for: its
  // standing flags, and in a queue its remaining delay, so that continuing
  // puts it back where it was (never into the running list a second time).
  leave(t);
  // Stopping ends parking, so continuing never brings back a parked train.
  t.flags &= ~kTrainParked;
  t.flags |= kTrainStopped;
  t.speed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  return 0;
}

int TrainSystem::continueTrain(Train& t) {
  if (!(t.flags & kTrainStopped)) return 1;
  t.flags &= ~kTrainStopped;
  // The flags decide where the train goes back to.
  placeByFlags(t);
  return 0;
}

int TrainSystem::reverseCommand(Train& t) {
  // Returns 1 for a stored train and 2 for one at the exit or one that reverse() refuses.
  if (t.flags & kTrainStored) return 1;
  if (t.flags & kTrainAtExit) return 2;
  if (t.flags & kTrainHeld) {
    // It turns about anyway: a point that marks the trains it lets go does
    // not turn it a second time.
    leaveTimePoint(t);
    depart(t);
  }
  if (!reverse(t, false)) return 2;
  t.speed = 0;
  t.cellInterval = 0;
  t.countdown = 0;
  return 0;
}

int TrainSystem::park(Train& t) {
  if (t.flags & (kTrainStored | kTrainParked)) return 2;
  if (t.flags & kTrainAtExit) return 3;
  // Returns 3 when the train is at the exit or any of its cells is not covering the layout.
  for (int i = 0; i < t.cellCount(); ++i) {
    if (!t.cells[static_cast<size_t>(i)].covers()) return 3;
  }
  // A parked train holds no way ahead.
  releaseReservation(t);
  // A stopped train is already out of every collection; clearing kTrainStopped here makes it
  // parked instead.
  if (t.flags & kTrainStopped) {
    t.flags &= ~kTrainStopped;
  } else {
    leave(t);
  }
  // Every waiting flag and the delay are cleared, so a parked train has nothing left to wait for.
  t.flags &= ~(kTrainHeld | kTrainHalted | kTrainFarSide | kTrainDeparting | kTrainBufferWait | kTrainBlocked);
  t.flags |= kTrainParked;
  t.delay = 0;
  t.speed = 0;
  t.cellInterval = 0;
  return 0;
}

// ---- timetables ----

namespace {

bool timeMatches(uint32_t entry, uint32_t now) {
  if (entry == 0) return false;
  // The low 24 bits must be equal and the day masks must share a day; a zero entry never matches.
  return (entry & 0xFFFFFF) == (now & 0xFFFFFF) && (dayMaskOf(entry) & dayMaskOf(now)) != 0;
}

}  // namespace

void TrainSystem::sendToDepot(Train& t, int index) {
  uint16_t depot = t.homeDepot, track = t.homeTrack;
  bool marker = false;
  // Indexes 1 to 6 pick an entry from calls; any other index sends the train to its home depot.
  if (index >= 1 && index <= 6) {
    const TimetableEntry& e = t.calls[static_cast<size_t>(index - 1)];
    if (e.depot) {
      depot = e.depot;
      track = e.track & 0x7FFF;
    }
    // The marker comes from the entry's top track bit, even when the entry names no depot.
    marker = e.track & 0x8000;
  }
  // With no depot to go to, nothing changes.
  if (depot == 0) return;
  t.targetDepot = depot;
  t.targetTrack = track;
  t.flags &= ~(kTrainMarker | kTrainLeftByTimetable);
  t.flags |= kTrainTarget | (marker ? kTrainMarker : 0u);
  // A train that is reserving drops its way and looks again toward the new target.
  if (t.flags & kTrainReserving) {
    releaseReservation(t);
    pathCheck(t, true);
  }
  // A train waiting at a time point is let go at once.
  if (t.flags & kTrainHeld) release(t);
}

void TrainSystem::cancelDepotTarget(Train& t) {
  if (!(t.flags & kTrainTarget)) return;
  bool hadReservation = t.flags & kTrainReserving;
  releaseReservation(t);
  t.flags &= ~(kTrainMarker | kTrainTarget);
  if (hadReservation) pathCheck(t, true);
}

void TrainSystem::depotCallStep() {
  if (!clock_) return;
  uint32_t now = clock_->now();
  for (size_t k = 0; k < trains_.size(); ++k) {
    Train& t = *trains_[k];
    if (t.flags & kTrainStopped) continue;
    for (int i = 0; i < 6; ++i) {
      // Only the first matching entry counts for each train.
      if (!timeMatches(t.calls[static_cast<size_t>(i)].time, now)) continue;
      // A train that already has a target, or is stored, gets a message instead of a second
      // target.
      if (t.flags & (kTrainTarget | kTrainStored)) {
        post(14, &t, t.cells[0].x, t.cells[0].y, t.cells[0].level);
      } else {
        sendToDepot(t, i + 1);
      }
      break;
    }
  }
}

void TrainSystem::depotDepartureStep() {
  if (!clock_) return;
  uint32_t now = clock_->now();
  for (size_t k = 0; k < trains_.size(); ++k) {
    Train& t = *trains_[k];
    if (t.flags & kTrainStopped) continue;
    for (const TimetableEntry& e : t.departures) {
      if (!timeMatches(e.time, now)) continue;
      if (t.flags & kTrainStored) {
        // An entry without a depot means the home depot and track.
        putOnLayout(t, e.depot ? e.depot : 0, e.depot ? (e.track & 0x7FFF) : 0, e.track & 0x8000);
      } else if (dispatcher.settings[15] != 0) {
        post(15, &t, t.cells[0].x, t.cells[0].y, t.cells[0].level);
      }
      break;
    }
  }
}

int TrainSystem::putOnLayout(Train& t, int depot, int track, bool marker) {
  if (!(t.flags & kTrainStored)) return 1;
  // A depot of -1 means the depot track at the train's head cell; 0 means the home depot and
  // track.
  if (depot == -1) {
    uint16_t id;
    int n;
    if (!depots.at(t.cells[0].x, t.cells[0].y, t.cells[0].level, id, n)) return 1;
    depot = id;
    track = n;
  } else if (depot == 0) {
    depot = t.homeDepot;
    track = t.homeTrack;
  }
  // Track 0 means the depot's first track.
  if (track == 0) track = depots.firstTrack(static_cast<uint16_t>(depot));
  const DepotTrack* dt = depots.track(static_cast<uint16_t>(depot), track);
  if (!dt) return 1;
  int dx = 0, dy = 0;
  uint32_t d = dt->direction;
  // The direction bits give the step. Example: bit 16 gives dx = 1 and dy = 1, and bit 1 gives dx
  // = 0 and dy = -1.
  if (d & (4 | 32 | 64)) dx = -1;
  if (d & (8 | 16 | 128)) dx = 1;
  if (d & (1 | 32 | 128)) dy = -1;
  if (d & (2 | 16 | 64)) dy = 1;
  uint16_t w = world.grid.get(dt->x, dt->y, dt->level);
  if (isTrainMark(w)) w = symbolUnderTrain(dt->x, dt->y, dt->level);
  uint32_t c = compatibility(t, w);
  // A symbol that does not fit the train, or a direction with no step, posts a message and leaves
  // the train stored.
  if ((c != 1 && c != 3 && c != 4) || (dx == 0 && dy == 0)) {
    post(6, &t, dt->x, dt->y, dt->level);
    return 1;
  }
  t.flags &= ~(kTrainStored | kTrainMarker);
  t.flags |= kTrainAtExit | kTrainLeftByTimetable | (marker ? kTrainMarker : 0u);
  t.waitCount = 0;
  t.countdown = 0;
  t.substep = 0;
  t.limitTrack = dt->speed;
  t.limitSignal = t.limitSignal2 = 0;
  t.updateTargetSpeed();
  t.dx = dx;
  t.dy = dy;
  t.dz = 0;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    CellEntry& e = t.cells[i];
    // The cells run back from the track cell against the step. Example: a track at (10, 5) with dx
    // = 1 gives (10, 5), (9, 5), (8, 5).
    e.x = dt->x - dx * static_cast<int>(i);
    e.y = dt->y - dy * static_cast<int>(i);
    e.level = dt->level;
    e.saved = kCellEmpty;
  }
  attachToGrid(t);
  if (t.flags & kTrainStopped) {
    t.speed = 0;
    t.cellInterval = 0;
  } else {
    // A train stopped by the user keeps its place outside every collection until it is continued.
    toBucket(t);
  }
  return 0;
}

int TrainSystem::storeInHomeDepot(Train& t) {
  if (t.flags & kTrainStored) return 1;
  if (!depots.track(t.homeDepot, t.homeTrack)) return 2;
  // Read before enterDepot, which may change the flags.
  bool stopped = t.flags & kTrainStopped;
  leaveTimePoint(t);
  enterDepot(t, t.homeDepot, t.homeTrack);
  t.flags &= ~(kTrainHeld | kTrainDeparting | kTrainBufferWait | kTrainParked | kTrainReverseOnDeparture |
               kTrainTarget | kTrainMarker);
  t.delay = 0;
  // A stopped train stays stopped and in no collection, as in stop().
  if (stopped) {
    leave(t);
    t.flags |= kTrainStopped;
  }
  world.markModified();
  return 0;
}

std::vector<uint32_t> TrainSystem::vehicleNumbers() const {
  std::vector<uint32_t> out;
  for (const auto& t : trains_) {
    for (const VehicleEntry& v : t->vehicles) out.push_back(v.ref);
  }
  // Sorted and made unique, so each vehicle number appears once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace velk
