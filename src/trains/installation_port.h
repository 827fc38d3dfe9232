// What train movement asks of the installations on the cells it enters.
// Every question has a "no element" answer here; each installation module
// overrides the questions of its kind when it lands.
#pragma once
#include <cstdint>

namespace velk {

// The train values installations filter on.
struct TrainFilter {
  uint32_t line = 0;
  int32_t number = 0;
  uint32_t category = 1, categoryGroup = 1;
  uint32_t flags = 0, flags2 = 0;
  uint16_t targetDepot = 0, targetTrack = 0;
};

class InstallationPort {
 public:
  virtual ~InstallationPort() = default;
  // Kind 2, trailing pass of a switch: a speed limit, 0 = none.
  virtual int32_t switchTrailing(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return 0; }
  // Kinds 4 and 5: the exit direction bit, 0x8000 = wait, 0 = no switch
  // there (the train finds no way on). `limit` gets the facing limit.
  virtual uint32_t switchFacing(int, int, int, int /*kind*/, unsigned /*dirBit*/, const TrainFilter&, int32_t& limit) {
    limit = 0;
    return 0;
  }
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
  // Kind 10: 1 = pass without change.
  virtual int signalPass(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return 1; }
  // Kind 21: 1 pass, 2 pass with a speed to keep (in `speed`), else stop.
  virtual int mainAspect(int, int, int, unsigned /*dirBit*/, const TrainFilter&, int32_t& speed) {
    speed = 0;
    return 1;
  }
  // Kinds 22, 23, 24: -1 = no change, else a speed.
  virtual int32_t caution(int, int, int, int /*kind*/, unsigned /*dirBit*/, const TrainFilter&) { return -1; }
  // Kind 14: the buffer stop's turn-around time in seconds, -1 = none.
  virtual int32_t bufferStop(int, int, int) { return -1; }
  // Kind 15: a speed limit, -1 = none.
  virtual int32_t speedLimit(int, int, int, unsigned /*dirBit*/, const TrainFilter&) { return -1; }
};

}  // namespace velk
