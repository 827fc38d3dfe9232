// Punctuality at time points: every departure of a train on a scheduled
// slot (a held train released at its time, a train leaving on a missed
// slot from the queue), with how late it left, and the slots no train
// took. Fed by the train events and the missed slots the time points
// report (whether or not the dispatcher records a message about them);
// the velk-cli simulate --punctuality table and the graphic timetable's
// table read it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "trains/train_observer.h"

namespace velk {

class TrainSystem;

struct SlotDeparture {
  uint32_t line = 0;  // the train's line; for a missed slot the line expected (0 unknown)
  int32_t number = 0;
  int32_t x = 0, y = 0, level = 0;
  std::u16string place;     // the time point's name, else "x/y/level"
  int32_t slot = 0;         // scheduled second of the day
  int32_t departed = -1;    // second of the day it left, -1 missed
  int32_t lateSeconds = 0;  // departed - slot (a day added when negative)
  int32_t day = 0;          // the simulated day it happened on
};

class Punctuality : public TrainObserver {
 public:
  // Registers itself as an observer of the trains' events.
  explicit Punctuality(TrainSystem& trains);
  ~Punctuality() override;
  Punctuality(const Punctuality&) = delete;
  Punctuality& operator=(const Punctuality&) = delete;

  void trainEvent(const Train& t, const CellPos& at, int kind, int32_t second) override;
  void slotMissed(const CellPos& at, uint32_t line, int32_t second) override;

  // The departures in the order they happened; the oldest go beyond `limit`.
  const std::deque<SlotDeparture>& departures() const { return rows_; }
  size_t limit = 200000;
  void clear() { rows_.clear(); }

  // Per place and line: departures, slots missed without a train, the mean
  // and the largest lateness in seconds.
  struct Summary {
    std::u16string place;
    uint32_t line = 0;
    int departures = 0, missed = 0;
    double meanLate = 0;
    int32_t maxLate = 0;
  };
  std::vector<Summary> summary() const;

  // "line,place,slot,departed,late_s" and a row per departure (the line's
  // name, times as HH:MM:SS; empty departed and late_s for a missed slot).
  std::string csv() const;

 private:
  std::u16string placeName(int x, int y, int level) const;
  int32_t secondOfDay(int32_t& day) const;
  TrainSystem& trains_;
  std::deque<SlotDeparture> rows_;
  uint64_t lastTicks_ = 0;
};

}  // namespace velk
