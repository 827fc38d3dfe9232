// The train system's place in the World: its file sections ("ZUGD",
// "DEPO", "LIND"), its run-state block "ZUGX" behind the end of the file,
// the grid's saved-word hook, the clock steps, and the work after a layout
// was read.
#include <algorithm>
#include <new>
#include <set>

#include "base/utf.h"
#include "layout/grid_file.h"
#include "sim/clock.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

namespace {

void writeTag(WriteSlot& w, const char* tag) {
  for (const char* p = tag; *p; ++p) w.writeU8(static_cast<uint8_t>(*p));
}

int readTag(ReadSlot& r, const char* tag) {
  for (const char* p = tag; *p; ++p) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(*p)) return 3;
  }
  return 0;
}

bool validTime(uint32_t t) {
  if (t == 0) return true;
  return hoursOf(t) < 24 && minutesOf(t) < 60 && secondsOf(t) < 60 && dayMaskOf(t) != 0;
}

// At most one state collection may be named by the flags.
bool consistentFlags(uint32_t f) {
  if (f & ~kTrainKnownFlags) return false;
  int groups = 0;
  for (uint32_t g : std::initializer_list<uint32_t>{kTrainStored, kTrainHeld, kTrainHalted, kTrainDeparting,
                                                    kTrainBufferWait, kTrainAtExit | kTrainBlocked, kTrainParked}) {
    if (f & g) ++groups;
  }
  if ((f & kTrainAtExit) && (f & kTrainBlocked)) return false;
  return groups <= 1;
}

}  // namespace

struct TrainSystem::FileAccess {
  static int writeTrains(TrainSystem& s, WriteSlot& w);
  static SectionRead readTrains(TrainSystem& s, ReadSlot& r, int version);
  static bool writeRunState(TrainSystem& s, WriteSlot& w);
  static SectionRead readRunState(TrainSystem& s, ReadSlot* r);
};

int TrainSystem::FileAccess::writeTrains(TrainSystem& s, WriteSlot& w) {
  writeTag(w, "ZUGD");
  w.writeU32(static_cast<uint32_t>(s.trains_.size()));
  uint32_t seq = 0;
  for (const auto& tp : s.trains_) {
    const Train& t = *tp;
    w.writeU32(seq++);
    w.writeU32(t.homeLine);
    w.writeU32(t.line);
    w.writeU32(static_cast<uint32_t>(t.number));
    w.writeU32(static_cast<uint32_t>(t.cellCount()));
    w.writeU32(static_cast<uint32_t>(t.leadVehicle));
    w.writeU32(static_cast<uint32_t>(t.vehicleCount()));
    w.writeU32(t.homeDepot);
    w.writeU32(t.homeTrack);
    w.writeU32(t.flags & ~kTrainRuntimeFlags);
    if (t.flags & kTrainTarget) {
      w.writeU32(t.targetDepot);
      w.writeU32(t.targetTrack);
    }
    for (size_t i = 0; i < 6; ++i) {
      w.writeU32(t.calls[i].time);
      w.writeU32(t.calls[i].depot);
      w.writeU32(t.calls[i].track);
      w.writeU32(t.departures[i].time);
      w.writeU32(t.departures[i].depot);
      w.writeU32(t.departures[i].track);
    }
    for (int32_t v : {t.maxSpeed, t.speed, t.targetSpeed, t.limitTrack, t.limitSignal, t.limitSignal2, t.countdown,
                      t.countdownStep, t.acceleration, t.deceleration}) {
      w.writeU32(static_cast<uint32_t>(v));
    }
    w.writeU32(t.dwellMin);
    w.writeU32(t.dwellMax);
    // The absolute delay in a queue, the park delay, else 0.
    uint32_t delay = 0;
    if (t.in == Collection::HaltQueue || t.in == Collection::DepartureQueue || t.in == Collection::BufferQueue) {
      const TrainChain& q = s.chainOf(t.in, 0);
      int32_t sum = 0;
      for (const Train* p = q.head; p; p = p->next) {
        sum += p->delay;
        if (p == &t) break;
      }
      delay = static_cast<uint32_t>(sum);
    } else if ((t.flags & kTrainParked) ||
               ((t.flags & kTrainStopped) && (t.flags & (kTrainHalted | kTrainDeparting | kTrainBufferWait)))) {
      // The park delay, or what a stopped train has left of its queue delay.
      delay = static_cast<uint32_t>(t.delay);
    }
    w.writeU32(delay);
    w.writeU32(static_cast<uint32_t>(t.logId));
    for (uint32_t v : {t.category, t.categoryDefault, t.categoryGroup, t.categoryGroupDefault, t.flags2,
                       static_cast<uint32_t>(t.vehicleClass)}) {
      w.writeU32(v);
    }
    if (t.flags & kTrainReserving) w.writeU32(t.reservedCells);
    w.writeU32(static_cast<uint32_t>(t.substep));
    w.writeU32(static_cast<uint32_t>(t.length));
    w.writeU32(static_cast<uint32_t>(t.dx));
    w.writeU32(static_cast<uint32_t>(t.dy));
    w.writeU32(static_cast<uint32_t>(t.dz));
    w.writeU32(static_cast<uint32_t>(t.text.size()));
    for (char16_t c : t.text) w.writeU16(c);
    w.writeU32(static_cast<uint32_t>(t.waitLimit));
    if (t.waitLimit > 0 && (t.flags & (kTrainAtExit | kTrainBlocked | kTrainHalted))) {
      w.writeU32(static_cast<uint32_t>(t.waitCount));
    }
    w.writeU32(static_cast<uint32_t>(t.soundCountdown));
    w.writeU32(t.nextSound < 0 ? 0xFFFFFFFFu : 1u);
    int n = t.cellCount();
    for (int i = 0; i <= n; ++i) {
      const CellEntry& e = t.cells[static_cast<size_t>(i)];
      writeGridPosition(w, e.x, e.y, e.level);
      w.writeU16(e.covers() ? 1 : 0xFFFF);
      if (i < n) w.writeU16(e.flags);
    }
    for (const VehicleEntry& v : t.vehicles) {
      w.writeU32((v.ref & 0x80000000u) | ((v.ref & 0x7FFFFFFFu) >> 4));
      w.writeU32(v.ref & 0xF);
      w.writeU16(0);
      w.writeU32(v.flags & 0x8000);
      w.writeU32(static_cast<uint32_t>(v.length));
    }
  }
  return 0;
}

// Every field is checked before it is used; a train that does not hold
// together is invalid content (3). A failed allocation stops with 4 and
// keeps the trains read so far.
//
// Older files hold the same record with these differences (v = file
// version):
// - v <= 14388: a 16-bit tag 21850; home line, line, number, home depot,
//   dwell values and queue delay 16-bit (no home track: track 1 when a
//   depot is given); a daily timetable of three entries of call minute and
//   hour (u8 each, hour 255 = empty), call depot (u16), departure minute,
//   hour and depot; no category block: the category is one of six bits of
//   the flags word (kOldCategoryBits), the two properties of flags2 are the
//   flags 0x200 and 0x400; each cell entry ends with 5 unused bytes; one
//   unused byte ends the train.
// - v <= 14342: count and sequence numbers 16-bit; the six speeds 16-bit in
//   whole km/h (a limit of 10000 = none); the countdown step times 1024;
//   one unused word after the decelerations.
// - v <= 14393: cell count, lead vehicle and vehicle count 8-bit; no target
//   fields but a word (16-bit up to 14388) in their place, always present,
//   naming the timetable call whose depot is the target.
// - v <= 14395: no direction words; every cell entry carries a direction
//   pair (two signed 16-bit values) after its flags, the first entry's pair
//   is the train's direction.
// - v <= 14340: vehicle references 16-bit; from 64000 on a vehicle of an
//   extra library (value - 64000 without bit 3, bit 31 set).
// The forms of 14396 and later are described at the checks below.
namespace {

constexpr uint32_t kOldCategoryShift = 20;
constexpr uint32_t kOldCategoryBits = 0x3Fu << kOldCategoryShift;
constexpr uint32_t kOldProperties = 0x600;

// The old one-of-six category bit as category and group: the first five
// are categories 1, 3, 5, 6 and 8 of group 1 (the first category of each
// class of the old filters), the sixth is category 1 of group 2. No bit is
// category 1 of group 1; more than one bit is damaged content.
bool oldCategory(uint32_t bits, uint32_t& category, uint32_t& group) {
  static const uint32_t kCategory[6] = {1, 3, 5, 6, 8, 1};
  category = 1;
  group = 1;
  if (bits == 0) return true;
  if (bits & (bits - 1)) return false;
  int i = 0;
  while (!(bits & (1u << i))) ++i;
  category = kCategory[i];
  group = i == 5 ? 2 : 1;
  return true;
}

}  // namespace

SectionRead TrainSystem::FileAccess::readTrains(TrainSystem& s, ReadSlot& r, int version) {
  s.clearAll();
  const bool to14388 = version <= 14388, to14342 = version <= 14342, to14393 = version <= 14393,
             to14395 = version <= 14395, to14340 = version <= 14340;
  // A number of `bytes` bytes (1, 2 or 4).
  auto num = [&](int bytes, uint32_t& v) -> int {
    if (bytes == 4) return r.readU32(v);
    if (bytes == 2) {
      uint16_t w;
      int e = r.readU16(w);
      v = w;
      return e;
    }
    uint8_t b;
    int e = r.readU8(b);
    v = b;
    return e;
  };
  auto u32 = [&](uint32_t& v) { return r.readU32(v); };
  if (to14388) {
    uint16_t tag;
    if (int e = r.readU16(tag)) return asSectionRead(e);
    if (tag != 21850) return kSectionInvalid;
  } else if (int e = readTag(r, "ZUGD")) {
    return asSectionRead(e);
  }
  uint32_t count;
  if (int e = num(to14342 ? 2 : 4, count)) return asSectionRead(e);
  if (count > 100000) return kSectionInvalid;
  std::set<std::pair<uint32_t, int32_t>> keys;
  // A cell is covered by at most one train entry: two would leave a train
  // without its mark, stuck before its own cell.
  std::set<uint64_t> coveredCells;
  try {
    for (uint32_t k = 0; k < count; ++k) {
      auto tp = std::make_unique<Train>();
      Train& t = *tp;
      uint32_t seq, number, n, lead, m, hd, ht, flags;
      if (int e = num(to14342 ? 2 : 4, seq)) return asSectionRead(e);
      if (seq != k) return kSectionInvalid;
      const int idWidth = to14388 ? 2 : 4, countWidth = to14393 ? 1 : 4;
      if (int e = num(idWidth, t.homeLine)) return asSectionRead(e);
      if (int e = num(idWidth, t.line)) return asSectionRead(e);
      if (int e = num(idWidth, number)) return asSectionRead(e);
      if (int e = num(countWidth, n)) return asSectionRead(e);
      if (int e = num(countWidth, lead)) return asSectionRead(e);
      if (int e = num(countWidth, m)) return asSectionRead(e);
      if (int e = num(idWidth, hd)) return asSectionRead(e);
      if (to14388) {
        ht = hd != 0 ? 1 : 0;
      } else if (int e = u32(ht)) {
        return asSectionRead(e);
      }
      if (int e = u32(flags)) return asSectionRead(e);
      uint32_t oldBits = 0;
      if (to14388) {
        oldBits = flags & (kOldCategoryBits | kOldProperties);
        flags &= ~(kOldCategoryBits | kOldProperties);
      }
      if (t.homeLine < 1 || t.homeLine > kMaxLineId || t.line > kMaxLineId) return kSectionInvalid;
      if (number < 1 || number > kMaxTrainNumber || !keys.insert({t.homeLine, static_cast<int32_t>(number)}).second)
        return kSectionInvalid;
      if (n < 1 || n > kMaxTrainCells || m < 1 || m > kMaxTrainVehicles || lead >= m) return kSectionInvalid;
      if (hd > kMaxDepots || ht > kMaxDepotTracks || (hd != 0 && ht == 0)) return kSectionInvalid;
      if (!consistentFlags(flags)) return kSectionInvalid;
      if (version <= 14416) flags &= ~kTrainDeparting;
      t.number = static_cast<int32_t>(number);
      t.leadVehicle = static_cast<int32_t>(lead);
      t.homeDepot = static_cast<uint16_t>(hd);
      t.homeTrack = static_cast<uint16_t>(ht);
      t.flags = flags;
      uint32_t targetCall = 0;
      if (to14393) {
        if (int e = num(idWidth, targetCall)) return asSectionRead(e);
      } else if (flags & kTrainTarget) {
        uint32_t td, tt;
        if (int e = u32(td)) return asSectionRead(e);
        if (int e = u32(tt)) return asSectionRead(e);
        if (td < 1 || td > kMaxDepots || (tt & 0x7FFF) > kMaxDepotTracks || tt > 0xFFFF) return kSectionInvalid;
        t.targetDepot = static_cast<uint16_t>(td);
        t.targetTrack = static_cast<uint16_t>(tt);
      }
      if (to14388) {
        // Three daily entries; an entry needs both a time and a depot.
        for (size_t i = 0; i < 3; ++i) {
          for (TimetableEntry* e : {&t.calls[i], &t.departures[i]}) {
            uint8_t minute, hour;
            uint16_t d;
            if (int x = r.readU8(minute)) return asSectionRead(x);
            if (int x = r.readU8(hour)) return asSectionRead(x);
            if (int x = r.readU16(d)) return asSectionRead(x);
            if (d > kMaxDepots || (hour != 255 && (hour > 23 || minute > 59))) return kSectionInvalid;
            *e = hour != 255 && d != 0 ? TimetableEntry{makeTime(kEveryDay, hour, minute), d, 1} : TimetableEntry();
          }
        }
      } else {
        for (size_t i = 0; i < 6; ++i) {
          for (TimetableEntry* e : {&t.calls[i], &t.departures[i]}) {
            uint32_t tm, d, tr;
            if (int x = u32(tm)) return asSectionRead(x);
            if (int x = u32(d)) return asSectionRead(x);
            if (int x = u32(tr)) return asSectionRead(x);
            if (!validTime(tm) || d > kMaxDepots || (tr & 0x7FFF) > kMaxDepotTracks || tr > 0xFFFF)
              return kSectionInvalid;
            *e = TimetableEntry{tm, static_cast<uint16_t>(d), static_cast<uint16_t>(tr)};
          }
        }
      }
      if (to14393 && (flags & kTrainTarget)) {
        // The target is the depot of the named call; a call without a depot
        // leaves the train without a target.
        if (targetCall >= (to14388 ? 3u : 6u)) return kSectionInvalid;
        const TimetableEntry& call = t.calls[targetCall];
        if (call.depot != 0) {
          t.targetDepot = call.depot;
          t.targetTrack = call.track;
        } else {
          t.flags &= ~(kTrainTarget | kTrainMarker);
        }
      }
      uint32_t v[10];
      for (int i = 0; i < 10; ++i) {
        if (int e = num(to14342 && i < 6 ? 2 : 4, v[i])) return asSectionRead(e);
      }
      if (to14342) {
        // Whole km/h; a limit of 10000 is no limit.
        for (int i = 0; i < 6; ++i) v[i] = i >= 3 && v[i] == 10000 ? 0 : v[i] * 1000;
        if (v[7] % 1024 != 0) return kSectionInvalid;
        v[7] /= 1024;
        uint32_t unused;
        if (int e = u32(unused)) return asSectionRead(e);
      }
      for (int i = 0; i < 6; ++i) {
        if (v[i] > static_cast<uint32_t>(kMaxSpeed)) return kSectionInvalid;
      }
      if (v[0] < 1) return kSectionInvalid;
      int32_t countdown = static_cast<int32_t>(v[6]);
      if (countdown < -100 || countdown > 250000000) return kSectionInvalid;
      if (v[7] != 7 && v[7] != 10) return kSectionInvalid;
      if (v[8] > 300 || v[9] > 300) return kSectionInvalid;
      t.maxSpeed = static_cast<int32_t>(v[0]);
      t.speed = static_cast<int32_t>(v[1]);
      t.targetSpeed = static_cast<int32_t>(v[2]);
      t.limitTrack = static_cast<int32_t>(v[3]);
      t.limitSignal = static_cast<int32_t>(v[4]);
      t.limitSignal2 = static_cast<int32_t>(v[5]);
      t.countdown = countdown;
      t.countdownStep = static_cast<int32_t>(v[7]);
      t.setAccelerations(static_cast<int32_t>(v[8]), static_cast<int32_t>(v[9]));
      uint32_t dmin, dmax, delay, logId;
      if (int e = num(idWidth, dmin)) return asSectionRead(e);
      if (int e = num(idWidth, dmax)) return asSectionRead(e);
      if (dmin > 960 || dmax > 960 || dmin > dmax) return kSectionInvalid;
      t.dwellMin = static_cast<uint16_t>(dmin);
      t.dwellMax = static_cast<uint16_t>(dmax);
      if (int e = num(idWidth, delay)) return asSectionRead(e);
      if (delay > 7u * 86400u) return kSectionInvalid;
      t.delay = static_cast<int32_t>(delay);
      if (int e = u32(logId)) return asSectionRead(e);
      t.logId = static_cast<int32_t>(logId);
      if (t.logId < -1) return kSectionInvalid;
      uint32_t c[6];
      if (to14388) {
        if (!oldCategory((oldBits & kOldCategoryBits) >> kOldCategoryShift, c[0], c[2])) return kSectionInvalid;
        c[1] = c[0];
        c[3] = c[2];
        c[4] = ((oldBits & 0x200) ? 0x4u : 0u) | ((oldBits & 0x400) ? 0x8u : 0u);
        c[5] = 1;  // rail vehicles
      } else {
        for (uint32_t& x : c) {
          if (int e = u32(x)) return asSectionRead(e);
        }
      }
      if (c[0] < 1 || c[0] > 10 || c[1] < 1 || c[1] > 10 || c[2] < 1 || c[2] > 3 || c[3] < 1 || c[3] > 3)
        return kSectionInvalid;
      if (c[4] & ~0xCu) return kSectionInvalid;
      if (c[5] < 1 || c[5] > 7) return kSectionInvalid;
      t.category = c[0];
      t.categoryDefault = c[1];
      t.categoryGroup = c[2];
      t.categoryGroupDefault = c[3];
      t.flags2 = c[4];
      t.vehicleClass = static_cast<int32_t>(c[5]);
      if (flags & kTrainReserving) {
        if (int e = u32(t.reservedCells)) return asSectionRead(e);
        if (t.reservedCells > 10000) return kSectionInvalid;
      }
      uint32_t sub, length, dx, dy, dz, textLength, waitLimit;
      if (int e = u32(sub)) return asSectionRead(e);
      if (int e = u32(length)) return asSectionRead(e);
      if (sub > 28 || sub % 4 != 0) return kSectionInvalid;
      if (length < 1 || length > static_cast<uint32_t>(kMaxTrainLength) ||
          static_cast<uint32_t>(Train::cellsFor(static_cast<int32_t>(length))) != n) {
        return kSectionInvalid;
      }
      t.substep = static_cast<int32_t>(sub);
      t.length = static_cast<int32_t>(length);
      if (!to14395) {
        if (int e = u32(dx)) return asSectionRead(e);
        if (int e = u32(dy)) return asSectionRead(e);
        if (int e = u32(dz)) return asSectionRead(e);
        t.dx = static_cast<int32_t>(dx);
        t.dy = static_cast<int32_t>(dy);
        t.dz = static_cast<int32_t>(dz);
        // A train stored in a depot has no direction yet: it takes the
        // depot track's when it leaves.
        if (t.dx < -1 || t.dx > 1 || t.dy < -1 || t.dy > 1 || (t.dz != 0 && t.dz != -1)) return kSectionInvalid;
        if (t.dx == 0 && t.dy == 0 && !(flags & kTrainStored)) return kSectionInvalid;
      }
      if (int e = u32(textLength)) return asSectionRead(e);
      if (textLength > kMaxTrainText) return kSectionInvalid;
      for (uint32_t i = 0; i < textLength; ++i) {
        uint16_t ch;
        if (int e = r.readU16(ch)) return asSectionRead(e);
        t.text.push_back(static_cast<char16_t>(ch));
      }
      waitLimit = 0;  // files of 14396 have none
      if (version > 14396) {
        if (int e = u32(waitLimit)) return asSectionRead(e);
      }
      if (waitLimit > 86400) return kSectionInvalid;
      t.waitLimit = static_cast<int32_t>(waitLimit);
      uint32_t waitFlags =
          version <= 14422 ? (kTrainAtExit | kTrainBlocked) : (kTrainAtExit | kTrainBlocked | kTrainHalted);
      if (t.waitLimit > 0 && (flags & waitFlags)) {
        uint32_t wc;
        if (int e = u32(wc)) return asSectionRead(e);
        if (wc > 10000000) return kSectionInvalid;
        t.waitCount = static_cast<int32_t>(wc);
      }
      uint32_t soundCountdown = 0, nextSound = 0xFFFFFFFFu;
      if (version > 14404) {
        if (int e = u32(soundCountdown)) return asSectionRead(e);
        if (int e = u32(nextSound)) return asSectionRead(e);
      }
      t.soundCountdown = static_cast<int32_t>(soundCountdown);
      t.nextSound = nextSound == 0xFFFFFFFFu ? -1 : 1;
      t.cells.resize(n + 1);
      t.lastCell = static_cast<int32_t>(n);
      for (uint32_t i = 0; i <= n; ++i) {
        CellEntry& e = t.cells[i];
        if (int x = readGridPosition(r, version, e.x, e.y, e.level)) return asSectionRead(x);
        if (!inGridRange(e.x, e.y, e.level)) return kSectionInvalid;
        uint16_t covered, fl = 0;
        if (int x = r.readU16(covered)) return asSectionRead(x);
        if (covered != 1 && covered != 0xFFFF) return kSectionInvalid;
        if (i < n) {
          if (int x = r.readU16(fl)) return asSectionRead(x);
          if (fl > 0xFF) return kSectionInvalid;
        }
        if (to14395) {
          // The direction pair; the head's is the train's direction.
          uint16_t px, py;
          if (int x = r.readU16(px)) return asSectionRead(x);
          if (int x = r.readU16(py)) return asSectionRead(x);
          const int32_t sx = static_cast<int16_t>(px), sy = static_cast<int16_t>(py);
          if (sx < -1 || sx > 1 || sy < -1 || sy > 1) return kSectionInvalid;
          if (i == 0) {
            if (sx == 0 && sy == 0 && !(flags & kTrainStored)) return kSectionInvalid;
            t.dx = sx;
            t.dy = sy;
            t.dz = 0;
          }
        }
        if (to14388) {
          for (int b = 0; b < 5; ++b) {
            uint8_t unused;
            if (int x = r.readU8(unused)) return asSectionRead(x);
          }
        }
        e.flags = static_cast<uint8_t>(fl);
        // Covered entries take their cells again after loading.
        e.saved = covered == 1 ? static_cast<uint16_t>(0) : kCellEmpty;
        if (covered == 1 && !(flags & (kTrainStored | kTrainAtExit)) &&
            !coveredCells.insert(gridKey(e.x, e.y, e.level)).second) {
          return kSectionInvalid;
        }
        if (i > 0) {
          const CellEntry& p = t.cells[i - 1];
          if (std::abs(p.x - e.x) > 1 || std::abs(p.y - e.y) > 1 || std::abs(p.level - e.level) > 1)
            return kSectionInvalid;
        }
      }
      int32_t sum = 0;
      t.vehicles.resize(m);
      for (VehicleEntry& ve : t.vehicles) {
        uint32_t ref, variant, rev, vl;
        if (to14340) {
          // 16 bits; from 64000 on a vehicle of an extra library.
          if (int e = num(2, ref)) return asSectionRead(e);
          if (ref >= 64000) ref = 0x80000000u | ((ref - 64000) & ~0x8u);
        } else if (int e = u32(ref)) {
          return asSectionRead(e);
        }
        if (version > 14404) {
          if (int e = u32(variant)) return asSectionRead(e);
          if (variant > 15) return kSectionInvalid;
        } else {
          // One word: the number shifted left by four and the variant.
          variant = ref & 0xF;
          ref = (ref & 0x80000000u) | ((ref & 0x7FFFFFFFu) >> 4);
        }
        for (int units = 0;; ++units) {
          uint16_t ch;
          if (int e = r.readU16(ch)) return asSectionRead(e);
          if (ch == 0) break;
          if (units >= 260) return kSectionInvalid;
        }
        if (int e = u32(rev)) return asSectionRead(e);
        if (int e = u32(vl)) return asSectionRead(e);
        if (vl < 1 || vl > 256 || (rev & ~0x8000u)) return kSectionInvalid;
        ve.ref = (ref & 0x80000000u) | ((ref & 0x07FFFFFFu) << 4) | variant;
        ve.flags = rev;
        ve.length = static_cast<int32_t>(vl);
        sum += ve.length;
      }
      if (sum != t.length) return kSectionInvalid;
      if (to14388) {
        uint8_t unused;
        if (int e = r.readU8(unused)) return asSectionRead(e);
      }
      if (flags & (kTrainStored | kTrainAtExit)) {
        for (CellEntry& e : t.cells) e.saved = kCellEmpty;
      }
      s.trains_.push_back(std::move(tp));
    }
  } catch (const std::bad_alloc&) {
    return kSectionNoMemory;
  }
  return kSectionOk;
}

// The run state that the train section does not carry: the simulation's
// random generator, the order of every collection, the buckets and train
// codes, and the reserved cells. Kept when the layout has trains, lines
// or depots.
bool TrainSystem::FileAccess::writeRunState(TrainSystem& s, WriteSlot& w) {
  if (s.trains_.empty() && s.lines.count() == 0 && s.depots.count() == 0) return false;
  w.writeU32(1);
  w.writeU32(static_cast<uint32_t>(s.random.state() & 0xFFFFFFFFu));
  w.writeU32(static_cast<uint32_t>(s.random.state() >> 32));
  w.writeU32(static_cast<uint32_t>(s.lastBucket_));
  w.writeU32(static_cast<uint32_t>(s.lastCode_));
  w.writeU32(static_cast<uint32_t>(s.trains_.size()));
  std::unordered_map<const Train*, uint32_t> index;
  for (size_t i = 0; i < s.trains_.size(); ++i) index[s.trains_[i].get()] = static_cast<uint32_t>(i);
  for (const auto& t : s.trains_) {
    w.writeU32(t->coded ? t->trainCode : 0u);
    w.writeU32(static_cast<uint32_t>(t->reservation.size()));
    for (const GridKey& k : t->reservation) writeGridPosition(w, k.x, k.y, k.level);
  }
  auto chain = [&](const TrainChain& c) {
    w.writeU32(static_cast<uint32_t>(c.size));
    for (const Train* t = c.head; t; t = t->next) w.writeU32(index[t]);
  };
  chain(s.running_);
  for (const TrainChain& b : s.buckets_) chain(b);
  chain(s.depotList_);
  chain(s.held_);
  chain(s.haltQueue_);
  chain(s.departureQueue_);
  chain(s.bufferQueue_);
  return true;
}

// Without the block (a file of another program or an older one) the run
// starts from the layout's seed and the state the train records give.
SectionRead TrainSystem::FileAccess::readRunState(TrainSystem& s, ReadSlot* in) {
  if (!in) {
    s.random.seed(s.world.general.randomSeed);
    if (int e = s.afterLoad()) return asSectionRead(e);
    // Trains the invariant check rejects are invalid content: a run with
    // them would break as soon as it starts.
    return s.checkInvariants().empty() ? kSectionOk : kSectionInvalid;
  }
  ReadSlot& r = *in;
  uint32_t form, lo, hi, bucket, code, count;
  for (uint32_t* p : {&form, &lo, &hi, &bucket, &code, &count}) {
    if (int e = r.readU32(*p)) return asSectionRead(e);
  }
  if (form != 1 || bucket > 9 || code > 255 || count != s.trains_.size()) return kSectionInvalid;
  s.random.setState(static_cast<uint64_t>(hi) << 32 | lo);
  std::vector<uint32_t> codes(count);
  std::vector<std::vector<GridKey>> reservations(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n;
    if (int e = r.readU32(codes[i])) return asSectionRead(e);
    if (codes[i] != 0 && !isTrainMark(static_cast<uint16_t>(codes[i]))) return kSectionInvalid;
    if (int e = r.readU32(n)) return asSectionRead(e);
    if (n > 10000) return kSectionInvalid;
    for (uint32_t j = 0; j < n; ++j) {
      GridKey k;
      if (int e = readGridPosition(r, 14432, k.x, k.y, k.level)) return asSectionRead(e);
      if (!inGridRange(k.x, k.y, k.level)) return kSectionInvalid;
      reservations[i].push_back(k);
    }
  }
  // The collections in their saved order; each train in exactly one.
  std::vector<std::vector<uint32_t>> chains(16);
  std::vector<int> seen(count, 0);
  for (auto& c : chains) {
    uint32_t n;
    if (int e = r.readU32(n)) return asSectionRead(e);
    if (n > count) return kSectionInvalid;
    c.resize(n);
    for (uint32_t& i : c) {
      if (int e = r.readU32(i)) return asSectionRead(e);
      if (i >= count || seen[i]++) return kSectionInvalid;
    }
  }
  // The trains were read in file order, which is the master order of the
  // writer; the collections refer to that order.
  std::vector<Train*> byIndex;
  for (auto& t : s.trains_) byIndex.push_back(t.get());
  std::vector<uint32_t> wasReserving(count);
  for (uint32_t i = 0; i < count; ++i) {
    Train* t = byIndex[i];
    wasReserving[i] = (t->flags & kTrainReserving) ? std::max<uint32_t>(t->reservedCells, 1) : 0;
    if (codes[i] && !(t->flags & (kTrainStored | kTrainAtExit))) s.setCode(*t, static_cast<uint16_t>(codes[i]));
  }
  if (int e = s.afterLoad()) return asSectionRead(e);
  // Undo the placement by flags and restore the saved order (leaving a
  // queue leaves the absolute delay in the train).
  for (Train* t : byIndex) s.leave(*t);
  auto restore = [&](const std::vector<uint32_t>& c, Collection col, int b) {
    for (uint32_t i : c) {
      Train* t = byIndex[i];
      t->in = col;
      t->bucket = b;
      s.chainOf(col, b).pushBack(t);
    }
  };
  // Queued trains carry absolute delays; the relative ones follow the order.
  auto restoreQueue = [&](const std::vector<uint32_t>& c, Collection col) {
    int32_t before = 0;
    for (uint32_t i : c) {
      Train* t = byIndex[i];
      int32_t absolute = t->delay;
      if (absolute < before) return false;
      t->delay = absolute - before;
      before = absolute;
      t->in = col;
      s.chainOf(col, 0).pushBack(t);
    }
    return true;
  };
  restore(chains[0], Collection::Running, 0);
  for (int b = 0; b < 10; ++b) restore(chains[static_cast<size_t>(1 + b)], Collection::Bucket, b);
  restore(chains[11], Collection::Depot, 0);
  restore(chains[12], Collection::Held, 0);
  if (!restoreQueue(chains[13], Collection::HaltQueue) || !restoreQueue(chains[14], Collection::DepartureQueue) ||
      !restoreQueue(chains[15], Collection::BufferQueue)) {
    return kSectionInvalid;
  }
  // Each train must be where its flags say.
  for (uint32_t i = 0; i < count; ++i) {
    Train* t = byIndex[i];
    Collection want = Collection::Running;
    uint32_t f = t->flags;
    if (f & (kTrainStopped | kTrainParked))
      want = Collection::None;
    else if (f & kTrainStored)
      want = Collection::Depot;
    else if (f & kTrainHeld)
      want = Collection::Held;
    else if (f & kTrainDeparting)
      want = Collection::DepartureQueue;
    else if (f & kTrainHalted)
      want = Collection::HaltQueue;
    else if (f & kTrainBufferWait)
      want = Collection::BufferQueue;
    else if (f & (kTrainAtExit | kTrainBlocked))
      want = Collection::Bucket;
    if (t->in != want) return kSectionInvalid;
  }
  s.lastBucket_ = static_cast<int>(bucket);
  s.lastCode_ = static_cast<int>(code);
  for (uint32_t i = 0; i < count; ++i) {
    Train* t = byIndex[i];
    // A parked train holds no way ahead.
    if (!wasReserving[i] || reservations[i].empty()) continue;
    if (t->flags & (kTrainParked | kTrainStored | kTrainAtExit)) continue;
    if (s.reserve(*t, reservations[i])) t->reservedCells = std::min<uint32_t>(wasReserving[i], t->reservedCells);
  }
  return s.checkInvariants().empty() ? kSectionOk : kSectionInvalid;
}

// After all train sections were read: references checked, the list sorted
// by the line table, stray reservation marks removed, intervals recomputed,
// trains back on their cells and in their collections.
int TrainSystem::afterLoad() {
  for (auto& tp : trains_) {
    Train& t = *tp;
    if (!lines.exists(t.homeLine)) return 3;
    if (t.line != 0 && !lines.exists(t.line)) t.line = 0;
    if (t.homeDepot != 0 && !depots.track(t.homeDepot, t.homeTrack)) {
      t.homeDepot = 0;
      t.homeTrack = 0;
    }
    if ((t.flags & kTrainTarget) && !depots.byId(t.targetDepot)) t.flags &= ~(kTrainTarget | kTrainMarker);
    for (auto* table : {&t.calls, &t.departures}) {
      for (TimetableEntry& e : *table) {
        if (e.depot != 0 && !depots.byId(e.depot)) e = TimetableEntry();
      }
    }
    if ((t.flags & kTrainStored) && !t.homeDepot) {
      // A stored train needs a depot track to stand on; its position must
      // be one.
      uint16_t id;
      int n;
      if (!depots.at(t.cells[0].x, t.cells[0].y, t.cells[0].level, id, n)) return 3;
    }
  }
  sortTrains();
  // Reservation marks left in the grid belong to nobody after a load.
  std::vector<GridKey> marked;
  world.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    for (int i = 0; i < kBlockCells; ++i) {
      uint16_t w = b.cells[i];
      if (w <= kTrackMax && (w & kReservationMark)) marked.push_back({b.x0 + (i & 31), b.y0 + (i >> 5), b.level});
    }
  });
  for (const GridKey& k : marked) {
    world.grid.set(k.x, k.y, k.level, static_cast<uint16_t>(world.grid.get(k.x, k.y, k.level) & ~kReservationMark));
  }
  scaleChanged();
  for (auto& tp : trains_) {
    placeByFlags(*tp);
    if (!(tp->flags & (kTrainStored | kTrainAtExit))) assignCode(*tp);
    // Reservations are made again by the path check (or the run state).
    tp->flags &= ~kTrainReserving;
    tp->reservedCells = 0;
    tp->reservation.clear();
  }
  reattachTrains();
  return 0;
}

// Entries that cover a cell take it (again). A cell that already holds
// this train's code keeps the word saved for it, so a second call changes
// nothing; a cell another train holds is left to that train.
void TrainSystem::reattachTrains() {
  for (auto& tp : trains_) {
    Train& t = *tp;
    if (t.flags & (kTrainStored | kTrainAtExit)) {
      for (CellEntry& c : t.cells) c.saved = kCellEmpty;
      continue;
    }
    assignCode(t);
    for (CellEntry& c : t.cells) {
      if (!c.covers()) continue;
      cover(t, c);
    }
  }
}

int TrainSystem::checkVehicles(const VehicleLibrary& library) {
  return checkVehicles([&](uint32_t ref) { return library.vehicleLength(ref); },
                       [&](uint32_t ref) { return library.vehicleFlags(ref); });
}

int TrainSystem::checkVehicles(const std::function<int(uint32_t)>& libraryLength,
                               const std::function<int(uint32_t)>& libraryFlags) {
  int changed = 0;
  for (auto& tp : trains_) {
    Train& t = *tp;
    int32_t length = 0;
    std::vector<VehicleEntry> vehicles = t.vehicles;
    for (VehicleEntry& v : vehicles) {
      if (!(v.ref & 0x40000000u)) {
        int l = libraryLength ? libraryLength(v.ref) : 0;
        if (l >= 8 && l <= 256) v.length = l;
        int f = libraryFlags ? libraryFlags(v.ref) : -1;
        if (f >= 0) v.flags = (v.flags & ~0x1u) | (static_cast<uint32_t>(f) & 0x1u);
      }
      length += v.length;
    }
    // A consist that the new lengths would make too long keeps its own.
    if (length > kMaxTrainLength) continue;
    t.vehicles = std::move(vehicles);
    if (length == t.length) continue;
    ++changed;
    t.length = length;
    int n = std::min(Train::cellsFor(length), kMaxTrainCells);
    // The cells follow the new length: entries beyond it give their cells
    // back; new entries behind the rear cover nothing.
    while (t.cellCount() > n) {
      uncover(t, t.cells.back());
      t.cells.pop_back();
    }
    while (t.cellCount() < n) {
      CellEntry e = t.cells.back();
      e.saved = kCellEmpty;
      e.flags = 0;
      t.cells.push_back(e);
    }
    t.lastCell = t.cellCount();
    attachToGrid(t);
  }
  return changed;
}

// ---- the World ----

TrainSystem::TrainSystem(World& w) : world(w) {
  dispatcher.log = [this](const DispatcherMessage& m) {
    for (TrainObserver* o : observers_) o->statusEvent(m);
  };
  dispatcher.trainName = [this](const StuckPart& p) {
    std::u16string name;
    if (lines.name(static_cast<uint32_t>(p.line ? p.line : p.homeLine), name) != 0) name = u"?";
    return name + u" " + u16(std::to_string(p.number));
  };
  LayoutSection zugd;
  zugd.tag = "ZUGD";
  zugd.write = [this](WriteSlot& out, World&) { return FileAccess::writeTrains(*this, out); };
  zugd.read = [this](ReadSlot& in, int v, World&) { return FileAccess::readTrains(*this, in, v); };
  zugd.clear = [this](World&) { clearAll(); };
  zugd.count = [this](const World&) -> size_t { return trains_.size(); };
  world.registerSection(std::move(zugd));
  LayoutSection depo;
  depo.tag = "DEPO";
  depo.write = [this](WriteSlot& out, World&) { return depots.write(out); };
  depo.read = [this](ReadSlot& in, int v, World&) { return depots.read(in, v); };
  depo.clear = [this](World&) { depots.clear(); };
  depo.count = [this](const World&) -> size_t { return static_cast<size_t>(depots.count()); };
  world.registerSection(std::move(depo));
  LayoutSection lind;
  lind.tag = "LIND";
  lind.write = [this](WriteSlot& out, World&) { return lines.write(out); };
  lind.read = [this](ReadSlot& in, int v, World&) { return lines.read(in, v); };
  lind.clear = [this](World&) {
    lines.clear();
    dispatcher.clear();
  };
  lind.count = [this](const World&) -> size_t { return static_cast<size_t>(lines.count()); };
  world.registerSection(std::move(lind));
  RunStateBlock zugx;
  zugx.tag = "ZUGX";
  zugx.errorBase = 230;
  zugx.write = [this](WriteSlot& out, World&) { return FileAccess::writeRunState(*this, out); };
  zugx.read = [this](ReadSlot* in, World&) { return FileAccess::readRunState(*this, in); };
  zugx.clear = [this](World&) {
    // A new layout starts from the same state every time; a loaded one
    // takes its saved state (or its seed) once the sections are read.
    random.seed(0);
  };
  world.runState.push_back(std::move(zugx));
  registerVehicleListSection();
  world.grid.savedWord = [this](int x, int y, int level) { return symbolUnderTrain(x, y, level); };
  random.seed(0);
}

TrainSystem::~TrainSystem() {
  clearAll();
  world.grid.savedWord = nullptr;
  for (const char* tag : {"ZUGD", "DEPO", "LIND", "ZG"}) world.withdrawSection(tag);
  std::erase_if(world.runState, [](const RunStateBlock& b) { return b.tag == "ZUGX"; });
}

void TrainSystem::setInstallations(const InstallationAnswers& answers) {
  ask_ = answers.filled();
  if (clock_) ask_.clock->attachClock(*clock_);
}

void TrainSystem::attachClock(Clock& clock) {
  clock_ = &clock;
  ask_.clock->attachClock(clock);
  ClockSchedule& s = clock.schedule;
  s.add(ClockStep::DepartureQueue, std::function<void()>([this] { departureQueueStep(); }));
  s.add(ClockStep::HaltQueue, std::function<void()>([this] { haltQueueStep(); }));
  s.add(ClockStep::BufferStopQueue, std::function<void()>([this] { bufferStopQueueStep(); }));
  s.add(ClockStep::BufferStopQueue, std::function<void()>([this] { stuckStep(); }));
  s.add(ClockStep::LineDepartures, std::function<void()>([this] { depotDepartureStep(); }));
  s.add(ClockStep::TrainTimetables, std::function<void()>([this] { depotCallStep(); }));
  s.add(ClockStep::Bucket, ClockSchedule::Handler([this](int phase) { bucketStep(phase); }));
  s.add(ClockStep::Movement, std::function<void()>([this] { movementStep(); }));
  dispatcher.now = [this] {
    DispatcherMessage m;
    if (clock_) {
      m.dayCount = clock_->whole_days_elapsed();
      m.weekday = clock_->day_of_week;
      m.hour = clock_->hours;
      m.minute = clock_->minutes;
      m.second = clock_->seconds;
    }
    return m;
  };
  dispatcher.stopSimulation = [this] {
    if (clock_) clock_->set_running(1);
  };
  dispatcher.tick = [this] { return ticks_; };
}

void clockFromGeneral(Clock& c, const GeneralSettings& g) {
  c.reset();
  c.day_of_week = g.weekday >= 1 && g.weekday <= 7 ? g.weekday : 1;
  c.hours = g.hour < 24 ? g.hour : 0;
  c.minutes = g.minute < 60 ? g.minute : 0;
  c.seconds = g.second < 60 ? g.second : 0;
  c.hundredths = static_cast<uint8_t>(std::min<uint32_t>(g.milliseconds / 10, 99));
  c.elapsed_minutes = static_cast<int32_t>(g.dayCount);
  c.alignPhases();
}

void clockToGeneral(const Clock& c, GeneralSettings& g) {
  g.weekday = c.day_of_week;
  g.hour = c.hours;
  g.minute = c.minutes;
  g.second = c.seconds;
  g.milliseconds = c.hundredths * 10u;
  g.dayCount = static_cast<uint32_t>(c.elapsed_minutes);
}

TrainSystem* trainsOf(World& world) {
  for (auto& m : world.modules) {
    if (auto* t = dynamic_cast<TrainSystem*>(m.get())) return t;
  }
  return nullptr;
}

void attachTrainsToEveryWorld() {
  static bool done = false;
  if (done) return;
  done = true;
  World::addModuleMaker([](World& w) -> std::unique_ptr<WorldModule> { return std::make_unique<TrainSystem>(w); });
}

}  // namespace velk
