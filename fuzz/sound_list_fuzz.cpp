// libFuzzer target for the sound list reader (velk.skf): any text gives a
// list whose sounds are unique, ascending, of positive length with names
// that stay inside the sounds folder, whose slots name listed sounds, and
// whose ranges of one kind never overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sound/sound_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velk::SoundList list;
  std::vector<velk::SoundListProblem> problems;
  // Every third name counts as missing, so the folder check runs too.
  list.read(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [](const std::u16string& name) { return name.size() % 3 != 0; }, problems);
  int last = 0;
  for (const velk::Sound& s : list.sounds()) {
    if (s.number <= last || s.number > velk::kMaxSoundNumber || s.length <= 0) std::abort();
    if (s.nearFile.empty() || s.nearFile.size() > velk::kMaxSoundFileName) std::abort();
    for (char16_t c : s.nearFile + s.farFile)
      if (c == u'/' || c == u'\\') std::abort();
    last = s.number;
  }
  for (int slot = 0; slot < velk::kSoundSlots; ++slot)
    if (list.slot(slot) != -1 && !list.find(list.slot(slot))) std::abort();
  for (int k = 0; k < velk::kTrainSoundKinds; ++k) {
    const auto& r = list.ranges(k);
    for (size_t i = 0; i < r.size(); ++i) {
      if (r[i].first > r[i].last || !list.find(r[i].sound)) std::abort();
      for (size_t j = 0; j < i; ++j)
        if (r[i].first <= r[j].last && r[j].first <= r[i].last) std::abort();
    }
  }
  for (const velk::SoundListProblem& p : problems)
    if (!((p.text >= 3920 && p.text <= 3930) || p.text == 8005)) std::abort();
  return 0;
}
