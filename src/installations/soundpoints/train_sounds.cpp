#include "installations/soundpoints/train_sounds.h"

#include "sim/clock.h"
#include "trains/dispatcher.h"
#include "trains/train.h"
#include "trains/train_system.h"

namespace velk {

TrainSounds::TrainSounds(Sounds& sounds, SoundPoints& points, TrainSystem& trains)
    : sounds_(sounds), points_(points), trains_(trains) {}

TrainSounds::~TrainSounds() {
  if (attached_) {
    trains_.removeObserver(this);
    trains_.departureSoundLength = nullptr;
    trains_.playTrainSound = nullptr;
  }
}

void TrainSounds::attach(Clock& clock) {
  attached_ = true;
  trains_.addObserver(this);
  // The departure sound's length is part of the timetable whether sounds
  // are heard or not, so a layout runs alike with sounds on or off.
  trains_.departureSoundLength = [this](const Train& t) { return sounds_.list.length(soundsOf(t)[kTrainDeparture]); };
  trains_.playTrainSound = [this](const Train& t, int kind) { play(t, kind); };
  clock.schedule.add(ClockStep::TrainSounds, std::function<void()>([this] { bellStep(); }));
}

TrainSoundSet TrainSounds::soundsOf(const Train& t) const {
  std::vector<uint32_t> refs;
  refs.reserve(t.vehicles.size());
  for (const VehicleEntry& v : t.vehicles) refs.push_back(v.ref);
  return sounds_.list.trainSounds(refs);
}

bool TrainSounds::soundsFor(const Train& t) const {
  if (running && !running()) return false;
  const Train* f = followed ? followed() : nullptr;
  return sounds_.trainSoundsFor(f == &t);
}

bool TrainSounds::playAt(const Train& t, int number) {
  if (number < 1 || t.cells.empty()) return false;
  const CellEntry& h = t.cells[0];
  const int g = grade(h.x, h.y, h.level);
  if (g == 0) return false;
  sounds_.play(number, g == 2 ? kSoundFar : 0);
  return true;
}

void TrainSounds::play(const Train& t, int kind) {
  if (kind < 0 || kind >= kTrainSoundKinds || !soundsFor(t)) return;
  playAt(t, soundsOf(t)[static_cast<size_t>(kind)]);
}

void TrainSounds::cellEntered(const Train& ct, const CellPos& /*from*/, const CellPos& to, unsigned dirBit) {
  SoundPointAction a;
  if (!points_.pass(to.x, to.y, to.level, dirBit, trains_.filterFor(ct), a)) return;
  // The sound point changes the train's horn and bell state; the train
  // system hands observers its own trains.
  Train& t = const_cast<Train&>(ct);
  const TrainSoundSet set = soundsOf(t);
  const uint64_t now = trains_.movementTicks();
  const int horn = set[kTrainHorn], bell = set[kTrainBell];
  if (a.horn && sounds_.list.find(horn)) {
    // The hold is part of the run, whether the horn is heard or not.
    if (a.hold) {
      // It stands while the horn sounds and starts again from standstill.
      t.hornUntil = now + static_cast<uint64_t>(sounds_.list.length(horn)) / 10;
      t.speed = 0;
      t.cellInterval = 0;
      t.countdown = 0;
    }
    if (soundsFor(t)) playAt(t, horn);
  }
  if (a.bellStop) {
    t.bellEnd = -1;
  } else if ((a.bell || a.bellEndless) && sounds_.list.find(bell) && soundsFor(t)) {
    const uint64_t ticks = static_cast<uint64_t>(sounds_.list.length(bell)) / 10;
    t.bellEnd = a.bellEndless ? Train::kBellEndless : static_cast<int64_t>(now + ticks);
    t.nextBell = now + ticks;
    playAt(t, bell);
  }
}

void TrainSounds::bellStep() {
  const uint64_t now = trains_.movementTicks();
  for (const auto& p : trains_.trains()) {
    Train& t = *p;
    if (t.bellEnd < 0) continue;
    if (t.bellEnd != Train::kBellEndless && static_cast<int64_t>(now) >= t.bellEnd) {
      t.bellEnd = -1;
      continue;
    }
    if (now < t.nextBell) continue;
    const int bell = soundsOf(t)[kTrainBell];
    const int length = sounds_.list.length(bell);
    if (length <= 0 || !soundsFor(t)) {
      t.bellEnd = -1;
      continue;
    }
    t.nextBell = now + static_cast<uint64_t>(length) / 10;
    playAt(t, bell);
  }
}

void TrainSounds::statusEvent(const DispatcherMessage& /*m*/) {
  const Dispatcher& d = trains_.dispatcher;
  // A message the full list refused is only logged.
  if (!d.recording()) return;
  // The list tells which: full, the first since it was last read, or a later one.
  const int slot = d.messages().size() >= static_cast<size_t>(kMaxMessages) ? kSlotManyEvents
                   : d.unread()                                             ? kSlotFurtherEvent
                                                                            : kSlotFirstEvent;
  sounds_.playEvent(slot);
}

}  // namespace velk

namespace velk {

int audibility(const std::vector<AudibleArea>& areas, int x, int y, int level) {
  int grade = 0;
  for (const AudibleArea& a : areas) {
    if (a.level != level || a.width <= 0 || a.height <= 0) continue;
    if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return 1;
    const int mx = a.width / 2, my = a.height / 2;
    if (x >= a.x - mx && x < a.x + a.width + mx && y >= a.y - my && y < a.y + a.height + my) grade = 2;
  }
  return grade;
}

}  // namespace velk
