/*
 * Connects the layout file's "ZG" sections and the layout I/O hooks to the vehicle data.
 * installVehicleSection gives each section tagged "ZG" write, read and clear handlers built on
 * writeFzgSection and readFzgSection. SlotReader and SlotWriter adapt the file slots to the
 * section stream interface. It also sets io's callbacks for embedded files and vehicle checking.
 * These handlers and callbacks keep references to vehicles and io, which must outlive them.
 */
#include "app/startup/vehicle_section.h"

#include "layout/file_io.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "vehicles/embedded_files.h"
#include "vehicles/fzg_section.h"
#include "vehicles/vehicle_data.h"

namespace velk {

namespace {

class SlotReader : public SectionReader {
 public:
  explicit SlotReader(ReadSlot& slot) : slot_(slot) {}
  bool read(void* buffer, size_t bytes) override {
    // A short read counts as a failure, so a partly filled buffer is never reported as read.
    return slot_.readBytes(static_cast<uint8_t*>(buffer), bytes) == bytes;
  }

 private:
  ReadSlot& slot_;
};

class SlotWriter : public SectionWriter {
 public:
  explicit SlotWriter(WriteSlot& slot) : slot_(slot) {}
  bool write(const void* data, size_t bytes) override {
    // writeBytes reports nothing itself, so success is taken from the slot's failed state
    // afterwards.
    slot_.writeBytes(static_cast<const uint8_t*>(data), bytes);
    return !slot_.failed();
  }

 private:
  WriteSlot& slot_;
};

// The layout keeps the placement in its general settings and the picture's
// name beside them; the section carries both.
BackgroundPlacement placementOf(const World& world) {
  // general.background holds column, row, width and height in that order, as the read handler
  // writes them back.
  const uint32_t* b = world.general.background;
  return {b[0], b[1], b[2], b[3], world.backgroundPicture};
}

}  // namespace

void installVehicleSection(World& world, LayoutIo& io, VehicleData& vehicles,
                           std::function<std::vector<uint32_t>()> usedVehicles) {
  for (LayoutSection& s : world.sections) {
    if (s.tag != "ZG") continue;
    s.write = [usedVehicles](WriteSlot& w, World& world) {
      SlotWriter out(w);
      // The vehicles the trains use.
      return writeFzgSection(out, usedVehicles ? usedVehicles() : std::vector<uint32_t>{}, placementOf(world)) ? 0 : 2;
    };
    s.read = [&vehicles](ReadSlot& r, int version, World& world) {
      SlotReader in(r);
      FzgSection section;
      // The section is seeded with the world's current placement, so whatever readFzgSection
      // leaves untouched is written back unchanged. On an error code nothing in world or vehicles
      // is changed.
      section.background = placementOf(world);
      int e = readFzgSection(in, static_cast<uint32_t>(version), section);
      if (e) return e;
      const BackgroundPlacement& bg = section.background;
      world.general.background[0] = bg.column;
      world.general.background[1] = bg.row;
      world.general.background[2] = bg.width;
      world.general.background[3] = bg.height;
      world.backgroundPicture = bg.file;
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
    // A trailing slash lets layoutEmbeddedFiles append file names; an empty program directory
    // stays empty.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return layoutEmbeddedFiles(world, dir, vehicles.library.addOnFiles());
  };
  io.completeVehiclesAndTrains = [&vehicles](World&, int version) {
    return checkLayoutVehicles(vehicles.library, vehicles.section, static_cast<uint32_t>(version));
  };
}

}  // namespace velk
