// The status window's field table: rectangles in normal and wide mode, the
// field under a point, commands and tooltips.
#include "program/commands/status_fields.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "test_texts.h"

namespace velk {
namespace {

TEST(StatusFields, HitTestInNormalAndWideMode) {
  struct Case {
    int x, y;
    bool wide;
    int width;
    int field;
  } cases[] = {
      {200, 10, false, 800, 0},
      {300, 70, false, 800, 1},
      {555, 70, false, 800, 2},
      {560, 10, false, 800, 4},
      {560, 30, false, 800, 5},
      {575, 50, false, 800, 6},
      {690, 5, false, 800, 8},
      {785, 20, false, 800, 43},
      {10, 30, false, 800, 24},
      {60, 60, false, 800, -1},  // between the run field and the alarm
      {170, 6, false, 800, 39},
      {170, 20, false, 800, 40},
      {799, 79, false, 800, -1},
      {725, 60, false, 800, 28},
      // Wide mode with a 1600-pixel client area: field 28 starts at
      // (720 * 1600 - 16) / 800 + 8 = 1447.
      {1447, 60, true, 1600, 28},
      {1446, 60, true, 1600, -1},
      {725, 60, true, 810, 28},  // below 816 pixels wide mode changes nothing
  };
  for (const Case& c : cases) EXPECT_EQ(statusFieldAt(c.x, c.y, c.wide, c.width), c.field) << c.x << "," << c.y;
  EXPECT_EQ(statusFieldRect(28, true, 1600).x, 1447);
  EXPECT_EQ(statusFieldRect(28, true, 1600).width, 24);
  EXPECT_FALSE(statusFieldRect(44).valid());
  EXPECT_FALSE(statusFieldRect(-1).valid());
}

TEST(StatusFields, EveryFieldButTheEmptyOneHasACommand) {
  for (int f = 0; f < kStatusFields; ++f) EXPECT_EQ(statusFieldCommand(f) != 0, f != 3) << f;
  EXPECT_EQ(statusFieldCommand(26), 384);
  EXPECT_EQ(statusFieldCommand(28), 430);
  EXPECT_EQ(statusFieldCommand(44), 0);
}

TEST(StatusFields, TooltipsNameTheHotKey) {
  test::MapTexts texts{{1424, u"Next page"}, {1446, u"Run or stop"}, {1431, u"Log marks"}, {8401, u"F%u"}};
  HotKeyTable keys;
  keys.resetToDefaults(nullptr);
  EXPECT_EQ(u8(statusFieldTooltip(4, texts, keys)), "Next page [F7]");  // command 593, slot 80
  EXPECT_EQ(u8(statusFieldTooltip(11, texts, keys)), "Log marks");      // 551 has no key
  EXPECT_EQ(u8(statusFieldTooltip(3, texts, keys)), "?");
  keys.assign(80, 0, 0);  // the key removed: the tooltip loses its part
  EXPECT_EQ(u8(statusFieldTooltip(4, texts, keys)), "Next page");
}

}  // namespace
}  // namespace velk
