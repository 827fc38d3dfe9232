// libFuzzer target for the sound points' section ("SNDP") at every file
// version: the input chooses the version (2 bytes); the rest is the
// section's content. The reader must answer with a result number and never
// crash or allocate without bound; what it accepts must hold its invariants
// after the after-load step and write back to bytes that read again to the
// same points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/format.h"
#include "installations/soundpoints/soundpoints.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

std::vector<uint8_t> written(const velk::SoundPoints& m) {
  velk::WriteSlot w;
  w.openMemory(0);
  m.writeSection(w);
  w.close();
  return w.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static FuzzTexts texts;
  static velk::World* world = [] {
    auto* w = new velk::World(texts);
    // Sound-point cells (low bits 128..135) where the seeds put points, one
    // in the band whose forms end at 5.
    for (int i = 0; i < 4; ++i) w->grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(128 + 2 * i));
    w->grid.set(16390, 16384, 0, 7168 + 129);
    return w;
  }();
  static velk::InstallationHooks hooks;
  static velk::SoundPoints points(*world, hooks);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 2, size - 2, 0) != 0) return 0;
  if (points.readSection(r, version) != 0) return 0;
  points.afterLoad(version);
  if (!points.checkInvariants().empty()) std::abort();
  const std::vector<velk::SoundPoint> before = points.points();
  const std::vector<uint8_t> bytes = written(points);
  velk::ReadSlot again;
  if (again.openMemory(bytes.data(), bytes.size(), 0) != 0) std::abort();
  if (points.readSection(again, velk::kCurrentFileVersion) != 0) std::abort();
  if (points.points() != before || written(points) != bytes) std::abort();
  return 0;
}
