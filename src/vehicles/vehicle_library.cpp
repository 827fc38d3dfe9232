/*
 * Keeps loaded vehicle groups in a list ordered by group number, with a one-entry cache in front
 * of the lookups. loadVehicle checks the number, reads the whole main or add-on file into a shared
 * buffer, parses one group with readVehicleGroup and inserts it into the list. A failed load
 * records its code, then either calls the out-of-memory callback or raises the missing-vehicle
 * warning. attachUi wires both callbacks to a dialog and a message. The cache holds a pointer into
 * the list, so every change to the list clears it.
 */
#include "vehicles/vehicle_library.h"

#include <algorithm>
#include <new>
#include <set>

#include "base/format.h"
#include "base/utf.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/platform.h"

namespace velk {

// The group numbers loadStartupVehicles loads, in this order; each has its low four bits clear, as
// loadVehicle requires.
const std::array<uint32_t, 9> kStartupVehicles = {645136, 645120, 644960, 651840, 648160,
                                                  320320, 320160, 320016, 100096};

namespace {

// Library text numbers may carry 0x10000 (a language text of the primary file).
uint32_t languageTextNumber(uint32_t t) { return t >= 0x10000u ? t - 0x10000u : t; }

// The missing-vehicle warning: a caption, the message body, for add-on
// vehicles the file line, the group and result line; OK and button 120
// ("no more warnings").
class MissingVehicleDialog : public DialogProcedure {
 public:
  // Only a reference to `texts` is kept, so the text source must outlive the dialog; `info` is
  // held by value.
  MissingVehicleDialog(const TextSource& texts, const MissingVehicleInfo& info) : texts_(texts), info_(info) {}
  int onInit(DialogControls& c) override {
    int msg = info_.addOn ? 623 : 624;
    c.setCaption(format(u"%s %s%u", texts_.text(8000), texts_.text(8040), msg));
    c.setText(101, texts_.text(info_.addOn ? kTextMissingAddOn : kTextMissingMain));
    c.setText(102, info_.addOn ? format(u"%02u: \"%s\"", info_.addOnFile, info_.addOnName) : std::u16string());
    c.setText(103, format(u"%s = %u, %s = %u", texts_.text(kTextGroupLabel), info_.group, texts_.text(kTextResultLabel),
                          info_.result));
    c.setText(1, texts_.text(8100));
    c.setText(120, texts_.text(kTextNoMoreWarnings));
    return 1;
  }
  // Only OK (1), button 120 and id 2 end the dialog; the id becomes the run result, which attachUi
  // compares with 120.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == 1 || id == 120 || id == 2) c.end(id);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return info_.addOn ? 5502 : 5503; }

 private:
  const TextSource& texts_;
  MissingVehicleInfo info_;
};

// The template is built once, on the first call, and the same object is returned after that.
const DialogTemplate& missingVehicleTemplate() {
  static const DialogTemplate t = [] {
    DialogTemplate d;
    d.number = 624;
    d.width = 220, d.height = 84;
    d.controls = {
        {101, ControlKind::Label, 8, 8, 204, 20, 0, u""},    {102, ControlKind::Label, 8, 30, 204, 10, 0, u""},
        {103, ControlKind::Label, 8, 42, 204, 10, 0, u""},   {1, ControlKind::DefaultButton, 8, 62, 60, 14, 0, u"OK"},
        {120, ControlKind::Button, 76, 62, 136, 14, 0, u""},
    };
    return d;
  }();
  return t;
}

}  // namespace

void VehicleLibrary::attachUi(Platform& platform, Messages& messages, const TextSource& texts) {
  // `platform`, `texts` and `messages` are captured by reference and must stay alive while these
  // callbacks can run; choosing button 120 silences every later warning.
  onMissing = [this, &platform, &texts](const MissingVehicleInfo& info) {
    MissingVehicleDialog proc(texts, info);
    DialogRun run;
    run.dialog = &missingVehicleTemplate();
    run.procedure = &proc;
    run.message = {MessageKind::Warning, info.addOn ? 623 : 624, 0};
    if (platform.dialogs().run(run) == 120) warningsOn_ = false;
  };
  onOutOfMemory = [&messages] { messages.error(622, 8005); };
}

// A miss is cached too, so a later findGroup for the same number returns null until the cache is
// cleared. The scan stops at the first larger number, which relies on the list's ascending order.
const VehicleGroup* VehicleLibrary::findGroup(uint32_t groupNumber) const {
  if (cacheValid_ && cacheNumber_ == groupNumber) return cacheGroup_;
  const VehicleGroup* found = nullptr;
  for (auto& g : groups_) {
    if (g.number == groupNumber) {
      found = &g;
      break;
    }
    if (g.number > groupNumber) break;
  }
  cacheValid_ = true, cacheNumber_ = groupNumber, cacheGroup_ = found;
  return found;
}

// The low four bits pick the variant. For example 0x1234 looks up group 0x1230, variant 4.
const VehicleVariant* VehicleLibrary::findVariant(uint32_t number) const {
  if (number & kVehGeneric) return nullptr;
  const VehicleGroup* g = findGroup(number & ~0xFu);
  return g ? g->variant(number & 0xF) : nullptr;
}

VehicleVariant* VehicleLibrary::findVariantMutable(uint32_t number) {
  return const_cast<VehicleVariant*>(findVariant(number));
}

int VehicleLibrary::vehicleLength(uint32_t number) const {
  // Generic vehicles carry their length in the low 30 bits, so kVehGeneric | 24 gives 24.
  if (number & kVehGeneric) return int(number & 0x3FFFFFFFu);
  const VehicleVariant* v = findVariant(number);
  return v ? v->length : 0;
}

int VehicleLibrary::vehicleFlags(uint32_t number) const {
  if (number & kVehGeneric) return 4096;
  const VehicleVariant* v = findVariant(number);
  return v ? v->flags : -1;
}

// `out` is cleared first, so any text not filled stays empty; generic vehicles get four
// consecutive texts and an empty fifth.
int VehicleLibrary::vehicleTexts(uint32_t number, const TextSource& texts, std::array<std::u16string, 5>& out) const {
  out = {};
  if (number & kVehGeneric) {
    for (int i = 0; i < 4; ++i) out[i] = texts.text(kTextGenericVehicle + i);
    return 0;
  }
  const VehicleGroup* g = findGroup(number & ~0xFu);
  const VehicleVariant* v = g ? g->variant(number & 0xF) : nullptr;
  if (!v) return 1;
  // Add-on texts come from the group's string block. Entry 0 is the name, and the variant at
  // vector position pos uses entries 1+5·pos to 5+5·pos, so pos 2 uses 11-15; entries beyond the
  // block stay empty.
  if (number & kVehAddOn) {
    size_t pos = size_t(v - g->variants.data());
    for (int i = 0; i < 5; ++i) {
      size_t k = 1 + 5 * pos + i;
      if (k < g->block.size()) out[i] = g->block[k];
    }
  } else {
    for (int i = 0; i < 5; ++i)
      if (v->texts[i]) out[i] = texts.text(languageTextNumber(v->texts[i]));
  }
  return 0;
}

bool VehicleLibrary::groupName(uint32_t groupNumber, const TextSource& texts, std::u16string& name, int& variants,
                               uint32_t& next) const {
  const VehicleGroup* g = findGroup(groupNumber);
  if (!g) return false;
  if (groupNumber & kVehAddOn)
    name = g->block.empty() ? std::u16string() : g->block[0];
  else
    name = g->nameText ? texts.text(languageTextNumber(g->nameText)) : std::u16string();
  // Cuts to 32 UTF-16 units.
  if (name.size() > 32) name.resize(32);
  variants = int(g->variants.size());
  next = 0;
  // The successor is found by finding g's own address in the list and stepping one entry on.
  for (auto it = groups_.begin(); it != groups_.end(); ++it)
    if (&*it == g) {
      if (++it != groups_.end()) next = it->number;
      break;
    }
  return true;
}

// Each call overwrites fileData_, so the returned pointer is only good until the next call. An
// add-on number must name file 1-100 inside the configured list with a non-empty path, otherwise
// result 1. fileReads_ counts every attempted read, failed ones included.
const std::vector<uint8_t>* VehicleLibrary::fileFor(uint32_t number, int& result) {
  std::string path;
  if (number & kVehAddOn) {
    int k = addOnFileNumber(number);
    if (k < 1 || k > 100 || size_t(k) > addOnFiles_.size() || addOnFiles_[k - 1].empty()) {
      result = 1;
      return nullptr;
    }
    path = addOnFiles_[k - 1];
  } else {
    path = libraryPath();
  }
  ++fileReads_;
  if (!readWholeFile(path, fileData_)) {
    result = 1;
    return nullptr;
  }
  return &fileData_;
}

// The checks run in order: variant bits set gives 7, an already loaded group gives 0 without
// reading, a bad main number or a generic number gives 7, and only then is the file read.
int VehicleLibrary::loadVehicle(uint32_t number, bool atHead) {
  bool addOn = (number & kVehAddOn) != 0;
  int rc = 0;
  if (number & 0xF) {
    rc = 7;
  } else if (findGroup(number)) {
    return 0;
  } else if (!addOn && !validMainVehicleNumber(number)) {
    rc = 7;
  } else if (number & kVehGeneric) {
    rc = 7;
  } else {
    const std::vector<uint8_t>* file = fileFor(number, rc);
    if (file) {
      VehicleGroup g;
      try {
        rc = readVehicleGroup(*file, vehicleFileKey(number), addOn, g);
      } catch (const std::bad_alloc&) {
        rc = 14;
      }
      // Code 6 from the reader is reported as 8.
      if (rc == 8 || rc == 6) rc = 8;  // a bad magic or version while loading a vehicle
      if (rc == 0) {
        g.number = number;
        cacheValid_ = false;
        // atHead puts the group first whatever its number; otherwise it goes before the first
        // larger number.
        if (atHead) {
          groups_.push_front(std::move(g));
        } else {
          auto it =
              std::find_if(groups_.begin(), groups_.end(), [&](const VehicleGroup& x) { return x.number > number; });
          groups_.insert(it, std::move(g));
        }
        // Pictures point into their own blocks; the move kept the vectors.
        return 0;
      }
    }
  }
  lastError_ = rc;
  // Running out of memory returns 4 and raises no missing-vehicle warning.
  if (rc == 14) {
    if (onOutOfMemory) onOutOfMemory();
    return 4;
  }
  if (warningsOn_ && onMissing) {
    int k = addOn ? addOnFileNumber(number) : 0;
    // Add-on warnings are raised once per run of failures from the same file; main-library
    // failures warn every time.
    if (!addOn || k != lastWarnedAddOn_) {
      MissingVehicleInfo info;
      info.number = number;
      info.addOn = addOn;
      info.addOnFile = k;
      if (addOn)
        info.addOnName = (k >= 1 && size_t(k) <= addOnFiles_.size() && !addOnFiles_[k - 1].empty())
                             ? utf8ToUtf16(addOnFiles_[k - 1])
                             : u"???";
      // For example addOnVehicleNumber(3, 5, 0) = 0x80000000 | 400; 400 >> 4 = 25, and 25 mod 10 =
      // 5.
      info.group = addOn ? ((number >> 4) & 0x7FFFFFFu) % 10 : number >> 4;
      info.result = rc;
      onMissing(info);
    }
    if (addOn) lastWarnedAddOn_ = k;
  }
  return addOn ? 2 : 1;
}

// removeFromTrains runs while the group is still loaded, before it is erased.
int VehicleLibrary::unloadGroup(uint32_t groupNumber, bool remove) {
  auto it =
      std::find_if(groups_.begin(), groups_.end(), [&](const VehicleGroup& g) { return g.number == groupNumber; });
  if (it == groups_.end()) return 1;
  if (remove && removeFromTrains) removeFromTrains(groupNumber);
  groups_.erase(it);
  cacheValid_ = false;
  return 0;
}

void VehicleLibrary::unloadAll() {
  groups_.clear();
  cacheValid_ = false;
}

// Vehicle numbers are built as group | variant index; without a vehicleUseCount callback every
// count stays zero.
VehicleLibrary::UseCounts VehicleLibrary::countVehicleUse() const {
  UseCounts c;
  for (auto& g : groups_) {
    ++c.groups;
    int used = 0;
    for (auto& v : g.variants)
      if (vehicleUseCount && vehicleUseCount(g.number | v.index) > 0) ++used;
    if (used) ++c.groupsInUse;
    c.variantsInUse += used;
  }
  return c;
}

// Reads the file into a local buffer, so fileData_ and fileReads_ are untouched. Returns the first
// index key, in file order, past the current group's key. For example group 0x1230 has key 0x123,
// and a following key 0x125 gives 0x1250.
uint32_t VehicleLibrary::nextVehicleGroup(uint32_t number, int addOnFile) {
  std::string path;
  if (addOnFile > 0) {
    if (size_t(addOnFile) > addOnFiles_.size() || addOnFiles_[addOnFile - 1].empty()) return 0;
    path = addOnFiles_[addOnFile - 1];
  } else {
    path = libraryPath();
  }
  std::vector<uint8_t> data;
  if (!readWholeFile(path, data)) return 0;
  auto keys = vehicleFileIndex(data);
  uint32_t after = number ? vehicleFileKey(number & ~0xFu) : 0;
  for (uint32_t key : keys) {
    if (number && key <= after) continue;
    if (addOnFile > 0) return addOnVehicleNumber(addOnFile, int(key - 4000), 0);
    return key << 4;
  }
  return 0;
}

// Stops at the first failure: load result 4 (out of memory) becomes 5, any other failure becomes
// 4.
int VehicleLibrary::loadStartupVehicles() {
  for (uint32_t n : kStartupVehicles) {
    int rc = loadVehicle(n);
    if (rc == 4) return 5;
    if (rc != 0) return 4;
  }
  return 0;
}

}  // namespace velk
