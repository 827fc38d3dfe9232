// The sounds of trains: their five sound numbers from the consist, the
// horn and bell at sound points, the arrival and departure sounds at stops,
// the running sound when a train starts, and the sounds of status
// events. Bells end on the simulation clock, so a run does not depend on
// the wall clock.
#pragma once
#include <functional>
#include <vector>

#include "installations/soundpoints/soundpoints.h"
#include "sound/sounds.h"
#include "trains/train_observer.h"

namespace velk {

class Clock;
class TrainSystem;
struct Train;

class TrainSounds : public TrainObserver {
 public:
  TrainSounds(Sounds& sounds, SoundPoints& points, TrainSystem& trains);
  ~TrainSounds() override;
  TrainSounds(const TrainSounds&) = delete;
  TrainSounds& operator=(const TrainSounds&) = delete;

  // How audible a cell is: 1 inside a view showing its level, 2 near one
  // (within half the view's size around it), 0 not at all. Unset: 1.
  std::function<int(int x, int y, int level)> visibility;
  // The followed (controlled) train, for option V; unset: none.
  std::function<const Train*()> followed;
  // Whether the simulation runs; unset: it runs.
  std::function<bool()> running;

  // Registers with the trains and the clock's train-sound step.
  void attach(Clock& clock);

  // The five sound numbers of a train from its vehicles, front first.
  TrainSoundSet soundsOf(const Train& t) const;
  // Plays kind k (TrainSoundKind) of the train when train sounds are on for
  // it and its head is audible.
  void play(const Train& t, int kind);
  // The bells, every tenth of a second: ring again when due, end when over.
  void bellStep();

  // ---- TrainObserver ----
  void cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned dirBit) override;
  void statusEvent(const DispatcherMessage& m) override;

 private:
  int grade(int x, int y, int level) const { return visibility ? visibility(x, y, level) : 1; }
  bool soundsFor(const Train& t) const;
  bool playAt(const Train& t, int number);

  Sounds& sounds_;
  SoundPoints& points_;
  TrainSystem& trains_;
  bool attached_ = false;
};

}  // namespace velk

namespace velk {

// The part of the layout a view shows: its first cell, size in cells, level.
struct AudibleArea {
  int x = 0, y = 0, width = 0, height = 0, level = 0;
};
// 1 when the cell lies in one of the areas of its level, 2 when it lies
// within half an area's width and height around one, else 0.
int audibility(const std::vector<AudibleArea>& areas, int x, int y, int level);


}  // namespace velk
