// The hot-key manager and editor, driven as a user would.
#include "program/commands/hotkey_manager.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "program/commands/menu_model.h"
#include "test_texts.h"

namespace velk {
namespace {

// Fixture that starts from the default key table, with texts holding only the ids these tests
// read: key-name parts, one command caption and two manager-line names. Each change reported
// through ctx's last member increments changes, so tests can count accepted edits.
struct HotKeys : ::testing::Test {
  HotKeys() { keys.resetToDefaults(nullptr); }
  test::MapTexts texts{{1002, u"&Open..."},
                       {8401, u"F%u"},
                       {8406, u"Ctrl"},
                       {17340, u"Open a layout"},
                       {17340 + 53, u"Block prefix"},
                       {18048, u"This key is already assigned to"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  HotKeyTable keys;
  int changes = 0;
  HotKeyManagerContext ctx{messages.dialogs(), messages, keys, {}, [this] { ++changes; }};
  // The entry of a key in the editor's list.
  static int entryOf(uint16_t key) {
    const auto& list = hotKeyEditorKeys();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].key == key) return static_cast<int>(i);
    return -1;
  }
};

// 104 entries: entry 0 means no key, letters start at 1, digits at 27 and virtual keys at 37 with
// F1.
TEST_F(HotKeys, EditorListHoldsTheKeysInTheirOrder) {
  const auto& list = hotKeyEditorKeys();
  ASSERT_EQ(list.size(), 104u);
  EXPECT_FALSE(list[0].assigned());
  EXPECT_EQ(list[1], (HotKey{0, u'A'}));  // letters as characters
  EXPECT_EQ(list[27], (HotKey{0, u'0'}));
  EXPECT_EQ(list[37], (HotKey{kHotVirtual, 0x70}));  // F1
  EXPECT_EQ(list[103], (HotKey{kHotVirtual, 0xDF}));
}

TEST_F(HotKeys, AKeyHeldByAnotherCommandIsRefusedNamingItsLine) {
  // Ctrl+K for "open" (slot 0): the block prefix (list line 71) has it.
  platform.script().answerDialog({DialogAction::check(kCtlHotKeyShift + 1),
                                  DialogAction::select(kCtlHotKeyList, entryOf(u'K')), DialogAction::press(1),
                                  DialogAction::press(2)});
  platform.script().answerBox(kBoxOk);
  EXPECT_FALSE(runHotKeyEditor(ctx, 0));
  const ShownItem* m = platform.script().findMessage(370);
  ASSERT_NE(m, nullptr) << platform.script().describe();
  EXPECT_NE(u8(m->text).find(" 71: Block prefix"), std::string::npos) << u8(m->text);
  // The refused key is not stored, slot 0 keeps its default F3, and no change is reported.
  EXPECT_EQ(keys.key(0), (HotKey{kHotVirtual, 0x72}));  // still F3
  EXPECT_EQ(changes, 0);
}

TEST_F(HotKeys, NoneRemovesTheKeyAndTheMenuCaptionLosesIt) {
  EXPECT_EQ(u8(menuCaption(texts, keys, 257, 1002)), "&Open...\tF3");
  // Entry 0 of the list clears the key; the caption then drops the tab and key part, and the
  // manager line shows "---".
  platform.script().answerDialog({DialogAction::select(kCtlHotKeyList, 0), DialogAction::press(1)});
  EXPECT_TRUE(runHotKeyEditor(ctx, 0));
  EXPECT_FALSE(keys.key(0).assigned());
  EXPECT_EQ(u8(menuCaption(texts, keys, 257, 1002)), "&Open...");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(u8(hotKeyManagerLine(2, keys, texts)), "  2: Open a layout\t---");
}

TEST_F(HotKeys, ManagerOpensTheEditorForTheSelectedLineAndShowsTheNewKey) {
  // Line 2 is slot 0 ("open"): change its key to Ctrl+F1.
  platform.script().answerDialog(
      {DialogAction::select(kCtlHotKeyList, 1), DialogAction::press(kCtlHotKeyChange), DialogAction::press(1)});
  platform.script().answerDialog({DialogAction::check(kCtlHotKeyShift + 1),
                                  DialogAction::select(kCtlHotKeyList, entryOf(0x70)), DialogAction::press(1)});
  runHotKeyManager(ctx);
  EXPECT_EQ(keys.key(0), (HotKey{kHotCtrl | kHotVirtual, 0x70}));
  // The reverse lookup finds command 257, the command that slot 0 and menuCaption use.
  EXPECT_EQ(keys.lookup(kHotCtrl | kHotVirtual, 0x70), 257);
  EXPECT_EQ(u8(hotKeyManagerLine(2, keys, texts)), "  2: Open a layout\tCtrl+F1");
}

}  // namespace
}  // namespace velk
