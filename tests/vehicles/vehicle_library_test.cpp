/*
 * Checks the vehicle library. It covers number arithmetic for main and add-on vehicles, loading
 * groups from velk.fzg and the checks that refuse damaged groups with a code in lastError. It also
 * covers add-on files with text blocks, generic vehicles that need no file, the missing-vehicle
 * dialog and the check of a layout's vehicles. LibraryTest gives each test a TempDir and a
 * VehicleLibrary rooted in it; writeMain must run before loadVehicle so the library has a main
 * file to read. Several tests build a fresh library so that groups already loaded don't hide file
 * problems.
 */
#include "vehicles/vehicle_library.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"
#include "vehicles/fzg_section.h"

namespace velk {
namespace {

using test::makeGroup;
using test::makeVariant;
using test::TempDir;

TEST(VehicleNumber, AddOnArithmetic) {
  struct Case {
    int file, group, variant;
    uint32_t number;
    uint32_t fileGroup;
  };
  // An add-on number is 0x80000000 | (file - 1) * 160 + group * 16 + variant, so file 3, group 2,
  // variant 1 gives 320 + 32 + 1 = 353. The file key is 4000 + group whatever the file.
  const Case cases[] = {
      {3, 2, 1, 0x80000000u | 353, 4002},
      {1, 0, 0, 0x80000000u, 4000},
      {1, 9, 15, 0x80000000u | 159, 4009},
      {100, 9, 15, 0x80000000u | (99 * 160 + 159), 4009},
  };
  for (const auto& c : cases) {
    uint32_t n = addOnVehicleNumber(c.file, c.group, c.variant);
    EXPECT_EQ(n, c.number);
    EXPECT_EQ(addOnFileNumber(n), c.file);
    EXPECT_EQ(addOnFileGroup(n), c.fileGroup);
    EXPECT_EQ(vehicleFileKey(n & ~0xFu), c.fileGroup);
  }
  // A main number holds the group above the 4 variant bits, so 645136 is group 40321, variant 0;
  // group 0 and groups from 0x10000 up are refused.
  EXPECT_FALSE(validMainVehicleNumber(0x5));            // group 0
  EXPECT_FALSE(validMainVehicleNumber(0x10000u << 4));  // group in the reserved range
  EXPECT_TRUE(validMainVehicleNumber(645136));
}

class LibraryTest : public ::testing::Test {
 protected:
  void writeMain(const std::vector<VehicleGroup>& groups) {
    ASSERT_TRUE(writeWholeFile(dir.file("velk.fzg"), writeVehicleFile(groups, false)));
  }
  TempDir dir;
  // Declared after dir, so dir is built first and dir.dir() is valid when the library is
  // constructed.
  VehicleLibrary lib{dir.dir()};
};

TEST_F(LibraryTest, LoadsAGroupOnceAndFindsItsVariants) {
  writeMain({makeGroup(100, {0, 1, 2}), makeGroup(200, {0})});
  EXPECT_EQ(lib.loadVehicle(200 << 4), 0);
  EXPECT_EQ(lib.loadVehicle(100 << 4), 0);
  EXPECT_EQ(lib.loadVehicle(100 << 4), 0);
  // Three loads read the file only twice, because the second load of group 100 is served from
  // memory.
  EXPECT_EQ(lib.fileReads(), 2);
  const VehicleVariant* v = lib.findVariant((100 << 4) | 2);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->length, 16);
  EXPECT_EQ(v->zoom[0].block, makeVariant(2).zoom[0].block);
  EXPECT_EQ(v->at(1).slot[1].width, 16);
  // Variant 5 is not in the group; the group stays loaded.
  EXPECT_EQ(lib.findVariant((100 << 4) | 5), nullptr);
  // A missing variant gives length 0 and flags -1, and its group stays loaded.
  EXPECT_EQ(lib.vehicleLength((100 << 4) | 5), 0);
  EXPECT_EQ(lib.vehicleFlags((100 << 4) | 5), -1);
  EXPECT_EQ(lib.groupCount(), 2u);
  // The list is sorted by number whatever the load order.
  EXPECT_EQ(lib.firstGroup(), 100u << 4);
  std::u16string name;
  int count;
  uint32_t next;
  test::MapTexts texts{{26000, u"Coach"}};
  // groupName also returns the variant count, 3, and the number of the next loaded group.
  ASSERT_TRUE(lib.groupName(100 << 4, texts, name, count, next));
  EXPECT_EQ(name, u"Coach");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(next, 200u << 4);
  EXPECT_EQ(lib.unloadGroup(100 << 4, false), 0);
  // Unloading a group that is already gone gives 1 instead of 0.
  EXPECT_EQ(lib.unloadGroup(100 << 4, false), 1);
  EXPECT_EQ(lib.findGroup(100 << 4), nullptr);
}

TEST_F(LibraryTest, GroupChecksRefuseDamagedEntries) {
  auto dup = makeGroup(300, {0, 0});  // the second variant repeats index 0
  auto bigIndex = makeGroup(301, {0});
  bigIndex.variants[0].index = 16;
  auto shortCar = makeGroup(302, {0});
  shortCar.variants[0].length = 7;
  auto noText = makeGroup(303, {0});
  noText.variants[0].texts[0] = 0;
  auto badSmoke = makeGroup(304, {0});
  badSmoke.variants[0].smoke[0] = {10, 8, 9};  // runs past the end
  auto noValue = makeGroup(305, {0});
  noValue.value = 0;
  auto addOnBit = makeGroup(306, {0});
  addOnBit.value = 0x8001;
  writeMain({dup, bigIndex, shortCar, noText, badSmoke, noValue, addOnBit});
  // Each group number maps to the code its damage must give; 999 is not in the file and gives 5.
  const std::pair<uint32_t, int> cases[] = {{300, 35}, {301, 34}, {302, 25}, {303, 40},
                                            {304, 33}, {305, 21}, {306, 22}, {999, 5}};
  for (auto [group, code] : cases) {
    EXPECT_EQ(lib.loadVehicle(group << 4), 1) << group;
    EXPECT_EQ(lib.lastError(), code) << group;
    EXPECT_EQ(lib.findGroup(group << 4), nullptr) << "no partial group " << group;
  }
  // A number with variant bits set is refused as a group load with code 7.
  EXPECT_EQ(lib.loadVehicle((300 << 4) | 1), 1);  // bits 0-3 set
  EXPECT_EQ(lib.lastError(), 7);
}

TEST_F(LibraryTest, EightBitPicturesGoThroughThePalette) {
  auto g = makeGroup(400, {0});
  auto& v = g.variants[0];
  // With the packed flag cleared, the pixels are stored through the palette. Every value here is
  // itself a palette value, so reading back must give the same block.
  v.pictureFlags &= ~uint32_t(kPicFlagPacked);
  for (size_t i = 0; i < v.zoom[0].block.size(); ++i) v.zoom[0].block[i] = paletteValue(uint8_t(i % 80));
  writeMain({g});
  ASSERT_EQ(lib.loadVehicle(400 << 4), 0);
  EXPECT_EQ(lib.findVariant(400 << 4)->zoom[0].block, v.zoom[0].block);
}

TEST_F(LibraryTest, DamagedFilesAreReportedNotCrashed) {
  auto bytes = writeVehicleFile({makeGroup(500, {0, 1})}, false);
  // Every truncation and a wrong magic give a result, never a group.
  for (size_t cut : {size_t(2), size_t(5), size_t(12), bytes.size() / 2, bytes.size() - 1}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    ASSERT_TRUE(writeWholeFile(dir.file("velk.fzg"), part));
    VehicleLibrary fresh(dir.dir());
    EXPECT_EQ(fresh.loadVehicle(500 << 4), 1) << cut;
    EXPECT_NE(fresh.lastError(), 0);
  }
  // Changing byte 1 breaks the magic, which gives code 8.
  bytes[1] = 0x00;
  ASSERT_TRUE(writeWholeFile(dir.file("velk.fzg"), bytes));
  VehicleLibrary fresh(dir.dir());
  EXPECT_EQ(fresh.loadVehicle(500 << 4), 1);
  EXPECT_EQ(fresh.lastError(), 8);
}

TEST_F(LibraryTest, AddOnFilesHoldTenGroupsAndTheirTexts) {
  std::vector<VehicleGroup> groups;
  for (int g = 0; g < 3; ++g) {
    auto grp = makeGroup(0, {0, 1});
    // Each group's text block is its name followed by five texts per variant: 1 + 2 * 5 = 11
    // strings.
    grp.block = {u"Group " + std::u16string(1, char16_t('A' + g))};
    for (int v = 0; v < 2; ++v)
      for (int t = 0; t < 5; ++t) grp.block.push_back(u"text" + std::u16string(1, char16_t('0' + v * 5 + t)));
    groups.push_back(grp);
  }
  ASSERT_TRUE(writeWholeFile(dir.file("extra.fzg"), writeVehicleFile(groups, true)));
  // The list position gives the file number, so the third entry is add-on file 3.
  lib.setAddOnFiles({"", "", dir.file("extra.fzg")});
  uint32_t n = addOnVehicleNumber(3, 2, 1);
  ASSERT_EQ(lib.loadVehicle(n & ~0xFu), 0);
  std::array<std::u16string, 5> texts;
  test::MapTexts lang;
  // Variant 1 uses the second five texts, so they run from text5 to text9.
  ASSERT_EQ(lib.vehicleTexts(n, lang, texts), 0);
  EXPECT_EQ(texts[0], u"text5");
  EXPECT_EQ(texts[4], u"text9");
  EXPECT_EQ(lib.nextVehicleGroup(0, 3), addOnVehicleNumber(3, 0, 0));
  EXPECT_EQ(lib.nextVehicleGroup(addOnVehicleNumber(3, 0, 0), 3), addOnVehicleNumber(3, 1, 0));
  // The walk through file 3 goes from 0 to group 0, then group 1, and ends with 0 after group 2.
  EXPECT_EQ(lib.nextVehicleGroup(addOnVehicleNumber(3, 2, 0), 3), 0u);

  // A text block one string short fails with 24.
  groups[0].block.pop_back();
  // One string short, the text block no longer fits two variants; the load returns 2 with code 24.
  ASSERT_TRUE(writeWholeFile(dir.file("short.fzg"), writeVehicleFile(groups, true)));
  lib.setAddOnFiles({dir.file("short.fzg")});
  EXPECT_EQ(lib.loadVehicle(addOnVehicleNumber(1, 0, 0)), 2);
  EXPECT_EQ(lib.lastError(), 24);
  // An add-on number whose file is not in the list is missing.
  EXPECT_EQ(lib.loadVehicle(addOnVehicleNumber(7, 0, 0)), 2);
}

TEST_F(LibraryTest, GenericVehiclesNeedNoLibrary) {
  test::MapTexts texts{{5581, u"Generic"}};
  // For a generic vehicle the low bits give the length, here 48; the flags 4096 and text 5581 come
  // without any file.
  uint32_t generic = kVehGeneric | 48;
  EXPECT_EQ(lib.vehicleLength(generic), 48);
  EXPECT_EQ(lib.vehicleFlags(generic), 4096);
  std::array<std::u16string, 5> out;
  EXPECT_EQ(lib.vehicleTexts(generic, texts, out), 0);
  EXPECT_EQ(out[0], u"Generic");
  // A main number that is not loaded gives 1 from vehicleTexts.
  EXPECT_EQ(lib.vehicleTexts(12345 << 4, texts, out), 1);
}

TEST_F(LibraryTest, MissingVehicleWarningNamesGroupAndCodeAndCanBeSwitchedOff) {
  writeMain({makeGroup(100, {0})});
  HeadlessPlatform platform;
  // The dialog line is built from texts 5504 and 5501, the group number and the load code; 5 is
  // the not-in-file code.
  test::MapTexts texts{{5504, u"Group"}, {5501, u"Code"}};
  Messages messages(platform, texts);
  lib.attachUi(platform, messages, texts);
  std::u16string shownLine;
  // The scripted answer reads control 103 and then presses button 120.
  platform.script().answerDialog([&](DialogControls& c) { shownLine = c.text(103); },
                                 {DialogAction{DialogAction::Kind::Press, 120, u"", 0}});
  EXPECT_EQ(lib.loadVehicle(777 << 4), 1);
  EXPECT_EQ(shownLine, u"Group = 777, Code = 5");
  ASSERT_NE(platform.script().findMessage(624), nullptr);
  // Button 120 switched the warnings off.
  EXPECT_FALSE(lib.warningsOn());
  size_t shown = platform.script().shown.size();
  EXPECT_EQ(lib.loadVehicle(778 << 4), 1);
  // With warnings switched off, a second missing group shows nothing new.
  EXPECT_EQ(platform.script().shown.size(), shown);
}

TEST_F(LibraryTest, LayoutVehicleCheckReportsMissingVehicles) {
  writeMain({makeGroup(100, {0, 1})});
  // Warnings are off, so missing vehicles open no dialog during the checks.
  lib.setWarningsOn(false);
  FzgSection s;
  s.vehicles = {(100 << 4) | 1, kVehGeneric | 40};
  // Every vehicle here is present or generic: the check gives 0 and leaves s.vehicles empty.
  EXPECT_EQ(checkLayoutVehicles(lib, s, 0x3855), 0);
  EXPECT_TRUE(s.vehicles.empty());
  s.vehicles = {(100 << 4) | 1, 555 << 4, addOnVehicleNumber(2, 0, 0)};
  // A missing main vehicle gives 1, while a list whose only missing vehicle is an add-on gives 2.
  EXPECT_EQ(checkLayoutVehicles(lib, s, 0x3855), 1);
  s.vehicles = {addOnVehicleNumber(2, 0, 0)};
  EXPECT_EQ(checkLayoutVehicles(lib, s, 0x3855), 2);
  s.vehicles = {555 << 4};
  EXPECT_EQ(checkLayoutVehicles(lib, s, 0x3820), 0) << "old layouts are converted by the train section";
  clearVehicles(lib, s);
  // clearVehicles unloads every group the checks loaded.
  EXPECT_EQ(lib.groupCount(), 0u);
}

TEST_F(LibraryTest, StartupNeedsTheNineVehicles) {
  std::vector<VehicleGroup> groups;
  // The startup numbers are shifted down by 4 to get the group of each.
  for (uint32_t n : kStartupVehicles) groups.push_back(makeGroup(n >> 4, {0}));
  std::sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.number < b.number; });
  writeMain(groups);
  EXPECT_EQ(lib.loadStartupVehicles(), 0);
  groups.pop_back();
  writeMain(groups);
  VehicleLibrary fresh(dir.dir());
  fresh.setWarningsOn(false);
  // Dropping the last group makes the startup load fail with 4.
  EXPECT_EQ(fresh.loadStartupVehicles(), 4);
}

}  // namespace
}  // namespace velk
