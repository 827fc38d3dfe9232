/*
 * Checks the menu model's text functions and the shipped main menu. keyName builds a key's name
 * from modifier bits and a key code, using texts looked up in a map; menuCaption appends the
 * assigned hot key after a tab; recentFileCaption numbers recent files. The last two tests load
 * the language files from the source tree's data directory. One checks that every caption id
 * resolves and that no command appears twice in the whole menu. The other walks the menu tree in
 * each language and requires distinct mnemonics within each menu level, using mnemonicOf to pick
 * the letter.
 */
#include "program/commands/menu_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/utf.h"
#include "frame/texts/texts.h"
#include "test_texts.h"

namespace velk {
namespace {

// Key-name parts that keyName combines; the tests use only the ids listed here.
test::MapTexts keyTexts() {
  return {{8380, u"Num "}, {8381, u""},      {8401, u"F%u"},  {8404, u"Enter"}, {8405, u"Shift"}, {8406, u"Ctrl"},
          {8407, u"Alt"},  {8409, u"Space"}, {8410, u"PgUp"}, {8419, u"Del"},   {8421, u"LWin"}};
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
  // An empty HotKey clears slot 1, so the caption loses its tab.
  keys.set(1, HotKey{});
  EXPECT_EQ(u8(menuCaption(t, keys, 258, 1003)), "&Save");
}

TEST(RecentFiles, MnemonicForTheFirstTenAndAmpersandsDoubled) {
  // Only indices below 10 get an "&" mnemonic, and '&' in a path is doubled so that it is not
  // taken as one.
  EXPECT_EQ(u8(recentFileCaption(0, u"/home/a&b.nt3")), "&0 /home/a&&b.nt3");
  EXPECT_EQ(u8(recentFileCaption(10, u"/x.nt3")), "10 /x.nt3");
}

TEST(MainMenu, EveryCaptionHasAShippedTextAndNoCommandTwice) {
  Texts texts;
  ASSERT_EQ(texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(VELK_SOURCE_DIR "/data")), 0);
  std::set<int> seen;
  // A std::function lets the lambda call itself for sub-menus. Separators and the language list
  // have no caption id and are skipped, and seen catches a command repeated anywhere in the menu.
  std::function<void(const MenuEntry&)> check = [&](const MenuEntry& e) {
    if (e.separator || e.languageList) return;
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

// The letter after a single "&" in a caption, folded to lower case; 0 when
// the caption has none.
char16_t mnemonicOf(const std::u16string& caption) {
  // Stops one short of the end because a final '&' has no letter after it; "&&" is an escaped
  // ampersand and both characters are skipped.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = caption[i + 1];
    // Only A to Z and Latin-1 capitals from U+00C0 to U+00DE, excluding U+00D7, are folded by
    // adding 32; for example Ö (U+00D6) becomes ö (U+00F6).
    if ((c >= u'A' && c <= u'Z') || (c >= u'\u00C0' && c <= u'\u00DE' && c != u'\u00D7')) c += 32;
    return c;
  }
  return 0;
}

// Alt and a letter opens the menu item with that mnemonic only when no
// other item of the same menu shares it: in every shipped language, the
// menu bar and each popup and sub-popup give each letter to one item (an
// item with two captions, such as run and stop, may use one letter for
// both).
TEST(MainMenu, MnemonicsAreUniqueWithinEachMenuInEveryLanguage) {
  namespace fs = std::filesystem;
  // Every .lng file in the data directory is loaded, at least two are required, and text 799 of
  // each supplies the names shown in the language list.
  std::vector<std::u16string> files;
  for (const auto& e : fs::directory_iterator(fs::path(VELK_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".lng") files.push_back(u16(e.path().filename().string()));
  ASSERT_GE(files.size(), 2u);
  std::vector<std::u16string> languageNames;
  std::vector<Texts> all(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_EQ(all[i].loadLanguageFile(files[i], LanguageKind::Primary, u16(VELK_SOURCE_DIR "/data")), 0);
    if (const char16_t* name = all[i].find(799)) languageNames.push_back(name);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const Texts& texts = all[i];
    SCOPED_TRACE(u8(files[i]));
    // Each item contributes the letters of its captions.
    auto check = [&](const std::vector<std::vector<std::u16string>>& items, const std::string& menu) {
      std::map<char16_t, std::u16string> owner;
      for (const std::vector<std::u16string>& captions : items) {
        std::set<char16_t> letters;
        for (const std::u16string& c : captions) {
          const char16_t m = mnemonicOf(c);
          if (m) letters.insert(m);
        }
        for (char16_t m : letters) {
          auto [it, fresh] = owner.emplace(m, captions.front());
          EXPECT_TRUE(fresh) << menu << ": \"" << u8(captions.front()) << "\" and \"" << u8(it->second)
                             << "\" share the mnemonic " << u8(std::u16string(1, m));
        }
      }
    };
    // Gathers one menu level (language-list names as "&" plus the name), recurses into sub-popups
    // with a path for messages, and then checks that level on its own.
    std::function<void(const std::vector<MenuEntry>&, const std::string&)> checkPopup =
        [&](const std::vector<MenuEntry>& entries, const std::string& menu) {
          std::vector<std::vector<std::u16string>> items;
          for (const MenuEntry& e : entries) {
            if (e.separator) continue;
            if (e.languageList) {
              for (const std::u16string& name : languageNames) items.push_back({u"&" + name});
              continue;
            }
            std::vector<std::u16string> captions{texts.text(static_cast<uint32_t>(e.caption))};
            if (e.altCaption) captions.push_back(texts.text(static_cast<uint32_t>(e.altCaption)));
            items.push_back(captions);
            if (!e.children.empty()) checkPopup(e.children, menu + " > " + u8(captions.front()));
          }
          check(items, menu);
        };
    std::vector<std::vector<std::u16string>> bar;
    for (const MenuPopup& p : mainMenu()) {
      bar.push_back({texts.text(static_cast<uint32_t>(p.caption))});
      checkPopup(p.entries, u8(bar.back().front()));
    }
    // The popup captions form a level of their own, checked after all the popups.
    check(bar, "menu bar");
  }
}

}  // namespace
}  // namespace velk
