// What train movement asks of the installations on the cells it enters,
// one small interface per kind of installation. Every question has a "no
// element" answer here; each installation kind implements the interface of
// its cells, and the installations of a layout bind them in one table,
// `InstallationAnswers`, that the trains ask through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trains/train_values.h"

namespace velk {

class Clock;

// What a reversing point hands to the train besides its action word.
struct ReversingValues {
  uint32_t line = 0;                    // the current line to take (0 = keep the effective line)
  int32_t number = 0;                   // the new number of a split part: absolute, or with
                                        // 0x40000000 the next free at or above, 0x20000000 the
                                        // last free at or below the low bits; 0 = choose one
  int32_t splitIndex = 0;               // > 0 from the front, < 0 from the rear, 0 = lead vehicle
  int32_t parkDelay = 0;                // seconds a combined train waits after coupling
  int32_t frontWait = 0, rearWait = 0;  // seconds the parts of a split wait
  int32_t reverseWait = 0;              // seconds a reversed train waits
};

// Switches: cell kinds 2 (trailing) and 4, 5 (facing, crossing switches).
class SwitchAnswers {
 public:
  virtual ~SwitchAnswers() = default;
  // Kind 2, trailing pass of a switch: a speed limit, 0 = none.
  virtual int32_t switchTrailing(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return 0; }
  // Kinds 4 and 5: the exit direction bit, 0x8000 = wait, 0 = no switch
  // there (the train finds no way on). `limit` gets the facing limit.
  virtual uint32_t switchFacing(int, int, int, int /*kind*/, unsigned /*dirBit*/, const TrainFilter&, int32_t& limit) {
    limit = 0;
    return 0;
  }
  // Kinds 4 and 5 in the path check: the exit the switch would give this
  // train now, without advancing counters or draws. Answers as for
  // switchFacing, with 0x8000 added when the answer is not final (it may
  // differ when the train arrives). With `remember` a switch that can keep
  // its answer for the train's arrival keeps it.
  virtual uint32_t switchLookAhead(int, int, int, int /*kind*/, unsigned /*dirBit*/, const TrainFilter&,
                                   bool /*remember*/, int32_t& limit) {
    limit = 0;
    return 0;
  }
  // A reservation through this switch cell was given up before the train
  // arrived: the switch forgets an answer it kept for it.
  virtual void forgetRoute(int, int, int) {}
};

// Signals: cell kinds 10 (pass), 21 (main aspect), 22..24 (caution), the
// contacts, and the conditions and lists of depot tracks that name signal
// installations.
class SignalAnswers {
 public:
  virtual ~SignalAnswers() = default;
  // A train's passed-signal mark at the cell, or a depot track's contact
  // list. `code`: 0x02 a signal cell, 0x04 a contact cell, plus 0x10 when
  // the train passes along the element, else 0x08; with neither 0x02 nor
  // 0x04 the depot track given in filter.targetDepot / targetTrack: 0x30
  // its exit list, 0x10 its entry list. `amount` is the vehicle count (of
  // the cell, or of the train). 7 no element (the default), 5 does not
  // apply, 1 amount 0, 0 done, 8 no such depot track, 9 its list is empty;
  // 256 added when the contact counts every vehicle group (the mark stays).
  virtual int contact(int, int, int, unsigned /*code*/, int /*amount*/, const TrainFilter&) { return 7; }
  // The value of a condition over signal installations (a depot track's exit
  // condition): 3 true, 2 false, 0 cannot be evaluated (the default).
  virtual int conditionValue(const std::vector<uint32_t>& /*tokens*/) { return 0; }
  // Kind 10: 1 = pass without change.
  virtual int signalPass(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return 1; }
  // Kind 21: 1 pass, 2 pass with a speed to keep (in `speed`), 11 no
  // element (pass), else stop.
  virtual int mainAspect(int, int, int, unsigned /*dirBit*/, const TrainFilter&, int32_t& speed) {
    speed = 0;
    return 1;
  }
  // The trains (by line and number, as filters carry them) that hold the
  // full signal installations keeping the main signal on this cell at
  // stop: those that added to their counts and have not yet taken it off.
  // None by default. Asked for the stuck-train check only.
  virtual void signalHolders(int, int, int, std::vector<TrainFilter>& /*out*/) {}
  // Kinds 22, 23, 24: -1 = no change, else a speed.
  virtual int32_t caution(int, int, int, int /*kind*/, unsigned /*dirBit*/, const TrainFilter&) { return -1; }
};

// Stops: cell kinds 6 and 7, and the departure and closing up of trains
// halted there (or at a time point's place).
class StopAnswers {
 public:
  virtual ~StopAnswers() = default;
  // Kinds 6 and 7, asked at sub-step 0: true when a stop is there; dwell in
  // seconds (0 = does not stop) and a speed limit (-1 = none).
  virtual bool stop(int, int, int, unsigned /*dirBit*/, const TrainFilter&, int32_t& dwell, int32_t& limit) {
    dwell = 0;
    limit = -1;
    return false;
  }
  // The departure signal of the stop at a halted train's head, asked once
  // its dwell is over: 0 or 1 go, 2 go with a limit (in `speed`), 3 go with
  // a speed to keep, 5 wait, 11 no signal (the default), 12 contact.
  virtual int departure(int, int, int, unsigned /*dirBit*/, const TrainFilter&, int32_t& speed) {
    speed = 0;
    return 11;
  }
  // A train that comes to stand behind a train halted at the stop on this
  // cell halts as well (closes up)? `behindClosedUp`: the train in front
  // itself halted by closing up.
  virtual bool closeUp(int, int, int, bool /*behindClosedUp*/) { return true; }
};

// Time points: cell kinds 8 and 9.
class TimePointAnswers {
 public:
  virtual ~TimePointAnswers() = default;
  // A train reaches a time point's place, asked at sub-step 0 (and with
  // `lookAhead` by the path check, which must not change anything). The
  // answer word: 0 nothing; its low bits without 0x70 are 1 held, 2 halt as
  // at a stop, 3 and 4 halt with the close-up of stop flags 0x01 and 0x02;
  // 0x10 a queued slot was taken, 0x20 status event 26, 0x40 the train gets
  // flag 0x80000. `train` holds the train's values and gets the matching
  // rule's actions; `limit` a speed limit, -1 none; `slot` the queued
  // slot taken with 0x10 (second of the day, 0x10000000 for the second
  // sort), else 0.
  virtual uint32_t timePointArrival(int, int, int, bool /*lookAhead*/, unsigned /*dirBit*/, TrainAttrs&, int32_t& limit,
                                    uint32_t& slot) {
    limit = -1;
    slot = 0;
    return 0;
  }
  // A train held at the time point's place on this cell was let go by
  // other means (the user, a reversal, a depot order, its removal): the
  // place forgets it. -1 no place, -2 it held no train.
  virtual int timePointLeft(int, int, int) { return -1; }
  // The scheduled times of the time point on a cell after the time word
  // `now`, as seconds from now up to `horizon` seconds ahead.
  virtual void timePointSlots(int, int, int, uint32_t /*now*/, int32_t /*horizon*/, std::vector<int32_t>& /*ahead*/) {}
};

// Buffer stops: cell kind 14.
class BufferStopAnswers {
 public:
  virtual ~BufferStopAnswers() = default;
  // The buffer stop's turn-around time in seconds, -1 = none.
  virtual int32_t bufferStop(int, int, int) { return -1; }
};

// Speed limits: cell kind 15.
class SpeedLimitAnswers {
 public:
  virtual ~SpeedLimitAnswers() = default;
  // A speed limit, -1 = none.
  virtual int32_t speedLimit(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return -1; }
};

// Reversing points: cell kind 19.
class ReversingAnswers {
 public:
  virtual ~ReversingAnswers() = default;
  // 0 the train passes (the default, also when there is no point); else
  // the action word with bit 0x01 and the values; 0x10000 the user paused
  // the simulation.
  virtual uint32_t reversingPoint(int, int, int, unsigned /*dirBit*/, const TrainFilter&, ReversingValues&) {
    return 0;
  }
};

// Train changers: cell kind 20.
class ChangerAnswers {
 public:
  virtual ~ChangerAnswers() = default;
  // 1 no changer on the cell, 2 the changer leaves the train as it is, 0
  // the train takes over `values`.
  virtual int trainChanger(int, int, int, unsigned /*dirBit*/, TrainAttrs& /*values*/) { return 1; }
};

// The places of the graphic timetable and of the log.
class PlaceAnswers {
 public:
  virtual ~PlaceAnswers() = default;
  // The name a place of the graphic timetable goes by, empty when the cell
  // has none: the time point's name, else the log point's, else for a
  // stop the layout text nearest to it.
  virtual std::u16string placeName(int, int, int) { return {}; }
  // Whether a log point lies on the cell (asked for every cell a train
  // enters, so cheap).
  virtual bool logPointAt(int, int, int) { return false; }
};

// The installations' own clock steps (timers, resets, countdowns) join the
// clock the trains run on.
class InstallationClock {
 public:
  virtual ~InstallationClock() = default;
  virtual void attachClock(Clock&) {}
};

// The table the trains ask through: one answerer per kind of
// installation. A layout without installations answers "no element" to
// every question (the defaults); `filled` puts those in every empty entry.
struct InstallationAnswers {
  SwitchAnswers* switches = nullptr;
  SignalAnswers* signalling = nullptr;  // ("signals" is a word of Qt's)
  StopAnswers* stops = nullptr;
  TimePointAnswers* timePoints = nullptr;
  BufferStopAnswers* bufferStops = nullptr;
  SpeedLimitAnswers* speedLimits = nullptr;
  ReversingAnswers* reversing = nullptr;
  ChangerAnswers* changers = nullptr;
  PlaceAnswers* places = nullptr;
  InstallationClock* clock = nullptr;

  InstallationAnswers filled() const;
};

// One object that answers every question: test doubles and layouts built
// by hand override what they need and bind all of it with `answers()`.
class InstallationPort : public SwitchAnswers,
                         public SignalAnswers,
                         public StopAnswers,
                         public TimePointAnswers,
                         public BufferStopAnswers,
                         public SpeedLimitAnswers,
                         public ReversingAnswers,
                         public ChangerAnswers,
                         public PlaceAnswers,
                         public InstallationClock {
 public:
  InstallationAnswers answers() { return {this, this, this, this, this, this, this, this, this, this}; }
};

}  // namespace velk
