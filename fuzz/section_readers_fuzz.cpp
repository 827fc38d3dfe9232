// libFuzzer target for every section reader of the layout file at every
// file version: the input chooses the version (2 bytes), the section (1 byte)
// and whether the bytes pass the decompression layer (1 byte); the rest is
// the section's content. This reaches the readers of old section forms,
// which whole files of the current version never do. The world has every
// module attached, as velk-cli and the program have them, so these are the
// real readers, followed by their after-load step. Each must answer with a
// result number and never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/format.h"
#include "installations/installations.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static FuzzTexts texts;
  static velk::World* world = [] {
    velk::attachInstallationsToEveryWorld();
    return new velk::World(texts);
  }();
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  const velk::LayoutSection& section = world->sections()[data[2] % world->sections().size()];
  const bool compressed = data[3] & 1;
  world->clearSections();
  velk::ReadSlot r;
  if (r.openMemory(data + 4, size - 4, 0) != 0) return 0;
  if (compressed) r.setCompressed();
  const int result = section.read ? section.read(r, version, *world) : 1;
  r.close();
  if (result == 0 && section.afterLoad) section.afterLoad(*world, version);
  return 0;
}
