// libFuzzer target for the log point section ("LOGP", with its older 16-bit
// forms) at every file version: the input chooses the version (2 bytes);
// the rest is the section's content. The reader must answer with a result
// number and never crash or allocate without bound; what it accepts must
// hold its invariants and write back to bytes that read again to the same
// points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/format.h"
#include "installations/logpoints/log_points.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

std::vector<uint8_t> written(const velk::LogPoints& m) {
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
  static velk::World* world = new velk::World(texts);
  static velk::LogPoints points(*world);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 2, size - 2, 0) != 0) return 0;
  if (points.readSection(r, version) != 0) {
    if (points.size() != 0) std::abort();  // a refused section leaves nothing behind
    return 0;
  }
  if (!points.checkInvariants().empty()) std::abort();
  const std::vector<velk::LogPoint> before = points.points();
  const std::vector<uint8_t> bytes = written(points);
  velk::ReadSlot again;
  if (again.openMemory(bytes.data(), bytes.size(), 0) != 0) std::abort();
  if (points.readSection(again, velk::kCurrentFileVersion) != 0) std::abort();
  if (points.points() != before || written(points) != bytes) std::abort();
  return 0;
}
