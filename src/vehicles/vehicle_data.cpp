/*
 * Runs graphics and start-up vehicle loading for VehicleData, remembering for each zoom whether
 * its packs were already tried.
 */
#include "vehicles/vehicle_data.h"

#include <algorithm>

namespace velk {

int VehicleData::load(const std::function<void(int)>& progress) {
  graphics.clear();
  problems.clear();
  int rc = loadMainGraphics(programDir_, 1, graphics, problems, progress, userDir_);
  triedZoom_[0] = true;
  if (rc) return rc;
  // Damaged records do not stop start-up; they only turn a full success into 6.
  bool damaged = !problems.empty();
  int v = library.loadStartupVehicles();
  if (v) return v;
  return damaged ? 6 : 0;
}

int VehicleData::ensureZoom(int zoom) {
  for (int z : {2, 4}) {
    if (z > zoom) break;
    int zi = zoomIndex(z);
    // Each zoom is tried once per object. A failed zoom 2 stops this call before zoom 4, but a
    // later call still tries 4.
    if (triedZoom_[zi]) continue;
    triedZoom_[zi] = true;
    // Only a zoom whose three packs all read is used.
    if (loadMainGraphics(programDir_, z, graphics, problems, {}, userDir_) != 0) break;
  }
  return graphics.largestZoom() ? std::min(graphics.largestZoom(), zoom) : 1;
}

const std::vector<VehicleData::RequiredFile>& VehicleData::requiredFiles() {
  static const std::vector<RequiredFile> files = {
      {"velk.html", 56}, {"velk.fzg", 67}, {"velk.fm1", 21}, {"velk.fx1", 31}, {"velk.fw1", 32}, {"velk.tbd", 46},
  };
  return files;
}

}  // namespace velk
