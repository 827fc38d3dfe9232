#include "program/startup/vehicle_section.h"

#include "layout/file_io.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "vehicles/embedded_files.h"
#include "vehicles/fzg_section.h"
#include "vehicles/fzg_slots.h"
#include "vehicles/vehicle_data.h"

namespace velk {

void installVehicleSection(World& world, LayoutIo& io, VehicleData& vehicles,
                           std::function<std::vector<uint32_t>()> usedVehicles) {
  for (LayoutSection& s : world.sections) {
    if (s.tag != "ZG") continue;
    s.write = [usedVehicles](WriteSlot& w, World& world) {
      SlotSectionWriter out(w);
      // The vehicles the trains use.
      return writeFzgSection(out, usedVehicles ? usedVehicles() : std::vector<uint32_t>{}, placementOf(world)) ? 0 : 2;
    };
    s.read = [&vehicles](ReadSlot& r, int version, World& world) {
      SlotSectionReader in(r);
      FzgSection section;
      section.background = placementOf(world);
      int e = readFzgSection(in, static_cast<uint32_t>(version), section);
      if (e) return e;
      setPlacement(world, section.background);
      vehicles.section.vehicles = std::move(section.vehicles);
      return 0;
    };
    s.clear = [&vehicles](World& world) {
      world.backgroundPicture.clear();
      clearVehicles(vehicles.library, vehicles.section);
    };
  }
  // Saving with embedding on carries the layout's own graphics along.
  io.embeddedFiles = [&vehicles, &io](const World& world) {
    std::string dir = io.dirs.dirs[kPathProgram];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return layoutEmbeddedFiles(world, dir, vehicles.library.addOnFiles());
  };
  io.completeVehiclesAndTrains = [&vehicles](World&, int version) {
    return checkLayoutVehicles(vehicles.library, vehicles.section, static_cast<uint32_t>(version));
  };
}

}  // namespace velk
