// The vehicle section ("ZG") of a layout with trains, without a vehicle
// library: it reads and writes the list of vehicles the trains use and the
// background picture's placement, so every tool that reads or writes
// layouts (velk-cli, tests) keeps what the program saved. The program puts
// its library-aware reader in place of it.
#include "layout/file_io.h"
#include "trains/train_system.h"
#include "vehicles/fzg_section.h"
#include "vehicles/fzg_slots.h"

namespace velk {

void TrainSystem::installVehicleListSection() {
  LayoutSection* zg = world.section("ZG");
  if (!zg) return;
  replaced_.push_back(*zg);
  zg->write = [this](WriteSlot& w, World& wd) {
    SlotSectionWriter out(w);
    return writeFzgSection(out, vehicleNumbers(), placementOf(wd)) ? 0 : 2;
  };
  zg->read = [](ReadSlot& r, int version, World& wd) {
    SlotSectionReader in(r);
    FzgSection section;
    section.background = placementOf(wd);
    if (int e = readFzgSection(in, static_cast<uint32_t>(version), section)) return e;
    setPlacement(wd, section.background);
    return 0;
  };
  zg->clear = [](World& wd) { wd.backgroundPicture.clear(); };
}

}  // namespace velk
