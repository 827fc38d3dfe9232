// The vehicle section ("ZG") of a layout with trains: it reads and writes
// the list of vehicles the trains use and the background picture's
// placement, so every tool that reads or writes layouts (velk-cli, tests)
// keeps what the program saved. With the program's vehicle library
// attached, the list read is kept for the library's check after the load.
#include "layout/file_io.h"
#include "trains/train_system.h"
#include "vehicles/fzg_section.h"
#include "vehicles/fzg_slots.h"

namespace velk {

void TrainSystem::registerVehicleListSection() {
  LayoutSection zg;
  zg.tag = "ZG";
  zg.write = [this](WriteSlot& w, World& wd) {
    SlotSectionWriter out(w);
    return writeFzgSection(out, vehicleNumbers(), placementOf(wd)) ? 0 : 2;
  };
  zg.read = [this](ReadSlot& r, int version, World& wd) {
    SlotSectionReader in(r);
    FzgSection section;
    section.background = placementOf(wd);
    if (SectionRead e = readFzgSection(in, static_cast<uint32_t>(version), section)) return e;
    setPlacement(wd, section.background);
    if (pendingVehicles_) pendingVehicles_->vehicles = std::move(section.vehicles);
    return kSectionOk;
  };
  zg.clear = [this](World& wd) {
    wd.backgroundPicture.clear();
    if (vehicleLibrary_ && pendingVehicles_) clearVehicles(*vehicleLibrary_, *pendingVehicles_);
  };
  world.registerSection(std::move(zg));
}

}  // namespace velk
