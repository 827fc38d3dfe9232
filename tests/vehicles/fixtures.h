// Small fixtures for the vehicle tests: a temporary directory and library
// groups built in memory.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "vehicles/picture.h"
#include "vehicles/vehicle_file.h"

namespace velk::test {

// Each instance makes its own directory under the system temporary folder, named from the process
// id and a counter, and removes the whole tree when destroyed.
class TempDir {
 public:
  TempDir() {
    // Counts constructions within the process, so two TempDirs made in one test get different
    // paths.
    static int n = 0;
    path_ =
        std::filesystem::temp_directory_path() / ("velk-veh-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Ends in a slash so a bare file name can be appended.
  std::string dir() const { return path_.string() + "/"; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A variant whose zoom-1 pictures are filled with a recognisable pattern.
inline VehicleVariant makeVariant(int index, int length = 16, uint32_t colour = 0x123456) {
  VehicleVariant v;
  v.index = uint8_t(index);
  v.length = length, v.sideHeight = 4, v.width = 6, v.endDepth = 3;
  v.texts = {0x10000u + 26001, 0, 0, 0, 0};
  size_t n = pictureCount(v.pictureFlags, v.length, v.sideHeight, v.width, v.endDepth);
  v.zoom[0].block.resize(n);
  // Every fifth pixel is transparent and the rest cycle through colour, colour+1 and colour+2:
  // index 0 is transparent, 1 is colour+1, 3 is colour.
  for (size_t i = 0; i < n; ++i) v.zoom[0].block[i] = (i % 5 == 0) ? kPixTransparent : colour + uint32_t(i % 3);
  return v;
}

inline VehicleGroup makeGroup(uint32_t groupNumber, std::initializer_list<int> variants) {
  VehicleGroup g;
  g.number = groupNumber << 4;
  g.value = 7;
  g.nameText = 0x10000u + 26000;
  for (int v : variants) g.variants.push_back(makeVariant(v));
  return g;
}

}  // namespace velk::test
