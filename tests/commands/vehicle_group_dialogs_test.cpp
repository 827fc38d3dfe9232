// The vehicle group dialogs on a small library file: the group choice
// loads a group, unloading keeps the groups the trains use, the vehicle
// list counts the trains' vehicles.
#include "program/commands/vehicle_group_dialogs.h"

#include <gtest/gtest.h>

#include "../trains/net_port.h"
#include "../vehicles/fixtures.h"
#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "program/commands/train_dialogs.h"
#include "vehicles/bytes.h"

namespace velk {
namespace {

using A = DialogAction;

// Writes velk.fzg into a temporary directory with groups 100 and 200 (vehicle lists {0, 1} and
// {0}). The library reads from that directory, and the trains live in the test::Line fixture f.
struct VehicleGroups : ::testing::Test {
  VehicleGroups() {
    EXPECT_TRUE(writeWholeFile(dir.file("velk.fzg"),
                               writeVehicleFile({test::makeGroup(100, {0, 1}), test::makeGroup(200, {0})}, false)));
  }
  // Creates a train with one vehicle per ref, then writes the refs in. A ref is the group number
  // shifted left by 4, ORed with the vehicle index, as in (100u << 4) | 1.
  Train* trainWith(int number, std::vector<uint32_t> refs) {
    Train* t = f.s.train(f.line, number, f.d, 1, static_cast<int>(refs.size()), 32);
    for (size_t i = 0; i < refs.size(); ++i) t->vehicles[i].ref = refs[i];
    return t;
  }
  // Counts how many shown items carry the given message number.
  int shownMessage(int number) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown) n += s.message.number == number;
    return n;
  }

  test::TempDir dir;
  test::Line f;
  test::MapTexts texts{{26000, u"Coaches"}, {26001, u"Coach"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  VehicleLibrary library{dir.dir()};
  VehicleGroupContext ctx{messages.dialogs(), messages, library, f.s.trains, {}};
};

TEST_F(VehicleGroups, TheChoiceListsTheLibraryAndLoadsTheChosenGroup) {
  const std::vector<LibraryGroup> groups = libraryGroups(library, texts);
  ASSERT_EQ(groups.size(), 2u);
  // Group numbers come back shifted left by 4, and the name comes from text 26000.
  EXPECT_EQ(groups[0].number, 100u << 4);
  EXPECT_EQ(u8(groups[1].name), "Coaches");
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlGroupList), 2); },
                                 {A::select(kCtlGroupList, 1), A::press(1)});
  // Selecting entry 1 and pressing OK loads group 200 alone, so one group is loaded.
  EXPECT_TRUE(runChooseGroup(ctx));
  EXPECT_EQ(library.groupCount(), 1u);
  EXPECT_NE(library.findGroup(200u << 4), nullptr);
  // Cancel loads nothing.
  platform.script().answerDialog({A::select(kCtlGroupList, 0), A::press(2)});
  // Button 2 cancels, and the call returns false.
  EXPECT_FALSE(runChooseGroup(ctx));
  EXPECT_EQ(library.groupCount(), 1u);
}

TEST_F(VehicleGroups, UnloadingKeepsTheGroupsTheTrainsUse) {
  runUnloadGroups(ctx);
  // With no group loaded, unloading only shows message 496.
  EXPECT_TRUE(platform.script().wasShown(496, 19070));
  ASSERT_EQ(library.loadVehicle(100u << 4), 0);
  trainWith(1, {(100u << 4) | 1});
  // Group 100 is loaded and used by train 1, so it cannot be unloaded and message 495 appears.
  runUnloadGroups(ctx);
  EXPECT_TRUE(platform.script().wasShown(495, 19073)) << "the only group is in use";
  ASSERT_EQ(library.loadVehicle(200u << 4), 0);
  // The used group refuses to go; "unload unused" takes the other.
  platform.script().answerDialog(
      {A::select(kCtlGroupList, 0), A::press(kCtlUnloadSelected), A::press(kCtlUnloadUnused)});
  // Entry 0 is the used group 100. Unload selected keeps it, and unload unused removes group 200.
  runUnloadGroups(ctx);
  EXPECT_EQ(library.groupCount(), 1u);
  EXPECT_NE(library.findGroup(100u << 4), nullptr);
  EXPECT_EQ(library.findGroup(200u << 4), nullptr);
}

TEST_F(VehicleGroups, TheVehicleListCountsTheTrainsVehicles) {
  ASSERT_EQ(library.loadVehicle(100u << 4), 0);
  trainWith(1, {(100u << 4) | 1, (100u << 4) | 1});
  trainWith(2, {(100u << 4) | 1, 100u << 4});
  // Vehicle 1 of group 100 appears twice in train 1 and once in train 2, giving 3 uses.
  EXPECT_EQ(vehicleUses(f.s.trains, (100u << 4) | 1), 3);
  EXPECT_TRUE(groupInUse(f.s.trains, 100u << 4));
  EXPECT_FALSE(groupInUse(f.s.trains, 200u << 4));
  platform.script().answerDialog([](DialogControls& c) {
    ASSERT_EQ(c.entryCount(kCtlGroupList), 2);
    // Each entry is the use count right-aligned in five columns, then the group name, the vehicle
    // index and the vehicle name from text 26001.
    EXPECT_EQ(u8(c.entryText(kCtlGroupList, 0)), "    1  Coaches 0: Coach");
    EXPECT_EQ(u8(c.entryText(kCtlGroupList, 1)), "    3  Coaches 1: Coach");
  });
  runVehicleList(ctx);
}

TEST_F(VehicleGroups, TheConsistEditorOffersTheGroupChoice) {
  TimeText time{texts, &messages};
  TrainFormFields fields;
  std::vector<VehicleEntry> consist;
  TrainDialogContext tctx{messages.dialogs(), messages, f.s.trains, library, time, {}, {}, fields, consist};
  // The editor asks in this order: yes to choose a group; the choice picks group 100; the vehicle
  // list shows its two vehicles and appends the first; then yes accepts a consist with no driving
  // vehicle after message 429.
  platform.script().answerBox(6);  // yes: choose a group
  platform.script().answerDialog({A::select(kCtlGroupList, 0), A::press(1)});
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlVehicleList), 2); },
                                 {A::press(kCtlAppend), A::press(1)});
  platform.script().answerBox(6);  // accept a consist without a driving vehicle
  EXPECT_TRUE(runConsistEditor(tctx, nullptr));
  EXPECT_TRUE(platform.script().findMessage(429) != nullptr);
  ASSERT_EQ(consist.size(), 1u);
  // Vehicle 0 of group 100 has ref 100 << 4.
  EXPECT_EQ(consist[0].ref, 100u << 4);
}

}  // namespace
}  // namespace velk
