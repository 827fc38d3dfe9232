// libFuzzer target for the vehicle library reader and the graphic pack
// reader: any byte string is read as a library file (every group of its
// index), as a graphic pack, as a graphic data block and as a zoom-2
// vehicle picture file. Each must answer with a result code and never
// crash, hang or allocate without bound. Built with -DVELK_FUZZ=ON (see
// README.md); seeds in fuzz/corpus/vehicles are small files of our own
// writers, which the test FuzzCorpus.VehicleSeedsReplayCleanly
// (vehicles_tests) reads too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vehicles/bytes.h"
#include "vehicles/graphics.h"
#include "vehicles/vehicle_file.h"
#include "vehicles/vehicle_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  // Library: every key of the index, as a main and as an add-on file.
  for (uint32_t key : velk::vehicleFileIndex(file)) {
    velk::VehicleGroup g;
    velk::readVehicleGroup(file, key, false, g);
    velk::readVehicleGroup(file, key, true, g);
  }
  velk::VehicleGroup g;
  velk::readVehicleGroup(file, 1, false, g);
  // A graphic data block at every zoom.
  for (int zoom : {1, 2, 4}) {
    velk::ByteReader r(file);
    velk::GraphicVariant v;
    std::u16string name;
    velk::readGraphicBlock(r, zoom, v, name);
  }
  // A graphic pack (read from a file, as the program does).
  static const std::string path = "/tmp/velk-fuzz-pack-" + std::to_string(getpid());
  if (velk::writeWholeFile(path, file)) {
    velk::GraphicSetTable table;
    std::vector<velk::GraphicsProblem> problems;
    velk::loadGraphicPack(path, 1, velk::PackKind::Main, 0, table, problems);
    std::remove(path.c_str());
  }
  // A zoom-2 picture file for a small variant.
  velk::VehicleVariant v;
  v.length = 16, v.sideHeight = 4, v.width = 6, v.endDepth = 3;
  velk::PictureSlots slots;
  velk::readVehiclePictureFile(file, 2, v, slots);
  return 0;
}
