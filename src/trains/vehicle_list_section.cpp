// The vehicle section ("ZG") of a layout with trains, without a vehicle
// library: it reads and writes the list of vehicles the trains use and the
// background picture's placement, so every tool that reads or writes
// layouts (velk-cli, tests) keeps what the program saved. The program puts
// its library-aware reader in place of it.
#include "layout/file_io.h"
#include "trains/train_system.h"
#include "vehicles/fzg_section.h"

namespace velk {

namespace {

struct SlotIn : SectionReader {
  explicit SlotIn(ReadSlot& s) : slot(s) {}
  bool read(void* buffer, size_t bytes) override { return slot.readBytes(static_cast<uint8_t*>(buffer), bytes) == bytes; }
  ReadSlot& slot;
};

struct SlotOut : SectionWriter {
  explicit SlotOut(WriteSlot& s) : slot(s) {}
  bool write(const void* data, size_t bytes) override {
    slot.writeBytes(static_cast<const uint8_t*>(data), bytes);
    return !slot.failed();
  }
  WriteSlot& slot;
};

BackgroundPlacement placementOf(const World& world) {
  const uint32_t* b = world.general.background;
  return {b[0], b[1], b[2], b[3], world.backgroundPicture};
}

}  // namespace

void TrainSystem::installVehicleListSection() {
  LayoutSection* zg = world.section("ZG");
  if (!zg) return;
  replaced_.push_back(*zg);
  zg->write = [this](WriteSlot& w, World& wd) {
    SlotOut out(w);
    return writeFzgSection(out, vehicleNumbers(), placementOf(wd)) ? 0 : 2;
  };
  zg->read = [](ReadSlot& r, int version, World& wd) {
    SlotIn in(r);
    FzgSection section;
    section.background = placementOf(wd);
    if (int e = readFzgSection(in, static_cast<uint32_t>(version), section)) return e;
    const BackgroundPlacement& bg = section.background;
    wd.general.background[0] = bg.column;
    wd.general.background[1] = bg.row;
    wd.general.background[2] = bg.width;
    wd.general.background[3] = bg.height;
    wd.backgroundPicture = bg.file;
    return 0;
  };
  zg->clear = [](World& wd) { wd.backgroundPicture.clear(); };
}

}  // namespace velk
