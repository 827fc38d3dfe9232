// A player without a device: it writes one line per sound started, like
// "play slot=5 nr=12 file=horn1_far far", for tests and velk-cli.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "sound/sound_player.h"

namespace velk {

class SoundRecorder : public SoundPlayer {
 public:
  // With a stream, every line is written there too.
  explicit SoundRecorder(std::FILE* out = nullptr) : out_(out) {}
  void play(const SoundCue& cue) override;
  bool inputWaiting() override { return input; }

  static std::string lineOf(const SoundCue& cue);

  std::vector<std::string> lines;
  std::vector<SoundCue> cues;
  bool input = false;  // what inputWaiting() answers
  // At most this many lines and cues are kept (the oldest go first).
  size_t keep = static_cast<size_t>(-1);

 private:
  std::FILE* out_;
};

}  // namespace velk
