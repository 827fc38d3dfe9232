// What start-up loads of this subsystem, in its order: the graphics of
// zoom 1 (the larger zooms when a view first needs them), then the nine
// vehicles every program start requires.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "vehicles/fzg_section.h"
#include "vehicles/graphics.h"
#include "vehicles/vehicle_library.h"

namespace velk {

class VehicleData {
 public:
  explicit VehicleData(std::string programDir = {}) : library(programDir), programDir_(std::move(programDir)) {}

  // The data-load step of start-up. Returns e for init error 20 + e, or 0:
  //   1 / 11 / 12  velk.fm1 / velk.fx1 / velk.fw1 could not be read,
  //   4            a start-up vehicle is missing (init error 24),
  //   5            out of memory,
  //   6            everything loaded, but some graphic sets were damaged and
  //                skipped (start-up shows warning 96 with text 1520).
  // `progress` is called every 184 records (the info box shows text 5621).
  int load(const std::function<void(int)>& progress = {});
  // Loads the graphics of zoom 2 or 4 the first time a view needs them.
  // Returns the zoom the drawing may use (the largest loaded up to `zoom`).
  int ensureZoom(int zoom);

  // Start-up file test: the files that must exist, with their init errors.
  struct RequiredFile {
    const char* name;
    int initError;
  };
  static const std::vector<RequiredFile>& requiredFiles();
  // The user's data folder (trailing '/'), where layouts extract their
  // graphics: its single files and pictures are read before the program's.
  void setUserDir(std::string dir) {
    library.setUserDir(dir);
    userDir_ = std::move(dir);
  }

  VehicleLibrary library;
  GraphicSetTable graphics;
  FzgSection section;  // the layout's vehicle section
  std::vector<GraphicsProblem> problems;

 private:
  std::string programDir_;
  std::string userDir_;
  bool triedZoom_[3] = {false, false, false};
};

}  // namespace velk
