/*
 * Copies a train's values into a TrainAttrs by value, and narrows such a set to the TrainFilter
 * that installations match against.
 */
#include "trains/train_values.h"

#include "trains/train.h"

namespace velk {

TrainAttrs attrsOf(const Train& t) {
  TrainAttrs a;
  a.line = t.line;
  a.number = t.number;
  a.category = t.category;
  a.categoryGroup = t.categoryGroup;
  a.flags = t.flags;
  a.flags2 = t.flags2;
  a.targetDepot = t.targetDepot;
  a.targetTrack = t.targetTrack;
  a.homeLine = t.homeLine;
  a.homeDepot = t.homeDepot;
  a.homeTrack = t.homeTrack;
  a.vehicleClass = t.vehicleClass;
  a.maxSpeed = t.maxSpeed;
  a.leadVehicle = t.leadVehicle;
  a.waitLimit = t.waitLimit;
  a.dwellMin = t.dwellMin;
  a.dwellMax = t.dwellMax;
  a.acceleration = t.acceleration;
  a.deceleration = t.deceleration;
  // Both the departure and the call tables hold six entries, and each entry is rebuilt field by
  // field as time, depot and track.
  for (size_t i = 0; i < 6; ++i) {
    a.departures[i] = {t.departures[i].time, t.departures[i].depot, t.departures[i].track};
    a.calls[i] = {t.calls[i].time, t.calls[i].depot, t.calls[i].track};
  }
  return a;
}

TrainFilter filterOf(const TrainAttrs& a) {
  TrainFilter f;
  f.line = a.line ? a.line : a.homeLine;
  f.number = a.number;
  f.category = a.category;
  f.categoryGroup = a.categoryGroup;
  f.flags = a.flags;
  f.flags2 = a.flags2;
  f.targetDepot = a.targetDepot;
  f.targetTrack = a.targetTrack;
  return f;
}

}  // namespace velk
