// The toggle commands of the status window turn their switch over and back,
// and report the state the buttons show.
#include "program/commands/display_toggles.h"

#include <gtest/gtest.h>

#include "base/utf.h"

namespace velk {
namespace {

TEST(DisplayToggles, EachTurnsItsSwitchOverAndBack) {
  struct Case {
    int command;
    const char* key;  // option written, "" when not a raw option
    const char* off;  // its value after the first toggle from the default
  } cases[] = {
      {540, "Lwx", "N"},   {541, "Txte", "N"},       {549, "H", "000000000"}, {538, "H", "K0000000X"},
      {551, "Log_P", "0"}, {552, "Schotter", "0"},   {553, "FwH2O", "0"},     {554, "FwBus", "0"},
      {555, "Rangp", "N"}, {556, "KrawallOpt", "0"},
  };
  for (const Case& c : cases) {
    Options o;
    const std::u16string before = o.raw(c.key);
    const bool state = *displayToggleState(c.command, o, nullptr);
    ASSERT_TRUE(applyDisplayToggle(c.command, o, nullptr)) << c.command;
    EXPECT_EQ(u8(o.raw(c.key)), c.off) << c.command;
    EXPECT_EQ(*displayToggleState(c.command, o, nullptr), !state) << c.command;
    ASSERT_TRUE(applyDisplayToggle(c.command, o, nullptr));
    EXPECT_EQ(o.raw(c.key), before) << c.command;
  }
}

TEST(DisplayToggles, AnimationsInfoMarksAndLayoutFlags) {
  Options o;
  ASSERT_TRUE(o.anyAnimation());
  applyDisplayToggle(534, o, nullptr);
  EXPECT_EQ(u8(o.animation), "rpfus");  // all off
  applyDisplayToggle(534, o, nullptr);
  EXPECT_EQ(u8(o.animation), "RPFUS");  // all on
  o.animation = u"rPfus";
  applyDisplayToggle(534, o, nullptr);
  EXPECT_EQ(u8(o.animation), "rpfus");  // one on counts as on

  applyDisplayToggle(550, o, nullptr);
  EXPECT_FALSE(o.infoMarks);

  GeneralSettings g;
  g.flags = kFlagDayNight;
  EXPECT_FALSE(applyDisplayToggle(548, o, nullptr));  // no layout: nothing to turn
  EXPECT_TRUE(applyDisplayToggle(548, o, &g));
  EXPECT_EQ(g.flags, unsigned(kFlagDayNight | kFlagBackground));
  EXPECT_TRUE(*displayToggleState(548, o, &g));
  EXPECT_FALSE(isDisplayToggle(539));  // the selection belongs to the views
}

TEST(DisplayToggles, TrainLabelsCycleAndBits) {
  Options o;
  std::vector<unsigned> seen;
  for (int i = 0; i < 9; ++i) {
    seen.push_back(trainLabelBits(o));
    applyDisplayToggle(544, o, nullptr);
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 2, 3, 0x20, 0x21, 0x22, 0x23, 0}));
  applyDisplayToggle(547, o, nullptr);
  EXPECT_EQ(trainLabelBits(o), 0x21u);
  EXPECT_EQ(u8(o.raw("ZugTxte")), "21");
  EXPECT_TRUE(*displayToggleState(547, o, nullptr));
  EXPECT_FALSE(*displayToggleState(546, o, nullptr));
}

}  // namespace
}  // namespace velk
