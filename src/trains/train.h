// The train record: identity, consist, covered cells, speeds and movement
// counters, timetable, and the links of the collection it is in.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

// Train flags.
enum : uint32_t {
  kTrainTarget = 0x1,      // target depot set
  kTrainStored = 0x2,      // stored in a depot
  kTrainHalted = 0x4,      // halt queue
  kTrainHeld = 0x8,        // held by a time point
  kTrainReserving = 0x10,  // holds a reservation ahead
  kTrainReversed = 0x20,
  kTrainStopped = 0x80,  // stopped by the user
  kTrainManual = 0x100,
  kTrainManualSwitches = 0x200,
  kTrainLeftByTimetable = 0x400,
  kTrainParked = 0x800,
  kTrainAtExit = 0x1000,   // at a depot exit, in a bucket, covering nothing
  kTrainBlocked = 0x2000,  // in a bucket, way blocked
  kTrainCloseUp = 0x4000,
  kTrainMarker = 0x8000,
  kTrainDeparting = 0x10000,   // departure queue
  kTrainBufferWait = 0x20000,  // buffer-stop queue
  kTrainFarSide = 0x40000,
  kTrainReverseOnDeparture = 0x80000,
};

// Flags that describe runtime state and are not written to files.
constexpr uint32_t kTrainRuntimeFlags = kTrainManual | kTrainManualSwitches;
constexpr uint32_t kTrainKnownFlags = 0xFFFBF;  // every flag above (0x40 is unused)

constexpr int kMaxTrainCells = 200;  // n + 1 entries at most 201
constexpr int kMaxTrainVehicles = 200;
constexpr int kMaxTrainLength = 200 * 32;  // units of 1/32 cell
constexpr int kMaxTrainNumber = 99999;
constexpr int kMaxTrainText = 10001;
constexpr int kMaxSpeed = 600000;  // thousandths of a km/h

// One cell of the train, head first. `saved` is the cell's own word while
// the entry covers it, kCellEmpty when it covers nothing.
struct CellEntry {
  int32_t x = 0, y = 0, level = 0;
  uint16_t saved = 0xC000;
  uint8_t flags = 0;  // bits 0..2: vehicle fronts in the cell; bit 7: passed signal
  bool covers() const { return saved != 0xC000; }
  bool samePlace(const CellEntry& o) const { return x == o.x && y == o.y && level == o.level; }
};

struct VehicleEntry {
  uint32_t ref = 0;  // vehicle number << 4 | variant (bit 31 add-on)
  uint32_t runtime = 0;
  uint32_t flags = 0;   // 0x8000 reversed, 0x1 symmetric, 0x1000 placeholder
  int32_t length = 32;  // 1/32 cell
};

struct TimetableEntry {
  uint32_t time = 0;   // time word, 0 = empty
  uint16_t depot = 0;  // 0 = home depot
  uint16_t track = 0;  // bit 15 = marker
};

// Which collection holds the train.
enum class Collection : uint8_t { None, Running, Bucket, Depot, Held, HaltQueue, DepartureQueue, BufferQueue };

struct GridKey {
  int32_t x = 0, y = 0, level = 0;
  bool operator==(const GridKey&) const = default;
  auto operator<=>(const GridKey&) const = default;
};

inline uint64_t gridKey(int x, int y, int level) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(-level) & 7u) << 32) |
         (static_cast<uint64_t>(static_cast<uint32_t>(y) & 0xFFFFu) << 16) |
         (static_cast<uint64_t>(static_cast<uint32_t>(x) & 0xFFFFu));
}

// What a train that cannot move waits for (Train::blockKind): a train on
// or reserving the cell, a main signal at stop, a switch that lets it wait,
// a depot exit whose condition is false, a departure signal at stop, or
// something else (no way on, a fault reported by its own message).
enum : uint8_t {
  kBlockNone = 0,
  kBlockTrain = 1,
  kBlockSignal = 2,
  kBlockSwitch = 3,
  kBlockExit = 4,
  kBlockDeparture = 5,
  kBlockOther = 6,
};

struct Train {
  // Collection links (one state collection at a time), then what the
  // per-tick walk touches, together in the first cache line.
  Train* prev = nullptr;
  Train* next = nullptr;
  int32_t speed = 0, targetSpeed = 0;
  int32_t cellInterval = 0, countdown = 1, countdownStep = 10;
  int32_t substep = 0;
  int32_t accelStep = 0, decelStep = 0;
  int32_t length = 0;    // sum of the vehicle lengths, 1/32 cell
  int32_t lastCell = 0;  // n: the index of the rearmost cell entry
  Collection in = Collection::None;
  int bucket = 0;
  uint16_t trainCode = 0xBF00;
  bool coded = false;  // in a code bucket (covers or may cover cells)

  uint32_t homeLine = 0, line = 0;
  int32_t number = 0;
  int32_t leadVehicle = 0;
  uint16_t homeDepot = 0, homeTrack = 0;
  uint16_t targetDepot = 0, targetTrack = 0;
  uint32_t flags = kTrainStored;
  uint32_t category = 1, categoryDefault = 1;
  uint32_t categoryGroup = 1, categoryGroupDefault = 1;
  uint32_t flags2 = 0;
  int32_t vehicleClass = 1;
  std::array<TimetableEntry, 6> calls{};
  std::array<TimetableEntry, 6> departures{};
  int32_t maxSpeed = 30000;
  int32_t limitTrack = 0, limitSignal = 0, limitSignal2 = 0;
  int32_t acceleration = 0, deceleration = 0;
  uint16_t dwellMin = 20, dwellMax = 40;
  int32_t delay = 0;
  int32_t logId = -1;
  uint32_t reservedCells = 0;
  std::u16string text;
  int32_t overrunCount = 0;
  int32_t waitLimit = 0, waitCount = 0;
  int32_t dx = 1, dy = 0, dz = 0;
  // What the train halts at while in the halt queue (not stored): 1 a
  // stop, 2 a time point's place, 0 nothing to report when it leaves.
  uint8_t haltAt = 0;
  int32_t soundCountdown = 0;
  int32_t nextSound = -1;
  // Sounds at sound points (not stored): the movement tick until which the
  // horn holds the train, the tick at which its bell ends (-1 no bell,
  // kBellEndless) and the tick of the bell's next ring.
  uint64_t hornUntil = 0;
  int64_t bellEnd = -1;
  uint64_t nextBell = 0;
  static constexpr int64_t kBellEndless = INT64_MAX;
  // What the train waits for while its way is blocked (not stored): the
  // obstacle of its last refused step and the obstacle's cell; the
  // stuck-train check reads them.
  uint8_t blockKind = 0;
  GridKey blockCell{};
  // The stuck-train check's own state (not stored): the check that last
  // saw the train waiting, the tick its wait began, whether its long wait
  // was reported.
  int64_t stuckSeen = -1;
  uint64_t stuckSince = 0;
  bool stuckReported = false;
  // The train's identity while the program runs (not stored): given when
  // the train is made and never given again, so that an undo finds the
  // train a paste made after its number or line changed.
  uint64_t serial = 0;

  std::vector<CellEntry> cells;  // n + 1 entries
  std::vector<VehicleEntry> vehicles;
  // The cells reserved ahead, nearest first (owner index in TrainSystem).
  std::vector<GridKey> reservation;

  int cellCount() const { return static_cast<int>(cells.size()) - 1; }
  int vehicleCount() const { return static_cast<int>(vehicles.size()); }
  int directionCode() const;
  void setAccelerations(int32_t accel, int32_t decel) {
    acceleration = accel;
    deceleration = decel;
    accelStep = accel * 9 / 25;
    decelStep = decel * 9 / 25;
  }
  void updateTargetSpeed() {
    int32_t t = maxSpeed;
    for (int32_t l : {limitTrack, limitSignal, limitSignal2}) {
      if (l > 0 && l < t) t = l;
    }
    targetSpeed = t;
  }
  // The cells the vehicles need: (length + 31) / 32.
  static int cellsFor(int32_t length) { return (length + 31) / 32; }
};

// Direction code 0..7 of a step, -1 for (0, 0).
int directionCodeOf(int dx, int dy);

}  // namespace velk
