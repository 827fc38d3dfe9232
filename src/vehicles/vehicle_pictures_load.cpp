// Loading the zoom-2 and zoom-4 pictures of a loaded vehicle group.
#include <cstdio>
#include <filesystem>

#include "vehicles/vehicle_library.h"
#include "vehicles/vehicle_pictures.h"

namespace velk {

// Returns the number of variants of the group whose pictures were loaded and stored at this zoom.
// A zoom other than 2 or 4, an unknown group, or an add-on number outside the add-on list gives 0.
// A found file that fails to decode is skipped; its variant number and code are appended to errors
// when errors is non-null.
int loadVehiclePictures(VehicleLibrary& library, uint32_t group, int zoom,
                        std::vector<std::pair<uint32_t, int>>* errors) {
  if (zoom != 2 && zoom != 4) return 0;
  const VehicleGroup* g = library.findGroup(group);
  if (!g) return 0;
  bool addOn = (group & kVehAddOn) != 0;
  std::string folder, combinedPath;
  std::string dir = library.programDir();
  if (addOn) {
    int k = addOnFileNumber(group);
    // The add-on number is 1-based into addOnFiles. Add-ons have no combined file, so combinedPath
    // stays empty and only loose files are tried.
    if (k < 1 || size_t(k) > library.addOnFiles().size()) return 0;
    std::filesystem::path p(library.addOnFiles()[k - 1]);
    folder = (p.parent_path() / ("zoom" + std::to_string(zoom))).string() + "/";
    combinedPath.clear();
  } else {
    folder = dir + "zoom" + std::to_string(zoom) + "/";
    combinedPath = dir + "velk.fz" + std::to_string(zoom);
  }
  std::vector<uint8_t> combined;
  bool combinedRead = false;
  int loaded = 0;
  for (const auto& v : g->variants) {
    uint32_t number = group | v.index;
    std::vector<std::string> names;
    if (addOn) {
      std::filesystem::path p(library.addOnFiles()[addOnFileNumber(group) - 1]);
      char tail[32];
      // The name is the add-on file's stem, the last decimal digit of group >> 4, the variant
      // index and the zoom. For a stem "pack", digit 3, variant 7 and zoom 4 this gives
      // "pack-03-07.fz4".
      std::snprintf(tail, sizeof tail, "-%02u-%02u.fz%d", ((group >> 4) & 0x7FFFFFFu) % 10, v.index, zoom);
      names.push_back(p.stem().string() + tail);
    } else {
      names.push_back(vehiclePictureName(number, zoom));
      // At zoom 2 a second name is tried after the first: the first name with its last three
      // characters replaced by "fzz".
      if (zoom == 2) names.push_back(names[0].substr(0, names[0].size() - 3) + "fzz");
    }
    std::vector<uint8_t> data;
    bool found = false;
    // Pictures extracted from a layout into the user's folder come first.
    const std::string userFolder =
        library.userDir().empty() ? std::string() : library.userDir() + "zoom" + std::to_string(zoom) + "/";
    // The user folder is searched before the program or add-on folder. The first readable name
    // wins, and once found the remaining folders are skipped.
    for (const std::string& f : {userFolder, folder}) {
      if (f.empty() || found) continue;
      for (auto& n : names)
        if (readWholeFile(f + n, data)) {
          found = true;
          break;
        }
    }
    if (!found && !combinedPath.empty()) {
      // The combined file is read at most once per call, on the first variant missing from the
      // folders. If it reads as empty, every later lookup in it is skipped.
      if (!combinedRead) combinedRead = true, readWholeFile(combinedPath, combined);
      found = !combined.empty() && findFzxEntry(combined, zoom, group >> 4, v.index, data);
    }
    if (!found) continue;
    PictureSlots slots;
    int rc = readVehiclePictureFile(data, zoom, v, slots);
    if (rc) {
      if (errors) errors->push_back({number, rc});
      continue;
    }
    VehicleVariant* mv = library.findVariantMutable(number);
    // A variant counts as loaded only if the library hands out a mutable entry for its number.
    if (mv) mv->at(zoom) = std::move(slots), ++loaded;
  }
  return loaded;
}

}  // namespace velk
