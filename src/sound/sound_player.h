// What the sounds ask of the desktop: play a wave file, run a request later
// from the program's event loop, and tell whether user input waits.
#pragma once
#include <functional>
#include <string>

namespace velk {

// One resolved request.
struct SoundCue {
  int slot = -1;        // the event slot asked for, -1 for a plain number
  int number = 0;       // the sound number after slot resolution
  bool far = false;     // the far file was asked for
  std::u16string file;  // the name without extension
  std::u16string path;  // folder + name + ".wav"
  int length = 0;       // milliseconds, from the sound list
  unsigned id = 0;      // rises with every sound started; several may play at once
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts the file; sounds that are still playing go on. A file that cannot
  // be played is dropped without a message.
  virtual void play(const SoundCue& cue) = 0;
  // Runs `deliver` from the event loop; the default runs it at once.
  virtual void post(std::function<void()> deliver) { deliver(); }
  // True when keyboard or mouse input waits to be handled.
  virtual bool inputWaiting() { return false; }
};

}  // namespace velk
