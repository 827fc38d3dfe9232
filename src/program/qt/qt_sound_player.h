// Plays the wave files of sound requests with QSoundEffect: one effect per
// request, so sounds overlap; each is freed when it has played or failed.
// Without an audio device the effects fail quietly and nothing is heard.
#pragma once
#include <QObject>
#include <functional>

#include "sound/sound_player.h"

namespace velk {

class QtSoundPlayer : public QObject, public SoundPlayer {
 public:
  QtSoundPlayer();
  void play(const SoundCue& cue) override;
  // Queued to the event loop, like a posted window message.
  void post(std::function<void()> deliver) override;
  int playing() const { return playing_; }

 private:
  int playing_ = 0;
};

}  // namespace velk
