// libFuzzer target for the signal section: the first byte chooses the file
// version (one of the forms the reader knows), the rest is the section's
// content, read into a layout whose first 32 x 32 cells hold every signal
// symbol. The reader must answer with a result number and never crash,
// hang or allocate without bound; what it accepts must be consistent and
// must write, read and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/format.h"
#include "installations/rules/installation_hooks.h"
#include "installations/signals/signals.h"
#include "layout/file_io.h"
#include "layout/world.h"
#include "sim/time_word.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

std::vector<uint8_t> written(const velk::Signals& s) {
  velk::WriteSlot w;
  w.openMemory(0);
  s.write(w);
  w.close();
  return w.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static FuzzTexts texts;
  static velk::World* world = [] {
    auto* w = new velk::World(texts);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) w->grid.set(x, y, 0, static_cast<uint16_t>(392 + (x + 32 * y) % 80));
    return w;
  }();
  static velk::InstallationHooks hooks = [] {
    velk::InstallationHooks h;
    h.now = [] { return velk::makeTime(velk::dayBit(3), 12, 0, 0); };
    return h;
  }();
  static const int kVersions[] = {14389, 14391, 14396, 14397, 14400, 14418, 14421, 14432};
  const int version = kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])];
  velk::Signals first(*world, hooks);
  velk::ReadSlot r;
  if (r.openMemory(data + 1, size - 1, 0) != 0) return 0;
  const int result = first.read(r, version);
  r.close();
  if (result != 0) return 0;
  // Reading must not change the grid here: the sweep would turn the
  // fixture's symbols into track, so it is left out.
  if (!first.checkInvariants().empty()) std::abort();
  const std::vector<uint8_t> once = written(first);
  velk::Signals second(*world, hooks);
  velk::ReadSlot again;
  again.openMemory(once.data(), once.size(), 0);
  if (second.read(again, 14432) != 0) std::abort();
  if (written(second) != once) std::abort();
  return 0;
}
