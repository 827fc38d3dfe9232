/*
 * Records departures against timetable slots in a bounded queue and reports them. Registered as a
 * TrainSystem observer for its lifetime, it receives trainEvent for departures and slotMissed for
 * untaken slots, each appending a row keyed by place name and slot second-of-day; a departure
 * replaces an earlier missed row for the same place and slot. summary and csv treat a negative
 * departed as missed.
 */
#include "trains/punctuality.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/format.h"
#include "base/utf.h"
#include "trains/train_system.h"

namespace velk {

Punctuality::Punctuality(TrainSystem& trains) : trains_(trains) { trains_.addObserver(this); }
Punctuality::~Punctuality() { trains_.removeObserver(this); }

// Seconds since midnight from the dispatcher clock, so 07:05:30 gives 25530; the day goes to the
// out parameter, and a default message is used when there is no clock callback.
int32_t Punctuality::secondOfDay(int32_t& day) const {
  const DispatcherMessage now = trains_.dispatcher.now ? trains_.dispatcher.now() : DispatcherMessage();
  day = now.dayCount;
  return now.hour * 3600 + now.minute * 60 + now.second;
}

std::u16string Punctuality::placeName(int x, int y, int level) const {
  // The time point's name, as the dispatcher names it for its messages.
  DispatcherMessage m;
  m.kind = 13;
  m.x = x;
  m.y = y;
  m.level = level;
  std::u16string name = trains_.dispatcher.objectName ? trains_.dispatcher.objectName(m) : std::u16string();
  // Falls back to x/y/level, such as 3/4/0, when the dispatcher gives no name.
  return name.empty() ? format(u"%d/%d/%d", x, y, level) : name;
}

void Punctuality::trainEvent(const Train& t, const CellPos& at, int kind, int32_t second) {
  if ((kind != kEventReleasedScheduled && kind != kEventLeavesMissedSlot) || second < 0) return;
  // A layout read anew starts its movement count again: so does the record.
  if (trains_.movementTicks() < lastTicks_) rows_.clear();
  lastTicks_ = trains_.movementTicks();
  SlotDeparture d;
  d.line = t.line ? t.line : t.homeLine;
  d.number = t.number;
  d.x = at.x;
  d.y = at.y;
  d.level = at.level;
  d.place = placeName(at.x, at.y, at.level);
  d.slot = second % 86400;
  d.departed = secondOfDay(d.day);
  d.lateSeconds = d.departed - d.slot;
  // Lateness wraps across midnight: slot 86390 with departure 20 gives -86370, then 30.
  if (d.lateSeconds < 0) d.lateSeconds += 86400;
  // A slot reported missed before is taken now: the late departure
  // replaces it.
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    if (it->departed < 0 && it->slot == d.slot && it->place == d.place) {
      // std::next(it).base() is the forward iterator to the element that it points at.
      rows_.erase(std::next(it).base());
      break;
    }
  }
  rows_.push_back(std::move(d));
  while (rows_.size() > limit) rows_.pop_front();
}

void Punctuality::slotMissed(const CellPos& at, uint32_t line, int32_t second) {
  if (second < 0) return;
  if (trains_.movementTicks() < lastTicks_) rows_.clear();
  lastTicks_ = trains_.movementTicks();
  SlotDeparture d;
  d.line = line;
  d.x = at.x;
  d.y = at.y;
  d.level = at.level;
  d.place = placeName(at.x, at.y, at.level);
  d.slot = second % 86400;
  // Only the day is kept from the clock; departed and lateSeconds are not set here.
  secondOfDay(d.day);
  rows_.push_back(std::move(d));
  while (rows_.size() > limit) rows_.pop_front();
}

std::vector<Punctuality::Summary> Punctuality::summary() const {
  std::map<std::pair<std::u16string, uint32_t>, Summary> by;
  for (const SlotDeparture& d : rows_) {
    Summary& s = by[{d.place, d.line}];
    s.place = d.place;
    s.line = d.line;
    if (d.departed < 0) {
      ++s.missed;
      continue;
    }
    // Running mean: lates of 10 then 20 give 10, then (10*1+20)/2 = 15.
    s.meanLate = (s.meanLate * s.departures + d.lateSeconds) / (s.departures + 1);
    ++s.departures;
    s.maxLate = std::max(s.maxLate, d.lateSeconds);
  }
  std::vector<Summary> out;
  // The map's key order sorts the output by place, then line.
  for (auto& [key, s] : by) out.push_back(std::move(s));
  return out;
}

namespace {

std::string csvField(const std::string& s) {
  // Quotes only when needed, doubling inner quotes, so a"b becomes "a""b".
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string clockText(int32_t s) {
  char buf[16];
  // 3725 seconds prints as 01:02:05.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

}  // namespace

std::string Punctuality::csv() const {
  std::string out = "line,place,slot,departed,late_s\n";
  for (const SlotDeparture& d : rows_) {
    std::u16string line;
    if (d.line) trains_.lines.name(d.line, line);
    out += csvField(u8(line)) + "," + csvField(u8(d.place)) + "," + clockText(d.slot) + ",";
    if (d.departed >= 0)
      out += clockText(d.departed) + "," + std::to_string(d.lateSeconds);
    else
      out += ",";
    out += "\n";
  }
  return out;
}

}  // namespace velk
