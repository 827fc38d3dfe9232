// libFuzzer target for the time-point section ("TKTP") at every file
// version: the input's first two bytes choose the version; the rest is the
// section's content. The reader must answer with a result number and never
// crash or allocate without bound; what it accepts must hold its
// invariants after the after-load step, write back to bytes that read
// again to the same records, and survive a minute of per-second steps with
// arrivals at its places.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "installations/timepoints/timepoints.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "sim/time_word.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

std::vector<uint8_t> written(const velk::TimePoints& m) {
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
    // Time-point cells at the positions the seeds use, one in the band
    // with its own form range.
    for (int i = 0; i < 8; ++i) w->grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(152 + i));
    w->grid.set(16392, 16384, 0, 6144 + 152);
    return w;
  }();
  static uint32_t now = velk::makeTime(velk::dayBit(1), 7, 59, 30);
  static velk::InstallationHooks hooks = [] {
    velk::InstallationHooks h;
    h.now = [] { return now; };
    return h;
  }();
  static velk::TimePoints tp(*world, hooks);
  tp.releaseTrain = [](int, int, int, int32_t, bool, int32_t) { return true; };
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 2, size - 2, 0) != 0) return 0;
  if (tp.readSection(r, version) != 0) {
    if (tp.size() != 0) std::abort();
    return 0;
  }
  tp.afterLoad(version);
  if (!tp.checkInvariants().empty()) std::abort();
  const std::vector<velk::TimePoint> before = tp.points();
  const std::vector<uint8_t> bytes = written(tp);
  velk::ReadSlot again;
  if (again.openMemory(bytes.data(), bytes.size(), 0) != 0) std::abort();
  if (tp.readSection(again, velk::kCurrentFileVersion) != 0) std::abort();
  if (written(tp) != bytes) std::abort();
  if (tp.points().size() != before.size()) std::abort();
  for (size_t i = 0; i < before.size(); ++i) {
    if (tp.points()[i].places != before[i].places || tp.points()[i].queue != before[i].queue) std::abort();
  }
  // The loaded points keep their invariants through arrivals, departures
  // and the per-second step over a minute change.
  tp.clockSet();
  for (int s = 0; s < 60; ++s) {
    now = velk::time_add_seconds(now, 1);
    if (s % 7 == 0) {
      for (int i = 0; i < 9; ++i) {
        velk::TrainAttrs a;
        a.line = static_cast<uint32_t>(s);
        a.number = i + 1;
        int32_t limit = 0;
        tp.arrival(16384 + i, 16384, 0, false, 1u << (s % 8), a, limit);
        if (s % 3 == 0) tp.departure(16384 + i, 16384, 0);
      }
    }
    tp.perSecond(now);
    if (!tp.checkInvariants().empty()) std::abort();
  }
  now = velk::makeTime(velk::dayBit(1), 7, 59, 30);
  return 0;
}
