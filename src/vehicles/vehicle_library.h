// The vehicle library in memory: groups loaded on demand from "velk.fzg" or
// an add-on vehicle file, kept in a list sorted by number with a one-entry
// lookup cache, and the checks made after a layout is loaded.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "vehicles/vehicle_file.h"

namespace velk {

class Platform;
class Messages;

// What the missing-vehicle warning shows.
struct MissingVehicleInfo {
  uint32_t number = 0;
  bool addOn = false;
  int addOnFile = 0;         // 1-100 for add-on vehicles
  std::u16string addOnName;  // "???" when the add-on list has none
  uint32_t group = 0;        // main: number >> 4; add-on: (number >> 4) mod 10
  int result = 0;            // the loader's result code
};

// The nine vehicles start-up requires, in the order they are loaded.
extern const std::array<uint32_t, 9> kStartupVehicles;

// Texts of missing-vehicle warnings and library defaults.
enum : uint32_t {
  kTextGenericVehicle = 5581,  // 5581-5584
  kTextResultLabel = 5501,     // "%s = %u" label of the result code
  kTextGroupLabel = 5504,      // label of the group number
  kTextMissingMain = 5510,     // body of message 624
  kTextMissingAddOn = 5511,    // body of message 623
  kTextNoMoreWarnings = 5512,  // caption of button 120
};

class VehicleLibrary {
 public:
  // `programDir` holds velk.fzg (with a trailing '/', or empty for the
  // current directory).
  explicit VehicleLibrary(std::string programDir = {}) : programDir_(std::move(programDir)) {}

  void setProgramDir(std::string dir) { programDir_ = std::move(dir); }
  const std::string& programDir() const { return programDir_; }
  // The user's data folder (trailing '/' or empty): vehicle pictures a
  // layout extracted there are read before the program folder's.
  void setUserDir(std::string dir) { userDir_ = std::move(dir); }
  const std::string& userDir() const { return userDir_; }
  std::string libraryPath() const { return programDir_ + "velk.fzg"; }
  // The layout's add-on vehicle files (index 0 = file 1); full paths.
  void setAddOnFiles(std::vector<std::string> files) { addOnFiles_ = std::move(files); }
  const std::vector<std::string>& addOnFiles() const { return addOnFiles_; }

  // The warning shown for a missing vehicle; the default (when not set and
  // a platform is attached) is the dialog of attachUi.
  std::function<void(const MissingVehicleInfo&)> onMissing;
  // Shows message 622 (text 8005) when a load runs out of memory.
  std::function<void()> onOutOfMemory;
  // Removes every vehicle of a group from all trains (used by
  // UnloadVehicleGroup with removeFromTrains).
  std::function<void(uint32_t group)> removeFromTrains;
  // Whether a vehicle group is used by at least one train, and how many
  // distinct variants of it are in use (CountVehicleUse).
  std::function<int(uint32_t vehicleNumber)> vehicleUseCount;

  // Attaches the desktop: the missing-vehicle dialog and message 622.
  void attachUi(Platform& platform, Messages& messages, const TextSource& texts);

  // --- lookups ---
  const VehicleGroup* findGroup(uint32_t groupNumber) const;
  const VehicleVariant* findVariant(uint32_t vehicleNumber) const;
  VehicleVariant* findVariantMutable(uint32_t vehicleNumber);
  int vehicleLength(uint32_t vehicleNumber) const;
  int vehicleFlags(uint32_t vehicleNumber) const;
  // The five texts; result 1 when the vehicle is unknown, else 0.
  int vehicleTexts(uint32_t vehicleNumber, const TextSource& texts, std::array<std::u16string, 5>& out) const;
  // The group's name cut to 32 characters, its variant count and the next
  // loaded group's number (0 after the last). False when not loaded.
  bool groupName(uint32_t groupNumber, const TextSource& texts, std::u16string& name, int& variants,
                 uint32_t& next) const;
  // The first loaded group's number, 0 when none.
  uint32_t firstGroup() const { return groups_.empty() ? 0 : groups_.front().number; }

  // --- loading ---
  // 0 loaded or already present, 1 missing in the main library, 2 missing
  // in an add-on file, 4 out of memory.
  int loadVehicle(uint32_t vehicleNumber, bool atHead = false);
  // The result code of the last failed load (20-35, 40, 2, 5, 6, 7, ...).
  int lastError() const { return lastError_; }
  // Result 1 when the group is not loaded, else 0.
  int unloadGroup(uint32_t groupNumber, bool removeFromTrains);
  void unloadAll();
  size_t groupCount() const { return groups_.size(); }
  // Number of times a library file was read (each load of a group reads
  // its file once).
  int fileReads() const { return fileReads_; }
  bool warningsOn() const { return warningsOn_; }
  void setWarningsOn(bool on) { warningsOn_ = on; }

  struct UseCounts {
    int groups = 0, groupsInUse = 0, variantsInUse = 0;
  };
  UseCounts countVehicleUse() const;

  // Walks the index of the main library (addOnFile 0) or add-on file k from
  // the group after `vehicleNumber`'s group (0: the first). Returns the
  // next group's vehicle number, or 0 after the last (or when the file
  // cannot be read).
  uint32_t nextVehicleGroup(uint32_t vehicleNumber, int addOnFile = 0);

  // Loads the nine start-up vehicles: 0, 4 when one is missing, 5 when out
  // of memory.
  int loadStartupVehicles();

  // Zoom-2/4 pictures: the variant's slots for that zoom (loaded through
  // loadVehiclePictures of vehicle_pictures.h).
  void clearCache() const { cacheValid_ = false; }

 private:
  const std::vector<uint8_t>* fileFor(uint32_t number, int& result);
  std::list<VehicleGroup> groups_;
  std::string programDir_;
  std::string userDir_;
  std::vector<std::string> addOnFiles_;
  mutable bool cacheValid_ = false;
  mutable uint32_t cacheNumber_ = 0;
  mutable const VehicleGroup* cacheGroup_ = nullptr;
  int lastError_ = 0;
  int fileReads_ = 0;
  bool warningsOn_ = true;
  int lastWarnedAddOn_ = -1;
  std::vector<uint8_t> fileData_;
};

}  // namespace velk
