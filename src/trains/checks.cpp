// The invariant checker used by the tests and the soak run, the digest of
// the simulation state, and the memory figures of the train records.
#include <algorithm>
#include <set>
#include <sstream>

#include "sim/clock.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// Maps a flag word to the collection a train with those flags must be in. The tests run in a fixed
// priority: a train flagged both stored and held belongs to the Depot, and stopped or parked
// outranks every other flag.
Collection collectionOfFlags(uint32_t f) {
  if (f & (kTrainStopped | kTrainParked)) return Collection::None;
  if (f & kTrainStored) return Collection::Depot;
  if (f & kTrainHeld) return Collection::Held;
  if (f & kTrainDeparting) return Collection::DepartureQueue;
  if (f & kTrainHalted) return Collection::HaltQueue;
  if (f & kTrainBufferWait) return Collection::BufferQueue;
  if (f & (kTrainAtExit | kTrainBlocked)) return Collection::Bucket;
  return Collection::Running;
}

// Names a train in the failure messages by its home line and number.
std::string where(const Train& t) {
  std::ostringstream o;
  o << "train " << t.homeLine << "/" << t.number;
  return o.str();
}

// Folds values into a 64-bit hash one byte at a time, low byte first, by xor then multiply, so the
// result depends on the order of the add calls as well as on the values.
struct Hasher {
  uint64_t h = 1469598103934665603ULL;
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ULL;
    }
  }
};

}  // namespace

// Returns an empty string when every rule holds, else the message of the first rule broken. The
// checks run from the master list through the chains, each train's own records and the code
// buckets, and end with a scan of the whole grid.
std::string TrainSystem::checkInvariants() const {
  // The master list: sorted by line table order and number, keys unique.
  for (size_t i = 1; i < trains_.size(); ++i) {
    const Train& a = *trains_[i - 1];
    const Train& b = *trains_[i];
    int ia = lines.indexOf(a.homeLine), ib = lines.indexOf(b.homeLine);
    // Requiring a strictly greater number on the same line makes a duplicate key fail here too.
    if (ia > ib || (ia == ib && a.number >= b.number)) return "master list out of order at " + where(b);
  }
  // Every chain is well linked and holds exactly the trains whose flags name it.
  std::set<const Train*> listed;
  // Walks one chain. `listed` is shared by all the walks, so a train reached from two chains is
  // caught, and the count guard stops a cyclic chain after more steps than there are trains.
  auto walk = [&](const TrainChain& c, Collection col, int bucket) -> std::string {
    size_t n = 0;
    const Train* prev = nullptr;
    for (const Train* t = c.head; t; t = t->next) {
      if (t->prev != prev) return "broken links before " + where(*t);
      // For the standing buckets the train's bucket field must also equal the index of the bucket
      // being walked.
      if (t->in != col || (col == Collection::Bucket && t->bucket != bucket)) return where(*t) + " in the wrong chain";
      if (!listed.insert(t).second) return where(*t) + " in two chains";
      prev = t;
      if (++n > trains_.size()) return "a chain loops";
    }
    if (prev != c.tail || n != c.size) return "chain size or tail wrong";
    return {};
  };
  for (const auto& [c, col, b] : {std::tuple{&running_, Collection::Running, 0},
                                  {&depotList_, Collection::Depot, 0},
                                  {&held_, Collection::Held, 0},
                                  {&haltQueue_, Collection::HaltQueue, 0},
                                  {&departureQueue_, Collection::DepartureQueue, 0},
                                  {&bufferQueue_, Collection::BufferQueue, 0}}) {
    if (std::string e = walk(*c, col, b); !e.empty()) return e;
  }
  // Ten standing buckets, each walked with its own index.
  for (int b = 0; b < 10; ++b) {
    if (std::string e = walk(buckets_[b], Collection::Bucket, b); !e.empty()) return e;
  }
  // Both sets gather the cells of all trains, so overlaps between different trains are caught, not
  // only those within one train.
  std::set<uint64_t> covered, reservedSeen;
  for (const auto& tp : trains_) {
    const Train& t = *tp;
    if (collectionOfFlags(t.flags) != t.in) return where(t) + ": flags and collection differ";
    // Every link names an existing object.
    if (!lines.exists(t.homeLine) || (t.line != 0 && !lines.exists(t.line)))
      return where(t) + ": a line that does not exist";
    if (t.homeDepot != 0 && !depots.track(t.homeDepot, t.homeTrack))
      return where(t) + ": a home depot that does not exist";
    if ((t.flags & kTrainTarget) && !depots.byId(t.targetDepot))
      return where(t) + ": a target depot that does not exist";
    if (t.in != Collection::None && !listed.count(&t)) return where(t) + " missing from its chain";
    if (t.in == Collection::None && listed.count(&t)) return where(t) + " listed while in no collection";
    int32_t sum = 0;
    for (const VehicleEntry& v : t.vehicles) sum += v.length;
    if (sum != t.length) return where(t) + ": vehicle lengths do not add up";
    // cellsFor gives the cell count a length needs, and lastCell must equal that count as well.
    if (t.cellCount() != Train::cellsFor(t.length) || t.lastCell != t.cellCount()) {
      return where(t) + ": cell count does not fit the length";
    }
    for (size_t i = 0; i < t.cells.size(); ++i) {
      const CellEntry& e = t.cells[i];
      // Cells that do not cover the grid carry no mark and are skipped.
      if (!e.covers()) continue;
      if (t.flags & (kTrainStored | kTrainAtExit)) return where(t) + " covers cells while off the layout";
      uint64_t k = gridKey(e.x, e.y, e.level);
      if (!covered.insert(k).second) return where(t) + ": a cell covered twice";
      if (world.grid.get(e.x, e.y, e.level) != t.trainCode) return where(t) + ": covered cell without its code";
      if (trainAt(e.x, e.y, e.level) != &t) return where(t) + ": its cell finds another train";
    }
    // The reserving flag must be set exactly when the reservation list is non-empty.
    if (((t.flags & kTrainReserving) != 0) != !t.reservation.empty())
      return where(t) + ": reservation flag and list differ";
    if (!t.reservation.empty() && (t.flags & (kTrainStored | kTrainAtExit | kTrainParked))) {
      return where(t) + ": holds a reservation while off the layout or parked";
    }
    for (const GridKey& k : t.reservation) {
      if (!reservedSeen.insert(gridKey(k.x, k.y, k.level)).second) return where(t) + ": a cell reserved twice";
      // The reservation index must map each reserved cell back to this same train, and the grid
      // cell must carry the reservation mark bit.
      auto it = reserved_.find(gridKey(k.x, k.y, k.level));
      if (it == reserved_.end() || it->second != &t) return where(t) + ": reserved cell not owned";
      if (!(world.grid.get(k.x, k.y, k.level) & kReservationMark)) return where(t) + ": reserved cell without its mark";
    }
  }
  // Code buckets are indexed by trainCode minus kTrainFirst, and each member must be coded and sit
  // in the bucket its code names.
  for (int c = 0; c < 256; ++c) {
    for (const Train* t : codeBuckets_[static_cast<size_t>(c)]) {
      if (!t->coded || t->trainCode != kTrainFirst + c) return where(*t) + " in the wrong code bucket";
    }
  }
  // The reverse direction: each coded train appears once and only once in its own bucket.
  for (const auto& tp : trains_) {
    if (tp->coded && std::count(codeBuckets_[tp->trainCode - kTrainFirst].begin(),
                                codeBuckets_[tp->trainCode - kTrainFirst].end(), tp.get()) != 1) {
      return where(*tp) + " missing from its code bucket";
    }
  }
  size_t reservedCount = 0;
  for (const auto& tp : trains_) reservedCount += tp->reservation.size();
  // Every reserved cell was already found in the index, and no cell twice, so equal counts leave
  // no room for extra entries in the index.
  if (reservedCount != reserved_.size()) return "the reservation index holds cells no train reserved";
  // Every train mark and every reservation mark in the grid belongs to a train.
  std::string bad;
  // Once a failure is recorded, the callback returns at once for each remaining block, so the
  // first bad mark found is the one reported.
  world.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    if (!bad.empty()) return;
    for (int i = 0; i < kBlockCells; ++i) {
      uint16_t w = b.cells[i];
      // Block cells run row by row, 32 to a row: cell 37 lies at x0+5, y0+1.
      int x = b.x0 + (i & 31), y = b.y0 + (i >> 5);
      if (isTrainMark(w)) {
        Train* t = trainAt(x, y, b.level);
        if (!t || t->trainCode != w) {
          bad = "a train mark without its train at " + std::to_string(x) + "," + std::to_string(y);
          return;
        }
      } else if (w <= kTrackMax && (w & kReservationMark) && !reservedBy(x, y, b.level)) {
        bad = "a stray reservation mark at " + std::to_string(x) + "," + std::to_string(y);
        return;
      }
    }
  });
  return bad;
}

// Hashes the clock, the random state, the two dispatch cursors, each train in master list order
// and then the order of each chain, so two runs get the same hash only when all of these agree.
uint64_t TrainSystem::stateHash() const {
  Hasher h;
  if (clock_) {
    h.add(static_cast<uint64_t>(clock_->elapsed_minutes));
    h.add(clock_->day_of_week);
    // The time of day is packed one field per byte before it is hashed.
    h.add((uint64_t(clock_->hours) << 24) | (uint64_t(clock_->minutes) << 16) | (uint64_t(clock_->seconds) << 8) |
          clock_->hundredths);
  }
  h.add(random.state());
  h.add(static_cast<uint64_t>(lastBucket_));
  h.add(static_cast<uint64_t>(lastCode_));
  std::unordered_map<const Train*, uint64_t> index;
  // Chains are hashed as positions in the master list rather than as pointers, so the hash does
  // not depend on where the records lie in memory.
  for (size_t i = 0; i < trains_.size(); ++i) index[trains_[i].get()] = i;
  for (const auto& tp : trains_) {
    const Train& t = *tp;
    h.add(t.homeLine);
    h.add(static_cast<uint64_t>(t.number));
    h.add(t.line);
    h.add(t.flags);
    h.add(static_cast<uint64_t>(t.in));
    h.add(static_cast<uint64_t>(t.bucket));
    // Codes of uncoded trains, and target depot fields without the target flag, hash as 0, so
    // leftover values do not change the hash.
    h.add(t.coded ? t.trainCode : 0u);
    bool target = t.flags & kTrainTarget;
    for (int32_t v :
         {t.dx, t.dy, t.dz, t.speed, t.targetSpeed, t.cellInterval, t.countdown, t.countdownStep, t.substep,
          t.limitTrack, t.limitSignal, t.limitSignal2, t.waitCount, target ? static_cast<int32_t>(t.targetDepot) : 0,
          target ? static_cast<int32_t>(t.targetTrack) : 0}) {
      // Signed fields go through uint32_t, so a negative value hashes as its 32-bit pattern: -1
      // becomes 0xFFFFFFFF, not a sign-extended 64-bit value.
      h.add(static_cast<uint64_t>(static_cast<uint32_t>(v)));
    }
    for (const CellEntry& e : t.cells) {
      h.add(gridKey(e.x, e.y, e.level));
      h.add((uint64_t(e.saved) << 8) | e.flags);
    }
    for (const VehicleEntry& v : t.vehicles) h.add((uint64_t(v.ref) << 32) | v.flags);
    for (const GridKey& k : t.reservation) h.add(gridKey(k.x, k.y, k.level));
  }
  // The order of every collection, and the queues' delays.
  auto chain = [&](const TrainChain& c) {
    h.add(c.size);
    for (const Train* t = c.head; t; t = t->next) {
      h.add(index[t]);
      h.add(static_cast<uint64_t>(static_cast<uint32_t>(t->delay)));
    }
  };
  chain(running_);
  for (const TrainChain& b : buckets_) chain(b);
  chain(depotList_);
  chain(held_);
  chain(haltQueue_);
  chain(departureQueue_);
  chain(bufferQueue_);
  return h.h;
}

// Sums each record's fixed size plus the capacity, not the size, of its arrays, so space that is
// reserved but unused is counted too.
size_t TrainSystem::recordBytes() const {
  size_t n = 0;
  for (const auto& t : trains_) {
    n += sizeof(Train) + t->cells.capacity() * sizeof(CellEntry) + t->vehicles.capacity() * sizeof(VehicleEntry) +
         t->text.capacity() * sizeof(char16_t) + t->reservation.capacity() * sizeof(GridKey);
  }
  return n;
}

}  // namespace velk
