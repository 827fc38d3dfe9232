// libFuzzer target for pasting clipboard text: any byte string (read as
// UTF-8) is pasted into a layout holding the start example with its
// trains. The paste must never crash or hang; a refused paste must leave
// every cell as it was, and an accepted one must be undone by its step,
// the lines, depot tracks and trains it made included, and redone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/utf.h"
#include "edit/area.h"
#include "edit/edit_log.h"
#include "layout/world.h"
#include "trains/start_example.h"
#include "trains/train_system.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

// Every non-empty cell, in file order.
std::vector<uint32_t> cells(const velk::World& w) {
  std::vector<uint32_t> out;
  w.grid.forEachBlockInFileOrder([&](const velk::TrackGrid::BlockRef& b) {
    for (int i = 0; i < velk::kBlockCells; ++i) {
      if (b.cells[i] == velk::kCellEmpty) continue;
      out.push_back(uint32_t(b.x0 + (i & 31)) ^ (uint32_t(b.y0 + (i >> 5)) << 15) ^ (uint32_t(-b.level) << 30));
      out.push_back(b.cells[i]);
    }
  });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzTexts texts;
  // A fresh layout per input: a paste may add lines, depots and trains.
  velk::World world(texts);
  velk::TrainSystem* trains = velk::trainsOf(world);
  std::unique_ptr<velk::TrainSystem> own;
  if (!trains) {
    own = std::make_unique<velk::TrainSystem>(world);
    trains = own.get();
  }
  if (velk::buildStartExample(*trains) != 0) std::abort();
  velk::EditLog log(world, trains);
  const std::vector<uint32_t> before = cells(world);
  const std::string objectsBefore = trains->dumpJson();
  const std::u16string text = velk::utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  const velk::PasteReport r = velk::pasteAreaText(log, trains, text, 16370, 16300, 0);
  const std::vector<uint32_t> after = cells(world);
  if (r.code != velk::kPasteOk) {
    if (after != before) std::abort();
    return 0;
  }
  if (!log.canUndo()) {
    if (after != before || trains->dumpJson() != objectsBefore) std::abort();
    return 0;
  }
  const std::string objectsAfter = trains->dumpJson();
  if (log.undo() != 0 || cells(world) != before || trains->dumpJson() != objectsBefore) std::abort();
  if (log.redo() != 0 || cells(world) != after || trains->dumpJson() != objectsAfter) std::abort();
  if (!trains->checkInvariants().empty()) std::abort();
  return 0;
}
