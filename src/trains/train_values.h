// The values of a train that installations read and rules rewrite: the
// filter a rule list matches against, and the full set a rule's actions,
// a time point or a train changer may change.
#pragma once
#include <cstdint>

namespace velk {

struct Train;

// The train values installations filter on.
struct TrainFilter {
  uint32_t line = 0;
  int32_t number = 0;
  uint32_t category = 1, categoryGroup = 1;
  uint32_t flags = 0, flags2 = 0;
  uint16_t targetDepot = 0, targetTrack = 0;
};

// The train values rule actions write, handed to a time point or a train
// changer and taken back by the train. After a changer answers 0 `number`
// is 0 (keep the number), a new number of the home line, or -1 (a free
// number was asked for and the line has none).
struct TrainAttrs {
  uint32_t line = 0;  // the current line (0 = runs as its home line)
  int32_t number = 0;
  uint32_t category = 1, categoryGroup = 1;
  uint32_t flags = 0, flags2 = 0;
  uint16_t targetDepot = 0, targetTrack = 0;
  uint32_t homeLine = 0;
  uint16_t homeDepot = 0, homeTrack = 0;  // the default depot target
  int32_t vehicleClass = 1;
  int32_t maxSpeed = 0;
  int32_t leadVehicle = 0;  // < 0 counted from the rear
  int32_t waitLimit = 0;
  uint16_t dwellMin = 0, dwellMax = 0;
  int32_t acceleration = 0, deceleration = 0;
  struct Entry {
    uint32_t time = 0;
    uint16_t depot = 0, track = 0;
  };
  Entry departures[6]{}, calls[6]{};
};

// A train's values as they stand.
TrainAttrs attrsOf(const Train& t);
// The filter of a set of values: the effective line (current, else home)
// and the target as given.
TrainFilter filterOf(const TrainAttrs& a);

}  // namespace velk
