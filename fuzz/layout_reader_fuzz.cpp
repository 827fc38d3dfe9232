// libFuzzer target for the layout reader: any byte string is read as a
// layout file from memory into a world with every module attached, as
// velk-cli and the program have them (trains, installations, log points,
// texts), so the real section readers and their after-load steps run. The
// reader must answer with a result number and never crash, hang or
// allocate without bound; what it accepts must be consistent and write
// again. Built with -DVELK_FUZZ=ON; see README.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/format.h"
#include "installations/installations.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzTexts texts;
  // One world for all inputs: the block table is large, and every read
  // clears the layout first, as the program does.
  static velk::World* world = [] {
    velk::attachInstallationsToEveryWorld();
    return new velk::World(texts);
  }();
  velk::LoadReport report;
  int result = velk::readLayoutMemory(*world, data, size, report);
  if (result == 0 || result == 6) {
    // Whatever was accepted is consistent, module by module.
    for (const auto& m : world->modules) {
      if (!m->checkInvariants().empty()) std::abort();
    }
    // And it writes again.
    std::vector<uint8_t> out;
    velk::writeLayoutMemory(*world, out);
  }
  return 0;
}
