// libFuzzer target for the train, depot and line section readers and the
// run state that follows them, and for their clipboard blocks. The first
// byte chooses the reader (modulo 5: 0 trains, 1 depots, 2 lines, 3 all four
// sections in file order, as a layout holds them, 4 the three clipboard
// blocks) and the file version (divided by 5); the
// rest is the sections' content, or for 4 the block text (one byte per
// character, lines ended by a line feed). A reader must answer with a result number
// and never crash, hang or allocate without bound; what all four accept
// must hold together (the invariant checker) and run for a few ticks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/train_system.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static FuzzTexts texts;
  static velk::World* world = new velk::World(texts);
  static velk::TrainSystem* trains = velk::trainsOf(*world) ? velk::trainsOf(*world) : new velk::TrainSystem(*world);
  world->clearSections();
  world->grid.clearAll();
  if (data[0] % 5 == 4) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 1; i < size; ++i) {
      if (data[i] == '\n') {
        lines.emplace_back();
      } else {
        lines.back().push_back(static_cast<char16_t>(data[i]));
      }
    }
    velk::PasteLines in{lines};
    velk::readLineBlock(*trains, in, {});
    velk::readDepotBlock(*trains, in, 3, -2, 0);
    velk::readTrainBlock(*trains, in, 3, -2, 0);
    if (!trains->checkInvariants().empty()) std::abort();
    return 0;
  }
  velk::ReadSlot r;
  if (r.openMemory(data + 1, size - 1, 0) != 0) return 0;
  // The first byte divided by five goes back from the current version to
  // 14396 (0..36), then through the versions at which older forms change
  // (37..51).
  static const int kOlder[] = {13567, 13568, 13572, 13574, 14340, 14341, 14342, 14343,
                               14388, 14389, 14390, 14391, 14393, 14394, 14395};
  const int back = data[0] / 5;
  const int v = back <= velk::kCurrentFileVersion - 14396
                    ? velk::kCurrentFileVersion - back
                    : kOlder[(back - (velk::kCurrentFileVersion - 14396 + 1)) % 15];
  static const char* const kTags[] = {"ZUGD", "DEPO", "LIND"};
  if (data[0] % 5 < 3) {
    world->section(kTags[data[0] % 5])->read(r, v, *world);
  } else {
    int e = 0;
    for (const char* tag : {"ZUGD", "DEPO", "LIND"}) {
      e = world->section(tag)->read(r, v, *world);
      if (e) break;
    }
    // The run state follows the end of the file; here the rest of the input.
    if (e == 0) e = world->runStateBlock("ZUGX")->read(&r, *world);
    if (e == 0) {
      // What was accepted is consistent and runs.
      if (!trains->checkInvariants().empty()) std::abort();
      for (int i = 0; i < 200; ++i) {
        trains->movementStep();
        if (i % 10 == 0) trains->bucketStep(i / 10);
      }
      if (!trains->checkInvariants().empty()) std::abort();
    }
  }
  r.close();
  return 0;
}
