/*
 * Provides three dialogs over the vehicle library: one chooses a group from the library files to
 * load, one unloads loaded groups that no train uses, and one lists every loaded vehicle with its
 * use count. libraryGroups scans the main library file and the add-on files for groups that can be
 * offered. loadedGroups walks the library's chain of loaded groups, and groupInUse and vehicleUses
 * count train vehicles by number. Each run function first ensures its list template exists, then
 * runs a procedure that reacts to the list, the buttons and help through the shared
 * VehicleGroupContext.
 */
#include "program/commands/vehicle_group_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "vehicles/bytes.h"
#include "vehicles/vehicle_file.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextClose = 19764;
constexpr int kTextChooseCaption = 19929;   // "Load a vehicle group"
constexpr int kTextUnloadCaption = 19930;   // "Unload vehicle groups"
constexpr int kTextListCaption = 19931;     // "Vehicles"
constexpr int kTextUnloadSelected = 19932;  // "&Unload"
constexpr int kTextUnloadUnused = 19933;    // "Unload all &unused"
constexpr int kTextInUse = 19934;           // "in use"

// Add-on groups take their name from the first block string, and main groups look up nameText in
// the texts, reduced by 0x10000 when it is at or above that. A zero nameText or an empty block
// gives an empty name, and names are cut to 32 characters.
std::u16string groupTextName(const VehicleGroup& g, bool addOn, const TextSource& texts) {
  std::u16string name;
  if (addOn) {
    if (!g.block.empty()) name = g.block[0];
  } else if (g.nameText) {
    name = texts.text(g.nameText >= 0x10000u ? g.nameText - 0x10000u : g.nameText);
  }
  if (name.size() > 32) name.resize(32);
  return name;
}

void ensure(DialogFramework& fw, const DialogTemplate& t) {
  if (!fw.templates().find(t.number)) fw.templates().add(t);
}

// One list template serves all three dialogs. The unload dialog gets its two unload buttons with
// Cancel at x 152, the choose dialog gets an OK button with Cancel at 62, and the vehicle list
// gets only Cancel at 8; Help always sits at 202.
DialogTemplate listTemplate(int number, bool unloadButtons) {
  DialogTemplate t{number, 260, 220, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::ListBox, kCtlGroupList, 8, 8, 244, 176));
  int x = 8;
  if (unloadButtons) {
    c.push_back(dialogControl(ControlKind::Button, kCtlUnloadSelected, 8, 198, 56, 14));
    c.push_back(dialogControl(ControlKind::Button, kCtlUnloadUnused, 68, 198, 80, 14));
    x = 152;
  } else if (number == kChooseGroupDialog) {
    c.push_back(dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 198, 50, 14));
    x = 62;
  }
  c.push_back(dialogControl(ControlKind::Button, kCtlCancel, x, 198, 50, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlHelp, 202, 198, 50, 14));
  return t;
}

// The loaded groups in the library's order.
std::vector<uint32_t> loadedGroups(const VehicleLibrary& library, const TextSource& texts) {
  std::vector<uint32_t> out;
  // The walk stops at group number 0, when groupName fails, or after groupCount entries, so a
  // chain that never reaches 0 still ends.
  for (uint32_t g = library.firstGroup(); g != 0 && out.size() < library.groupCount();) {
    std::u16string name;
    int variants = 0;
    uint32_t next = 0;
    if (!library.groupName(g, texts, name, variants, next)) break;
    out.push_back(g);
    g = next;
  }
  return out;
}

class ChooseDialog : public DialogProcedure {
 public:
  // groups_ keeps the libraryGroups result; each list entry's data is its index into it.
  ChooseDialog(VehicleGroupContext& ctx, std::vector<LibraryGroup> groups) : ctx_(ctx), groups_(std::move(groups)) {}
  uint32_t chosen = 0;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextChooseCaption));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    for (size_t i = 0; i < groups_.size(); ++i) {
      // A trailing " *" marks groups the library already has loaded.
      const bool loaded = ctx_.library.findGroup(groups_[i].number) != nullptr;
      c.addEntry(kCtlGroupList, format(u"%s%s", groups_[i].name, loaded ? u" *" : u""), static_cast<int64_t>(i));
    }
    if (!groups_.empty()) c.select(kCtlGroupList, 0);
    return 1;
  }
  void onCommand(DialogControls& c, int id, int code) override {
    // Code 2 from the list is a double-click, as the Qt host sends it, and it chooses like OK.
    if ((id == kCtlGroupList && code == 2) || id == kCtlOk) {
      const int sel = c.selection(kCtlGroupList);
      // With no selection or an index past the list, the dialog stays open.
      if (sel < 0 || static_cast<size_t>(sel) >= groups_.size()) return;
      chosen = groups_[static_cast<size_t>(sel)].number;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpChooseGroup);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpChooseGroup; }

 private:
  VehicleGroupContext& ctx_;
  std::vector<LibraryGroup> groups_;
};

class UnloadDialog : public DialogProcedure {
 public:
  explicit UnloadDialog(VehicleGroupContext& ctx) : ctx_(ctx) {}
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextUnloadCaption));
    c.setText(kCtlUnloadSelected, t.text(kTextUnloadSelected));
    c.setText(kCtlUnloadUnused, t.text(kTextUnloadUnused));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    fill(c);
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    switch (id) {
      case kCtlUnloadSelected: {
        const int sel = c.selection(kCtlGroupList);
        if (sel < 0 || static_cast<size_t>(sel) >= groups_.size()) return;
        // groups_ holds the numbers from the last fill in list order, so the selected row indexes
        // it directly.
        const uint32_t g = groups_[static_cast<size_t>(sel)];
        // A group the trains use stays: its vehicles would vanish from them.
        if (groupInUse(ctx_.trains, g)) {
          ctx_.messages.platform().system().beep();
          return;
        }
        ctx_.library.unloadGroup(g, false);
        fill(c);
        return;
      }
      case kCtlUnloadUnused:
        // groups_ is rebuilt only by fill after the loop, so the loop walks the numbers of the
        // list as it was shown.
        for (uint32_t g : groups_)
          if (!groupInUse(ctx_.trains, g)) ctx_.library.unloadGroup(g, false);
        fill(c);
        return;
      case kCtlCancel: c.end(2); return;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpUnloadGroups);
        return;
      default: return;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpUnloadGroups; }

 private:
  // Rebuilds groups_ and the list from the library, which is needed after every unload. Groups in
  // use stay listed with the in-use text appended, and the first entry is selected when there is
  // one.
  void fill(DialogControls& c) {
    const TextSource& t = ctx_.dialogs.texts();
    groups_ = loadedGroups(ctx_.library, t);
    c.clearEntries(kCtlGroupList);
    for (size_t i = 0; i < groups_.size(); ++i) {
      std::u16string name;
      int variants = 0;
      uint32_t next = 0;
      ctx_.library.groupName(groups_[i], t, name, variants, next);
      if (groupInUse(ctx_.trains, groups_[i])) name += u" (" + t.text(kTextInUse) + u")";
      c.addEntry(kCtlGroupList, name, static_cast<int64_t>(i));
    }
    if (!groups_.empty()) c.select(kCtlGroupList, 0);
  }
  VehicleGroupContext& ctx_;
  std::vector<uint32_t> groups_;
};

class VehicleListDialog : public DialogProcedure {
 public:
  explicit VehicleListDialog(VehicleGroupContext& ctx) : ctx_(ctx) {}
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextListCaption));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    // The fixed font keeps the %5d use counts lined up in one column.
    c.setFont(kCtlGroupList, DialogFont::Fixed);
    for (uint32_t g : loadedGroups(ctx_.library, t)) {
      std::u16string name;
      int variants = 0;
      uint32_t next = 0;
      ctx_.library.groupName(g, t, name, variants, next);
      const VehicleGroup* group = ctx_.library.findGroup(g);
      if (!group) continue;
      for (const VehicleVariant& v : group->variants) {
        // Group numbers have their low four bits clear (groupInUse masks them off), so or-ing the
        // variant index gives the vehicle number: group 0x1230 with variant 3 gives 0x1233.
        const uint32_t number = g | v.index;
        std::array<std::u16string, 5> texts;
        ctx_.library.vehicleTexts(number, t, texts);
        c.addEntry(
            kCtlGroupList,
            format(u"%5d  %s %d: %s", vehicleUses(ctx_.trains, number), name, static_cast<int>(v.index), texts[0]),
            static_cast<int64_t>(number));
      }
    }
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlCancel)
      c.end(2);
    else if (id == kCtlHelp && ctx_.help)
      ctx_.help(kHelpVehicleList);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpVehicleList; }

 private:
  VehicleGroupContext& ctx_;
};

}  // namespace

std::vector<LibraryGroup> libraryGroups(const VehicleLibrary& library, const TextSource& texts) {
  std::vector<LibraryGroup> out;
  // addOnFile 0 scans the main library, and k + 1 scans the add-on file at index k. An empty path
  // or an unreadable file adds nothing.
  auto scan = [&](const std::string& path, int addOnFile) {
    std::vector<uint8_t> data;
    if (path.empty() || !readWholeFile(path, data)) return;
    for (uint32_t key : vehicleFileIndex(data)) {
      VehicleGroup g;
      if (readVehicleGroup(data, key, addOnFile > 0, g) != 0) continue;  // a damaged group is not offered
      LibraryGroup e;
      if (addOnFile > 0) {
        // In add-on files only keys 4000 to 4009 are groups; the key minus 4000 goes to
        // addOnVehicleNumber with variant 0.
        if (key < 4000 || key > 4009) continue;
        e.number = addOnVehicleNumber(addOnFile, static_cast<int>(key - 4000), 0);
      } else {
        // Main library keys are shifted left by four to form the variant 0 number, so key 57 gives
        // 912. The group is offered only when that number is valid.
        if (!validMainVehicleNumber(key << 4)) continue;
        e.number = key << 4;
      }
      e.name = groupTextName(g, addOnFile > 0, texts);
      // Without a name the entry shows number >> 4, which gives back the main key (912 becomes
      // 57).
      if (e.name.empty()) e.name = format(u"%u", e.number >> 4);
      out.push_back(std::move(e));
    }
  };
  scan(library.libraryPath(), 0);
  // At most 100 add-on files are scanned.
  for (size_t k = 0; k < library.addOnFiles().size() && k < 100; ++k)
    scan(library.addOnFiles()[k], static_cast<int>(k) + 1);
  return out;
}

int vehicleUses(const TrainSystem& trains, uint32_t vehicle) {
  int n = 0;
  for (const auto& t : trains.trains())
    for (const VehicleEntry& v : t->vehicles) n += v.ref == vehicle;
  return n;
}

bool groupInUse(const TrainSystem& trains, uint32_t groupNumber) {
  // Clearing the low four bits compares groups regardless of variant; generic vehicle references
  // never count.
  const uint32_t g = groupNumber & ~0xFu;
  for (const auto& t : trains.trains())
    for (const VehicleEntry& v : t->vehicles)
      if (!(v.ref & kVehGeneric) && (v.ref & ~0xFu) == g) return true;
  return false;
}

bool runChooseGroup(VehicleGroupContext& ctx) {
  ensure(ctx.dialogs, listTemplate(kChooseGroupDialog, false));
  ChooseDialog d(ctx, libraryGroups(ctx.library, ctx.dialogs.texts()));
  ctx.dialogs.run(DialogOwner::Default, kChooseGroupDialog, &d);
  // chosen stays 0 when the dialog was cancelled; the result is true only when loadVehicle returns
  // 0.
  if (!d.chosen) return false;
  return ctx.library.loadVehicle(d.chosen) == 0;
}

void runUnloadGroups(VehicleGroupContext& ctx) {
  // A warning is shown instead of the dialog when no group is loaded, or when every loaded group
  // is in use.
  if (ctx.library.groupCount() == 0) {
    ctx.messages.warning(496, 19070);
    return;
  }
  bool unloadable = false;
  for (uint32_t g : loadedGroups(ctx.library, ctx.dialogs.texts()))
    if (!groupInUse(ctx.trains, g)) unloadable = true;
  if (!unloadable) {
    ctx.messages.warning(495, 19073);
    return;
  }
  ensure(ctx.dialogs, listTemplate(kUnloadGroupsDialog, true));
  UnloadDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kUnloadGroupsDialog, &d);
}

void runVehicleList(VehicleGroupContext& ctx) {
  ensure(ctx.dialogs, listTemplate(kVehicleListDialog, false));
  VehicleListDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kVehicleListDialog, &d);
}

}  // namespace velk
