/*
 * Records each started sound as a text line, writing it to the optional stream and keeping the
 * newest `keep` lines with their cues.
 */
#include "sound/sound_recorder.h"

#include <cstddef>

#include "base/utf.h"

namespace velk {

std::string SoundRecorder::lineOf(const SoundCue& cue) {
  std::string s = "play";
  if (cue.slot >= 0) s += " slot=" + std::to_string(cue.slot);
  s += " nr=" + std::to_string(cue.number) + " file=" + utf16ToUtf8(cue.file);
  if (cue.far) s += " far";
  return s;
}

void SoundRecorder::play(const SoundCue& cue) {
  const std::string line = lineOf(cue);
  if (out_) std::fprintf(out_, "%s\n", line.c_str());
  if (keep == 0) return;
  if (lines.size() >= keep) {
    // Example: keep 3 with 3 stored drops 1, so 3 remain after the push, with lines and cues in
    // step.
    const size_t drop = lines.size() - keep + 1;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
    cues.erase(cues.begin(), cues.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  lines.push_back(line);
  cues.push_back(cue);
}

}  // namespace velk
