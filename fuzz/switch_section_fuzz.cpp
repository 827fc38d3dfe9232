// libFuzzer target for the switch section reader at every file version and
// for the clipboard block reader: the first two bytes choose the version,
// the third whether the rest is a section or pasted text, and a few grid
// cells hold switch symbols so that elements are kept. The reader must
// answer with a result number, never crash, hang or allocate without bound,
// and whatever it keeps must pass the module's consistency check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/format.h"
#include "installations/switches/switches.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "sim/time_text.h"
#include "trains/lines.h"

namespace {

class FuzzTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static FuzzTexts texts;
  static velk::World* world = [] {
    auto* w = new velk::World(texts);
    const uint16_t symbols[] = {48, 72, 80, 16, 12, 88, 480};
    for (int i = 0; i < 7; ++i) w->grid.set(1 + i, 1, 0, symbols[i]);
    return w;
  }();
  static velk::InstallationHooks hooks;
  static velk::Switches* switches = new velk::Switches(*world, hooks);
  const int span = velk::kCurrentFileVersion - velk::kOldestFileVersion + 1;
  const int version = velk::kOldestFileVersion + (data[0] | data[1] << 8) % span;
  if (data[2] & 1) {
    velk::ReadSlot r;
    if (r.openMemory(data + 3, size - 3, 0) != 0) return 0;
    if (switches->readSection(r, version) == 0) {
      if (!switches->checkInvariants().empty()) std::abort();
      velk::WriteSlot w;
      w.openMemory(0);
      switches->writeSection(w);
    }
    r.close();
  } else {
    // Pasted text: one line per newline, in Latin-1.
    std::vector<std::u16string> lines(1);
    for (size_t i = 3; i < size; ++i) {
      if (data[i] == '\n')
        lines.emplace_back();
      else
        lines.back() += static_cast<char16_t>(data[i]);
    }
    switches->clear();
    static velk::TimeText time(texts);
    static velk::LineTable table;
    velk::RuleTextContext rules{texts, time, table, nullptr, nullptr, {}};
    velk::SwitchTextContext ctx{rules, {}, {}};
    velk::PasteLines in{lines};
    switches->readCopyBlock(in, 0, 0, 0, ctx);
    if (!switches->checkInvariants().empty()) std::abort();
  }
  return 0;
}
