// The vehicle group commands: choose a group of the vehicle library and
// load it (368), unload loaded groups (369), and the list of the loaded
// vehicles with how often the trains use them (370).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

enum : int {
  kChooseGroupDialog = 350,
  kUnloadGroupsDialog = 351,
  kVehicleListDialog = 352,
  kHelpChooseGroup = 43524,
  kHelpUnloadGroups = 43525,
  kHelpVehicleList = 43526,
};

enum : int {
  kCtlGroupList = 140,
  kCtlUnloadSelected = 141,
  kCtlUnloadUnused = 142,
};

struct VehicleGroupContext {
  DialogFramework& dialogs;
  Messages& messages;
  VehicleLibrary& library;
  const TrainSystem& trains;
  std::function<void(int topic)> help;
};

// A group of the library files (main library, then the add-on files).
struct LibraryGroup {
  uint32_t number = 0;  // vehicle number of variant 0
  std::u16string name;
};
std::vector<LibraryGroup> libraryGroups(const VehicleLibrary& library, const TextSource& texts);

// How many vehicles of that number the trains hold.
int vehicleUses(const TrainSystem& trains, uint32_t vehicle);
// Whether a train holds a vehicle of the group.
bool groupInUse(const TrainSystem& trains, uint32_t groupNumber);

// The group choice; true when a group was loaded.
bool runChooseGroup(VehicleGroupContext& ctx);
void runUnloadGroups(VehicleGroupContext& ctx);
void runVehicleList(VehicleGroupContext& ctx);

}  // namespace velk
