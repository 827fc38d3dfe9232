// The stuck-train check: once per simulated second it looks at the trains
// that wait and at what each waits for, finds cycles of trains that wait
// for each other (a deadlock nothing will resolve) and trains that have
// waited for a long time, and reports them as dispatcher messages. It
// costs what the waiting trains cost: running, halted and stored trains
// are not looked at.
#include <algorithm>
#include <unordered_map>

#include "sim/clock.h"
#include "trains/train_system.h"

namespace velk {

namespace {

uint64_t trainKey(const Train& t) {
  return (static_cast<uint64_t>(t.homeLine) << 32) | static_cast<uint32_t>(t.number);
}

StuckPart partOf(const Train& t) {
  const CellEntry& h = t.cells[0];
  return {static_cast<int32_t>(t.homeLine),
          static_cast<int32_t>(t.line ? t.line : t.homeLine),
          t.number,
          h.x,
          h.y,
          h.level};
}

}  // namespace

void TrainSystem::waitTargets(const Train& t, std::vector<Train*>& out) const {
  out.clear();
  const GridKey& c = t.blockCell;
  switch (t.blockKind) {
    case kBlockTrain: {
      Train* o = trainAt(c.x, c.y, c.level);
      if (!o) o = reservedBy(c.x, c.y, c.level);
      if (o && o != &t) out.push_back(o);
      break;
    }
    case kBlockSignal: {
      std::vector<TrainFilter> holders;
      ask_.signalling->signalHolders(c.x, c.y, c.level, holders);
      for (const TrainFilter& f : holders) {
        for (const auto& o : trains_) {
          if (o.get() != &t && o->number == f.number && (o->line ? o->line : o->homeLine) == f.line &&
              std::find(out.begin(), out.end(), o.get()) == out.end())
            out.push_back(o.get());
        }
      }
      break;
    }
    default: break;
  }
}

std::vector<int32_t> TrainSystem::slotsAhead(int x, int y, int level, int32_t horizon) const {
  std::vector<int32_t> out;
  if (clock_) ask_.timePoints->timePointSlots(x, y, level, clock_->now(), horizon, out);
  return out;
}

void TrainSystem::stuckStep() {
  if (!checkStuck) return;
  const int64_t epoch = ++stuckEpoch_;
  // The waiting trains, in bucket order and then the halt queue's order
  // (so that the same run reports the same way).
  std::vector<Train*> waiting;
  for (const TrainChain& b : buckets_) {
    for (Train* t = b.head; t; t = t->next) waiting.push_back(t);
  }
  for (Train* t = haltQueue_.head; t; t = t->next) {
    if (t->waitCount > 0) waiting.push_back(t);
  }
  if (waiting.empty() && activeCycles_.empty()) return;
  std::unordered_map<const Train*, int> index;
  index.reserve(waiting.size());
  for (size_t i = 0; i < waiting.size(); ++i) {
    Train* t = waiting[i];
    // A train not seen waiting at the check before begins a new wait.
    if (t->stuckSeen != epoch - 1) {
      t->stuckSince = ticks_;
      t->stuckReported = false;
    }
    t->stuckSeen = epoch;
    index.emplace(t, static_cast<int>(i));
  }
  // The wait-for relation among the waiting trains (a train that runs,
  // dwells or is held will move on by itself).
  std::vector<std::vector<int>> edges(waiting.size());
  std::vector<Train*> targets;
  for (size_t i = 0; i < waiting.size(); ++i) {
    waitTargets(*waiting[i], targets);
    for (Train* o : targets) {
      if (auto it = index.find(o); it != index.end()) edges[i].push_back(it->second);
    }
  }
  // Cycles by a depth-first walk: a step back onto the walk's own path
  // closes one. Each train is walked once, so a check costs what the
  // waiting trains and their edges cost.
  std::vector<uint8_t> state(waiting.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::vector<int>> cycles;
  std::vector<int> path;
  std::vector<size_t> next;
  for (size_t s = 0; s < waiting.size(); ++s) {
    if (state[s]) continue;
    path.assign(1, static_cast<int>(s));
    next.assign(1, 0);
    state[s] = 1;
    while (!path.empty()) {
      const int v = path.back();
      if (next.back() < edges[static_cast<size_t>(v)].size()) {
        const int w = edges[static_cast<size_t>(v)][next.back()++];
        if (state[static_cast<size_t>(w)] == 0) {
          state[static_cast<size_t>(w)] = 1;
          path.push_back(w);
          next.push_back(0);
        } else if (state[static_cast<size_t>(w)] == 1) {
          auto from = std::find(path.begin(), path.end(), w);
          cycles.emplace_back(from, path.end());
        }
      } else {
        state[static_cast<size_t>(v)] = 2;
        path.pop_back();
        next.pop_back();
      }
    }
  }
  std::vector<uint8_t> inCycle(waiting.size(), 0);
  std::vector<std::vector<uint64_t>> standing;
  const int64_t second = static_cast<int64_t>(ticks_ / 100);
  for (const std::vector<int>& cyc : cycles) {
    std::vector<uint64_t> keys;
    for (int v : cyc) {
      inCycle[static_cast<size_t>(v)] = 1;
      keys.push_back(trainKey(*waiting[static_cast<size_t>(v)]));
    }
    std::sort(keys.begin(), keys.end());
    const bool known = std::find(activeCycles_.begin(), activeCycles_.end(), keys) != activeCycles_.end();
    standing.push_back(std::move(keys));
    if (known) continue;
    StuckFinding f;
    f.second = second;
    f.cycle = true;
    for (int v : cyc) f.trains.push_back(partOf(*waiting[static_cast<size_t>(v)]));
    DispatcherMessage m;
    m.kind = kEventDeadlock;
    const StuckPart& first = f.trains.front();
    m.x = first.x;
    m.y = first.y;
    m.level = first.level;
    m.number = first.number;
    m.line = first.line;
    m.homeLine = first.homeLine;
    m.parts = f.trains;
    dispatcher.post(std::move(m));
    if (recordStuck) stuckFindings.push_back(f);
    if (onStuck) onStuck(f);
  }
  activeCycles_ = std::move(standing);
  if (dispatcher.longWaitSeconds <= 0) return;
  const uint64_t limit = static_cast<uint64_t>(dispatcher.longWaitSeconds) * 100;
  for (size_t i = 0; i < waiting.size(); ++i) {
    Train& t = *waiting[i];
    if (inCycle[i] || t.stuckReported || ticks_ - t.stuckSince < limit) continue;
    t.stuckReported = true;
    StuckFinding f;
    f.second = second;
    f.trains.push_back(partOf(t));
    waitTargets(t, targets);
    for (Train* o : targets) f.trains.push_back(partOf(*o));
    DispatcherMessage m;
    m.kind = kEventLongWait;
    const StuckPart& self = f.trains.front();
    m.x = self.x;
    m.y = self.y;
    m.level = self.level;
    m.number = self.number;
    m.line = self.line;
    m.homeLine = self.homeLine;
    m.key = static_cast<int32_t>((ticks_ - t.stuckSince) / 100);
    m.detail = t.in == Collection::HaltQueue ? int32_t{kBlockDeparture} : int32_t{t.blockKind};
    m.parts.assign(f.trains.begin() + 1, f.trains.end());
    dispatcher.post(std::move(m));
    if (recordStuck) stuckFindings.push_back(f);
    if (onStuck) onStuck(f);
  }
}

}  // namespace velk
