// libFuzzer target for the drawing-command import: any byte string is
// imported into a small layout. Every warning is answered with "continue".
// The import must never crash or hang. An input that ends before END reports
// one error and keeps what it built; finished or not, the import writes
// only words the grid may hold on their own (no train codes, no reserved
// track), and undoing its one step must give the layout back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "edit/edit_log.h"
#include "interchange/vxa_import.h"
#include "layout/world.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

struct ContinueHost : velk::VxaHost {
  void error(const velk::VxaMessage& m) override {
    if (m.line < 1) std::abort();
    ++errors;
  }
  velk::VxaAnswer warning(const velk::VxaMessage& m) override {
    if (m.line < 1) std::abort();
    return velk::VxaAnswer::Continue;
  }
  int errors = 0;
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
  static velk::World* world = [] {
    auto* w = new velk::World(texts);
    // A little layout that the import must keep or build around.
    w->grid.set(100, 100, 0, 0);
    w->grid.set(101, 100, 0, 0xC010);
    w->grid.set(102, 100, -1, 1);
    w->grid.recomputeExtent();
    return w;
  }();
  static velk::EditLog* log = new velk::EditLog(*world, nullptr);
  const std::vector<uint32_t> before = cells(*world);
  ContinueHost host;
  const velk::VxaReport r =
      velk::importVxaBytes(*log, std::string_view(reinterpret_cast<const char*>(data), size), "", host);
  const std::vector<uint32_t> after = cells(*world);
  if (r.failed != (host.errors == 1) || r.failed == r.ended) std::abort();
  for (size_t i = 1; i < after.size(); i += 2) {
    const uint16_t w = uint16_t(after[i]);
    if (velk::isTrainMark(w) || ((w & velk::kReservationMark) && (w & 0x3FFF) < 12800 && w <= velk::kTrackMax))
      std::abort();
  }
  if (after != before) {
    if (log->undo() != 0 || cells(*world) != before) std::abort();
  }
  log->clearHistory();
  return 0;
}
