// libFuzzer target for the sections of stops ("HSTP"), speed-limit
// installations ("LFST") and buffer stops ("PRLB") at every file version:
// the input chooses the version (2 bytes) and the section (1 byte); the rest
// is the section's content. A reader must answer with a result number and
// never crash or allocate without bound; what it accepts must hold its
// invariants after the after-load step and write back to bytes that read
// again to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "installations/speed/speed.h"
#include "installations/stops/stops.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

template <typename Module>
std::vector<uint8_t> written(const Module& m) {
  velk::WriteSlot w;
  w.openMemory(0);
  m.writeSection(w);
  w.close();
  return w.take();
}

template <typename Module, typename Records>
void check(Module& m, int read, int version, const Records& records) {
  if (read != 0) return;
  m.afterLoad(version);
  if (!m.checkInvariants().empty()) std::abort();
  const auto before = (m.*records)();
  const std::vector<uint8_t> bytes = written(m);
  velk::ReadSlot r;
  if (r.openMemory(bytes.data(), bytes.size(), 0) != 0) std::abort();
  if (m.readSection(r, velk::kCurrentFileVersion) != 0) std::abort();
  if ((m.*records)() != before || written(m) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static FuzzTexts texts;
  static velk::World* world = [] {
    auto* w = new velk::World(texts);
    // A few cells of each kind at the positions the seeds use, in the
    // bands with their own form ranges.
    for (int i = 0; i < 4; ++i) {
      w->grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(264 + 2 * i));
      w->grid.set(16384 + i, 16385, 0, static_cast<uint16_t>(176 + 2 * i));
      w->grid.set(16384 + i, 16386, 0, static_cast<uint16_t>(168 + 2 * i));
    }
    w->grid.set(16390, 16384, 0, 6144 + 266);
    w->grid.set(16390, 16385, 0, 4096 + 177);
    w->grid.set(16390, 16386, 0, 4096 + 170);
    return w;
  }();
  static velk::InstallationHooks hooks;
  static velk::Stops stops(*world, hooks);
  static velk::SpeedLimits limits(*world, hooks);
  static velk::BufferStops buffers(*world, hooks);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 3, size - 3, 0) != 0) return 0;
  switch (data[2] % 3) {
    case 0: check(stops, stops.readSection(r, version), version, &velk::Stops::stops); break;
    case 1: check(limits, limits.readSection(r, version), version, &velk::SpeedLimits::limits); break;
    default: check(buffers, buffers.readSection(r, version), version, &velk::BufferStops::stops); break;
  }
  return 0;
}
