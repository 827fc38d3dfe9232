// What the observing modules hear of the trains: the log, the sound points
// and the info points follow every cell step, the train events at stops and
// time points, and every status event, without changing what trains do.
#pragma once
#include <cstdint>

namespace velk {

struct Train;
struct DispatcherMessage;

// Where a cell is.
struct CellPos {
  int x = 0, y = 0, level = 0;
};

// Train events at stops and time points.
enum TrainEventKind : int {
  kEventLeavesStop = 0,         // leaves a stop after its dwell
  kEventHaltsAtStop = 1,        // halts at a stop (also by closing up)
  kEventReleasedScheduled = 2,  // a time point releases a held train at a scheduled time
  kEventHeld = 3,               // a time point holds an arriving train
  kEventLeavesPlace = 4,        // leaves a time point's place otherwise
  kEventHaltsAtPlace = 5,       // halts at a time point's place without being held
  kEventLeavesMissedSlot = 6,   // leaves a place on a missed scheduled time from the queue
};

class TrainObserver {
 public:
  virtual ~TrainObserver() = default;
  // A train's head moved from `from` to `to`; `dirBit` is the direction bit
  // of the step (the motion installations filter on).
  virtual void cellEntered(const Train& /*t*/, const CellPos& /*from*/, const CellPos& /*to*/, unsigned /*dirBit*/) {}
  // A train event at `at`; `second` is the scheduled second of the day for
  // kind 6 (and the current second for kind 2), else -1.
  virtual void trainEvent(const Train& /*t*/, const CellPos& /*at*/, int /*kind*/, int32_t /*second*/) {}
  // A status event the dispatcher list took, or refused because it is full.
  virtual void statusEvent(const DispatcherMessage& /*m*/) {}
  // A time point's scheduled slot passed with no train (told whether or
  // not a message about it is recorded): at the point's first place, for
  // the line it expected (0 none known), `second` the slot's second of
  // the day.
  virtual void slotMissed(const CellPos& /*at*/, uint32_t /*line*/, int32_t /*second*/) {}
};

}  // namespace velk
