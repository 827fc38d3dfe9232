// The sound module: the sound list, the sound options and the requests.
// A request (a sound number or an event slot, near or far) is queued and
// handed to the player from the program's event loop; the player is the Qt
// backend in the program and a recorder in tests and velk-cli.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sound/sound_list.h"
#include "sound/sound_player.h"

namespace velk {

// Bits of a request.
constexpr unsigned kSoundIsSlot = 0x01;
constexpr unsigned kSoundFar = 0x02;

// Groups of the sound options (option RadauOpt).
enum SoundGroup : unsigned {
  kSoundUserAction = 0x01,      // H: slot 0
  kSoundEvents = 0x02,          // T: slots 1 .. 3
  kSoundTrainsAll = 0x04,       // Z: train sounds of every train
  kSoundAnimation = 0x08,       // A: animated symbols
  kSoundCrossings = 0x10,       // B: level-crossing bells
  kSoundAlarm = 0x20,           // S: slot 4 at the set stop time
  kSoundTrainsFollowed = 0x40,  // V: train sounds of the followed train only
};
constexpr unsigned kSoundGroupsDefault = kSoundUserAction | kSoundAlarm;

// The letters of RadauOpt ("H----S") as group bits, and back.
unsigned soundGroupsFromText(std::u16string_view text);
std::u16string soundGroupsText(unsigned groups);

// Paths of this length or longer are not played.
constexpr size_t kMaxSoundPath = 260;

class Sounds {
 public:
  SoundList list;
  // The sounds folder, with a trailing '/'.
  std::u16string folder;
  // Option KrawallOpt: all sounds on or off; option RadauOpt as bits.
  bool on = true;
  unsigned groups = kSoundGroupsDefault;

  // The player; without one nothing is played.
  void setPlayer(SoundPlayer* player) { player_ = player; }
  SoundPlayer* player() const { return player_; }

  // Sounds on and the group enabled.
  bool enabled(unsigned group) const { return on && (groups & group) != 0; }
  // Train sounds play for this train: all trains, or the followed one.
  bool trainSoundsFor(bool followed) const {
    return on && ((groups & kSoundTrainsAll) || (followed && (groups & kSoundTrainsFollowed)));
  }
  // Train sounds play for some train.
  bool trainSoundsOn() const { return on && (groups & (kSoundTrainsAll | kSoundTrainsFollowed)); }

  // Queues a request (bits kSoundIsSlot, kSoundFar) for the event loop.
  // Not gated by the options: the caller asks enabled() first.
  void play(int number, unsigned bits = 0);
  // An event slot when its group is on (slot 0: H, 1..3: T, 4: S, 10..12: B;
  // the train slots 5..9 when train sounds are on for some train).
  void playEvent(int slot);
  // Resolves a request: false when it plays nothing (slot outside the
  // table or without a sound, number outside 1..9999, not in the list, no
  // file for the near or far choice, a path of 260 characters or more).
  bool resolve(int number, unsigned bits, SoundCue& cue) const;
  // Plays the queued requests, or drops them while user input waits.
  void deliver();
  size_t queued() const { return queue_.size(); }

  // Reads the list of the sounds folder ("velk.skf"); the problems in the
  // order found.
  std::vector<SoundListProblem> load();

 private:
  struct Request {
    int number;
    unsigned bits;
  };
  SoundPlayer* player_ = nullptr;
  std::vector<Request> queue_;
  unsigned counter_ = 0;
};

}  // namespace velk
