// libFuzzer target for the sections of train changers ("DWXP", with its
// older 16-bit form) and reversing points ("RNGP") at every file version:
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
#include "installations/changers/changers.h"
#include "installations/reversing/reversing.h"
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
    // Changer cells (low bits 200..207) and reversing-point cells (192..199)
    // at the positions the seeds use, one of each in the band with form 0.
    for (int i = 0; i < 4; ++i) {
      w->grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(200 + 2 * i));
      w->grid.set(16384 + i, 16385, 0, static_cast<uint16_t>(192 + 2 * i));
    }
    w->grid.set(16390, 16384, 0, 6144 + 201);
    w->grid.set(16390, 16385, 0, 6144 + 193);
    return w;
  }();
  static velk::InstallationHooks hooks;
  static velk::TrainChangers changers(*world, hooks);
  static velk::ReversingPoints points(*world, hooks);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 3, size - 3, 0) != 0) return 0;
  if (data[2] % 2 == 0) {
    check(changers, changers.readSection(r, version), version, &velk::TrainChangers::changers);
  } else {
    check(points, points.readSection(r, version), version, &velk::ReversingPoints::points);
  }
  return 0;
}
