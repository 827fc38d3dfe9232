// velk-cli commands of the vehicle library and the graphics files:
//   vehicles [DIR]           (default: the program directory) list the library's groups and variants
//                            with the number of pictures of their own at zoom 1/2/4
//   graphics [DIR] [ZOOM]    load the graphic packs as start-up does and
//                            report every damaged record
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/utf.h"
#include "vehicles/vehicle_data.h"
#include "vehicles/vehicle_pictures.h"

namespace velk {

namespace {
// The directory argument, or the program directory when none is given.
std::string dirArg(const std::vector<std::string>& args, size_t i) {
  std::string d = args.size() > i ? args[i] : executableDirectory();
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}
}  // namespace

int cliVehicles(const std::vector<std::string>& args) {
  VehicleLibrary lib(dirArg(args, 0));
  lib.setWarningsOn(false);
  std::vector<uint8_t> file;
  if (!readWholeFile(lib.libraryPath(), file)) {
    std::printf("cannot read %s\n", lib.libraryPath().c_str());
    return 1;
  }
  int version = 0;
  auto keys = vehicleFileIndex(file, &version);
  std::printf("%s: version 0x%04X, %zu groups\n", lib.libraryPath().c_str(), unsigned(version), keys.size());
  int bad = 0;
  for (uint32_t key : keys) {
    uint32_t number = key << 4;
    int rc = lib.loadVehicle(number);
    if (rc) {
      std::printf("group %u: result %d\n", key, lib.lastError());
      ++bad;
      continue;
    }
    const VehicleGroup* g = lib.findGroup(number);
    for (int z : {2, 4}) {
      std::vector<std::pair<uint32_t, int>> errors;
      int n = loadVehiclePictures(lib, number, z, &errors);
      if (n != int(g->variants.size())) {
        std::printf("group %u: %d of %zu variants have zoom-%d pictures\n", key, n, g->variants.size(), z);
        for (auto& e : errors) std::printf("  vehicle %u: result %d\n", e.first, e.second);
      }
    }
    for (auto& v : g->variants) {
      int smoke = 0;
      for (auto& s : v.smoke) smoke += s.start >= 0;
      // Pictures of their own per zoom (of 16 slots; the rest fall back to the base set).
      auto own = [&](int z) { return std::popcount(ownSlots(v.at(z))); };
      std::printf(
          "%u\tgroup %u variant %u\tlength %d height %d width %d depth %d flags 0x%X smoke %d pictures %d/%d/%d\n",
          number | v.index, key, unsigned(v.index), v.length, v.sideHeight, v.width, v.endDepth, unsigned(v.flags),
          smoke, own(1), own(2), own(4));
    }
  }
  VehicleLibrary startup(dirArg(args, 0));
  startup.setWarningsOn(false);
  int s = startup.loadStartupVehicles();
  std::printf("start-up vehicles: %s\n", s == 0 ? "all present" : "missing (init error 24)");
  return bad || s ? 1 : 0;
}

int cliGraphics(const std::vector<std::string>& args) {
  std::string dir = dirArg(args, 0);
  int maxZoom = args.size() > 1 ? std::atoi(args[1].c_str()) : 4;
  int rc = 0;
  for (int z : {1, 2, 4}) {
    if (z > maxZoom) break;
    GraphicSetTable table;
    std::vector<GraphicsProblem> problems;
    int r = loadMainGraphics(dir, z, table, problems);
    std::printf("zoom %d: %s, %zu graphic sets\n", z, r == 0 ? "loaded" : "failed", table.setCount());
    if (r) std::printf("  init error %d\n", 20 + r), rc = 1;
    for (auto& p : problems) {
      std::printf("  %s record %d: result %d, symbol %u\n", p.file.c_str(), p.record, p.code, p.symbol);
      rc = 1;
    }
  }
  return rc;
}

}  // namespace velk
