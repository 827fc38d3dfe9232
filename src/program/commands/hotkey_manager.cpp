/*
 * Lets the user view and reassign the program's hot keys. The manager dialog shows one line per
 * slot, built by hotKeyManagerLine in list order. Change or a double click maps the selected line
 * to its slot and opens the editor, then rebuilds the list so the new key shows. The editor
 * preselects the slot's current key among hotKeyEditorKeys, sets modifier check boxes, and on OK
 * assigns through the HotKeyTable, staying open when the table refuses.
 */
#include "program/commands/hotkey_manager.h"

#include "base/format.h"
#include "base/strings.h"
#include "program/commands/menu_model.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextClose = 8105;
constexpr int kCaptionManager = 1313;                              // the menu item "Hot keys..."
constexpr int kTextChange = 18056;                                 // "Change..."
constexpr int kTextKey = 18057;                                    // "Key:"
constexpr int kTextSlotFirst = 17340;                              // description of slot s: 17340 + s
// The five check boxes, their texts in kModifierTexts and their bits in kModifierBits share one
// index, so these arrays must stay in the same order.
constexpr int kModifierTexts[5] = {8405, 8406, 8407, 8421, 8422};  // Shift, Ctrl, Alt, left, right Windows key
constexpr uint8_t kModifierBits[5] = {kHotShift, kHotCtrl, kHotAlt, kHotLeftWin, kHotRightWin};
constexpr int kTextAlreadyAssigned = 18048, kTextNotAssigned = 18047;

DialogTemplate makeManager() {
  DialogTemplate t{kHotKeyManagerDialog, 300, 232, u"", {}};
  t.controls = {
      {kCtlHotKeyList, ControlKind::ListBox, 8, 8, 284, 196, kStyleTabStops | kStyleFixedFont, u""},
      {kCtlHotKeyChange, ControlKind::Button, 8, 212, 70, 14, 0, u"Change"},
      {kCtlOk, ControlKind::DefaultButton, 170, 212, 60, 14, 0, u"Close"},
      {kCtlHelp, ControlKind::Button, 236, 212, 56, 14, 0, u"Help"},
  };
  return t;
}

DialogTemplate makeEditor() {
  DialogTemplate t{kHotKeyEditorDialog, 220, 112, u"", {}};
  t.controls.push_back({kCtlHotKeyLabel, ControlKind::Label, 8, 8, 204, 10, kStyleNoPrefix, u""});
  // Three boxes per row, 68 units apart: i % 3 picks the column and i / 3 the row, so box 4 sits
  // at x 76, y 38.
  for (int i = 0; i < 5; ++i)
    t.controls.push_back(
        {kCtlHotKeyShift + i, ControlKind::CheckBox, 8 + (i % 3) * 68, 24 + (i / 3) * 14, 66, 10, 0, u""});
  t.controls.push_back({kCtlHotKeyLabel + 1, ControlKind::Label, 8, 58, 40, 10, 0, u""});
  t.controls.push_back({kCtlHotKeyList, ControlKind::DropList, 52, 56, 160, 120, 0, u""});
  t.controls.push_back({kCtlOk, ControlKind::DefaultButton, 8, 90, 50, 14, 0, u"OK"});
  t.controls.push_back({kCtlCancel, ControlKind::Button, 64, 90, 50, 14, 0, u"Cancel"});
  t.controls.push_back({kCtlHelp, ControlKind::Button, 162, 90, 50, 14, 0, u"Help"});
  return t;
}

void addTemplates(DialogFramework& dialogs) {
  if (!dialogs.templates().find(kHotKeyManagerDialog)) dialogs.templates().add(makeManager());
  if (!dialogs.templates().find(kHotKeyEditorDialog)) dialogs.templates().add(makeEditor());
}

std::u16string slotText(const TextSource& texts, int slot) {
  return texts.text(static_cast<uint32_t>(kTextSlotFirst + slot));
}

class EditorDialog : public DialogProcedure {
 public:
  EditorDialog(HotKeyManagerContext& ctx, int slot) : ctx_(ctx), slot_(slot) {}
  bool changed = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionManager)));
    c.setText(kCtlHotKeyLabel, format(u"%3d: %s", HotKeyTable::listLineOfSlot(slot_), slotText(t, slot_)));
    c.setText(kCtlHotKeyLabel + 1, t.text(kTextKey));
    const HotKey current = ctx_.keys.key(slot_);
    for (int i = 0; i < 5; ++i) {
      c.setText(kCtlHotKeyShift + i, t.text(static_cast<uint32_t>(kModifierTexts[i])));
      c.setChecked(kCtlHotKeyShift + i, (current.modifiers & kModifierBits[i]) != 0);
    }
    const std::vector<HotKey>& list = hotKeyEditorKeys();
    int chosen = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      c.addEntry(kCtlHotKeyList, keyName(list[i].modifiers, list[i].key, t), static_cast<int64_t>(i));
      // An entry matches on key code and the virtual-key mark only, since list entries carry no
      // Shift, Ctrl or Alt bits; an unassigned slot leaves entry 0, "none", selected.
      if (current.assigned() && list[i].key == current.key &&
          (list[i].modifiers & kHotVirtual) == (current.modifiers & kHotVirtual))
        chosen = static_cast<int>(i);
    }
    c.select(kCtlHotKeyList, chosen);
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.focus(kCtlHotKeyList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      if (apply(c)) c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpHotKeyEditor);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpHotKeyEditor; }

 private:
  // False when the key was refused (the editor stays open).
  bool apply(DialogControls& c) {
    const std::vector<HotKey>& list = hotKeyEditorKeys();
    const int index = c.selection(kCtlHotKeyList);
    // Entry 0 and any selection outside the list mean removal; removing the key of an already
    // empty slot is not counted as a change.
    if (index <= 0 || index >= static_cast<int>(list.size())) {
      // "none" removes the key.
      if (ctx_.keys.key(slot_).assigned()) {
        ctx_.keys.assign(slot_, 0, 0);
        changed = true;
      }
      return true;
    }
    // Only the virtual-key mark comes from the list entry; the other bits come from the check
    // boxes, e.g. F1 with Ctrl checked gives kHotVirtual | kHotCtrl.
    uint8_t modifiers = list[static_cast<size_t>(index)].modifiers & kHotVirtual;
    for (int i = 0; i < 5; ++i)
      if (c.checked(kCtlHotKeyShift + i)) modifiers |= kModifierBits[i];
    const uint16_t key = list[static_cast<size_t>(index)].key;
    // An unchanged key returns true without calling assign, leaving changed false.
    if (ctx_.keys.key(slot_) == HotKey{modifiers, key}) return true;  // unchanged
    const int r = ctx_.keys.assign(slot_, modifiers, key);
    const TextSource& t = ctx_.dialogs.texts();
    // assign's result is read three ways: a non-negative value is the slot already holding the
    // key, shown by its list line and text; any other value but -1 is a refusal; -1 is success.
    // Both refusals return false, so the editor stays open.
    if (r >= 0) {
      ctx_.messages.error(
          370, format(u"%s %3d: %s", t.text(kTextAlreadyAssigned), HotKeyTable::listLineOfSlot(r), slotText(t, r)));
      return false;
    }
    if (r != -1) {
      ctx_.messages.error(369, kTextNotAssigned);
      return false;
    }
    changed = true;
    return true;
  }

  HotKeyManagerContext& ctx_;
  int slot_;
};

class ManagerDialog : public DialogProcedure {
 public:
  explicit ManagerDialog(HotKeyManagerContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionManager)));
    c.setText(kCtlHotKeyChange, t.text(kTextChange));
    c.setText(kCtlOk, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    fill(c, 0);
    c.focus(kCtlHotKeyList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // Notification code 2 from the list is treated as a double click and does the same as Change.
    const bool doubleClick = id == kCtlHotKeyList && code == 2;
    if (id == kCtlHotKeyChange || doubleClick) {
      const int index = c.selection(kCtlHotKeyList);
      if (index < 0) return;
      // List rows are 0-based while lines are numbered from 1, hence index + 1 before mapping to a
      // slot.
      runHotKeyEditor(ctx_, HotKeyTable::slotOfListLine(index + 1));
      fill(c, index);  // rebuilt, the selection kept
    } else if (id == kCtlOk || id == kCtlCancel) {
      // Close and Cancel both end the manager with 1; the editor has already assigned each change
      // itself, so there is nothing to undo here.
      c.end(1);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpHotKeyManager);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpHotKeyManager; }

 private:
  void fill(DialogControls& c, int selected) {
    c.clearEntries(kCtlHotKeyList);
    // Each row's data is its line number, 1 through kHotKeySlots.
    for (int line = 1; line <= kHotKeySlots; ++line)
      c.addEntry(kCtlHotKeyList, hotKeyManagerLine(line, ctx_.keys, ctx_.dialogs.texts()), line);
    c.select(kCtlHotKeyList, selected);
  }
  HotKeyManagerContext& ctx_;
};

}  // namespace

const std::vector<HotKey>& hotKeyEditorKeys() {
  // Built once on the first call and shared by every later call. Index 0 is the default HotKey,
  // which apply reads as "none"; the list holds 1 + 26 + 10 + 24 + 10 + 15 + 6 + 7 + 5 = 104
  // entries.
  static const std::vector<HotKey> keys = [] {
    std::vector<HotKey> k;
    k.push_back({});  // none
    // Letters and digits are stored as their characters with no modifiers; every later entry goes
    // through vk, which adds kHotVirtual.
    for (char16_t c = u'A'; c <= u'Z'; ++c) k.push_back({0, c});
    for (char16_t c = u'0'; c <= u'9'; ++c) k.push_back({0, c});
    auto vk = [&](uint16_t code) { k.push_back({kHotVirtual, code}); };
    for (uint16_t f = 0x70; f <= 0x87; ++f) vk(f);  // F1-F24
    for (uint16_t n = 0x60; n <= 0x69; ++n) vk(n);  // keypad 0-9
    for (uint16_t code : {0x20, 0x0D, 0x1B, 0x09, 0x2D, 0x2E, 0x21, 0x22, 0x24, 0x23, 0x13, 0x25, 0x27, 0x26, 0x28})
      vk(code);  // Space, Enter, Escape, Tab, Insert, Delete, Page Up, Page Down, Home, End, Pause, arrows
    for (uint16_t code : {0x6B, 0x6D, 0x6A, 0x6F, 0x6C, 0x6E}) vk(code);  // keypad + - * / separator decimal
    for (uint16_t p = 0xBA; p <= 0xC0; ++p) vk(p);
    for (uint16_t p = 0xDB; p <= 0xDF; ++p) vk(p);
    return k;
  }();
  return keys;
}

std::u16string hotKeyManagerLine(int line, const HotKeyTable& keys, const TextSource& texts) {
  const int slot = HotKeyTable::slotOfListLine(line);
  // A line that maps to no slot gives an empty string without reading the table.
  if (slot < 0) return {};
  const HotKey& k = keys.key(slot);
  return format(u"%3d: %s\t%s", line, slotText(texts, slot),
                k.assigned() ? keyName(k.modifiers, k.key, texts) : std::u16string(u"---"));
}

int runHotKeyManager(HotKeyManagerContext& ctx) {
  addTemplates(ctx.dialogs);
  ManagerDialog d(ctx);
  return ctx.dialogs.run(DialogOwner::Default, kHotKeyManagerDialog, &d);
}

bool runHotKeyEditor(HotKeyManagerContext& ctx, int slot) {
  if (slot < 0 || slot >= kHotKeySlots) return false;
  addTemplates(ctx.dialogs);
  // A refused key leaves the editor open after its message.
  EditorDialog d(ctx, slot);
  ctx.dialogs.run(DialogOwner::Default, kHotKeyEditorDialog, &d);
  // The changed callback runs at most once per editor session, after the dialog closes, and only
  // when apply recorded a change.
  if (d.changed && ctx.changed) ctx.changed();
  return d.changed;
}

}  // namespace velk
