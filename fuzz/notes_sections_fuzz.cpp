// libFuzzer target for the sections of layout texts ("ZKTN") and info
// points ("INFO"), with their older 16-bit forms, at every file version:
// the input chooses the version (2 bytes) and the section (1 byte); the rest
// is the section's content. A reader must answer with a result number and
// never crash or allocate without bound; what it accepts must hold its
// invariants and write back to bytes that read again to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "installations/texts/texts.h"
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
void check(Module& m, int read, const Records& records) {
  if (read != 0) return;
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
  static velk::World* world = new velk::World(texts);
  static velk::LayoutTexts layoutTexts(*world);
  static velk::InfoPoints info(*world);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  velk::ReadSlot r;
  if (r.openMemory(data + 3, size - 3, 0) != 0) return 0;
  if (data[2] % 2 == 0) {
    check(layoutTexts, layoutTexts.readSection(r, version), &velk::LayoutTexts::runs);
  } else {
    check(info, info.readSection(r, version), &velk::InfoPoints::points);
  }
  return 0;
}
