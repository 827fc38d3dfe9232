#include "program/startup/vehicle_section.h"

#include "layout/file_io.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "trains/train_system.h"
#include "vehicles/embedded_files.h"
#include "vehicles/fzg_section.h"
#include "vehicles/vehicle_data.h"

namespace velk {

void installVehicleSection(World& world, LayoutIo& io, VehicleData& vehicles) {
  // The train module owns the section (its trains use the vehicles); the
  // library keeps what the section lists for the check after a load.
  if (TrainSystem* trains = trainsOf(world)) trains->attachVehicleLibrary(&vehicles.library, &vehicles.section);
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
