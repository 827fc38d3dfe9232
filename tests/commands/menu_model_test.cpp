#include "app/commands/menu_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/texts/texts.h"
#include "base/utf.h"
#include "test_texts.h"

namespace velk {
namespace {

test::MapTexts keyTexts() {
  return {{8380, u"Num "}, {8381, u""}, {8401, u"F%u"}, {8404, u"Enter"}, {8405, u"Shift"}, {8406, u"Ctrl"},
          {8407, u"Alt"}, {8409, u"Space"}, {8410, u"PgUp"}, {8419, u"Del"}, {8421, u"LWin"}};
}

TEST(KeyName, ModifiersInFixedOrderThenKey) {
  test::MapTexts t = keyTexts();
  struct Case {
    uint8_t mods;
    uint16_t key;
    const char* want;
  } cases[] = {
      {kHotVirtual, 0x72, "F3"},
      {kHotVirtual | kHotCtrl, 0x74, "Ctrl+F5"},
      {kHotVirtual | kHotShift | kHotCtrl | kHotAlt | kHotLeftWin, 0x2E, "LWin+Shift+Ctrl+Alt+Del"},
      {kHotAlt, u'X', "Alt+X"},  // letters are stored as characters
      {kHotVirtual | kHotShift, 0x6B, "Shift+Num +"},
      {kHotVirtual, 0x0D, "Enter"},
      {kHotVirtual, 0xBB, "="},
      {kHotVirtual, 0x92, "0092h"},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(keyName(c.mods, c.key, t)), c.want) << c.want;
}

TEST(MenuCaption, HotKeyFollowsAfterTabOnlyWhenAssigned) {
  test::MapTexts t = keyTexts();
  t.texts[1003] = u"&Save";
  HotKeyTable keys;
  keys.set(1, HotKey{kHotVirtual, 0x71});  // slot 1 is command 258
  EXPECT_EQ(u8(menuCaption(t, keys, 258, 1003)), "&Save\tF2");
  keys.set(1, HotKey{});
  EXPECT_EQ(u8(menuCaption(t, keys, 258, 1003)), "&Save");
}

TEST(RecentFiles, MnemonicForTheFirstTenAndAmpersandsDoubled) {
  EXPECT_EQ(u8(recentFileCaption(0, u"/home/a&b.nt3")), "&0 /home/a&&b.nt3");
  EXPECT_EQ(u8(recentFileCaption(10, u"/x.nt3")), "10 /x.nt3");
}

TEST(MainMenu, EveryCaptionHasAShippedTextAndNoCommandTwice) {
  Texts texts;
  ASSERT_EQ(texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(VELK_SOURCE_DIR "/data")), 0);
  std::set<int> seen;
  std::function<void(const MenuEntry&)> check = [&](const MenuEntry& e) {
    if (e.separator) return;
    EXPECT_NE(texts.find(e.caption), nullptr) << "caption " << e.caption;
    if (e.altCaption) {
      EXPECT_NE(texts.find(e.altCaption), nullptr) << "caption " << e.altCaption;
    }
    if (e.command) {
      EXPECT_TRUE(seen.insert(e.command).second) << "command " << e.command;
    }
    for (const MenuEntry& c : e.children) check(c);
  };
  ASSERT_EQ(mainMenu().size(), 7u);
  for (const MenuPopup& p : mainMenu()) {
    EXPECT_NE(texts.find(p.caption), nullptr) << "popup " << p.caption;
    for (const MenuEntry& e : p.entries) check(e);
  }
}

}  // namespace
}  // namespace velk
