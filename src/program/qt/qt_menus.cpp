/*
 * Fills a Qt menu from a MenuPopup description, taking captions, enabled and checked states from
 * the Program at fill time. Every action calls run with its command id. Two popups get extra items
 * at the end: the windows popup gets the status window and the open edit windows, and the first
 * main-menu popup gets the recent files.
 */
#include "program/qt/qt_menus.h"

#include "base/format.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk {

namespace {

constexpr int kWindowsMenuCaption = 903;
constexpr int kTextStatusWindowItem = 1090;  // "&0 Status window"

void fillEntries(QMenu& m, const std::vector<MenuEntry>& entries, const Program& p,
                 const std::function<void(int)>& run) {
  // A separator is only remembered after an item and drawn before the next one, so leading and
  // doubled separators vanish and a trailing one is dropped.
  bool pendingSeparator = false, any = false;
  for (const MenuEntry& entry : entries) {
    if (entry.separator) {
      pendingSeparator = any;
      continue;
    }
    if (entry.languageList) {
      // One item per installed language, named in its own language; the
      // one in use is checked.
      const std::vector<InstalledLanguage>& languages = p.installedLanguages();
      // Languages beyond the id range up to kLanguageLast get no item.
      for (size_t i = 0; i < languages.size() && kLanguageFirst + static_cast<int>(i) <= kLanguageLast; ++i) {
        if (pendingSeparator) m.addSeparator();
        pendingSeparator = false;
        any = true;
        const int id = kLanguageFirst + static_cast<int>(i);
        std::u16string caption = u"&";
        // Each '&' in the name is doubled so Qt shows it literally; the leading '&' makes the
        // first letter the mnemonic.
        for (char16_t c : languages[i].name) caption += c == u'&' ? std::u16string(u"&&") : std::u16string(1, c);
        QAction* a = m.addAction(qs(caption));
        a->setCheckable(true);
        a->setChecked(p.commandChecked(id));
        QObject::connect(a, &QAction::triggered, [run, id] { run(id); });
      }
      continue;
    }
    if (pendingSeparator) m.addSeparator();
    pendingSeparator = false;
    any = true;
    if (!entry.children.empty()) {
      // The submenu is a child of m and is deleted with it when the menu is cleared.
      auto* sub = new QMenu(qs(p.texts.text(static_cast<uint32_t>(entry.caption))), &m);
      fillEntries(*sub, entry.children, p, run);
      m.addMenu(sub);
      continue;
    }
    const int id = entry.command;
    // The alternative caption is used only when the entry has one and the program reports the
    // second state for this command.
    const int text = entry.altCaption && p.secondCaptionState(id) ? entry.altCaption : entry.caption;
    QAction* a = m.addAction(qs(menuCaption(p.texts, p.options.hotKeys, id, text)));
    a->setEnabled(p.commandEnabled(id));
    // Only checked commands are made checkable; the rest show no check box.
    if (p.commandChecked(id)) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    QObject::connect(a, &QAction::triggered, [run, id] { run(id); });
  }
}

}  // namespace

void fillPopup(QMenu& menu, const MenuPopup& popup, const Program& program, const std::function<void(int)>& run) {
  menu.clear();
  fillEntries(menu, popup.entries, program, run);
  if (popup.caption == kWindowsMenuCaption) {
    // The windows by name: the status window (Alt+0), then the open edit
    // windows (Alt+1..); the current one checked.
    menu.addSeparator();
    // -1 means no edit window is active, which checks the status window item.
    const int active = program.views ? program.views->active() : -1;
    auto add = [&](int id, const std::u16string& caption, bool current) {
      QAction* a = menu.addAction(qs(menuCaptionOf(program.texts, program.options.hotKeys, id, caption)));
      a->setCheckable(true);
      a->setChecked(current);
      QObject::connect(a, &QAction::triggered, [run, id] { run(id); });
    };
    add(512, program.texts.text(kTextStatusWindowItem), active < 0);
    for (int s = 0; s < kViewSlots; ++s) {
      if (!program.views || !program.views->isOpen(s)) continue;
      // Slot s gets command 513 + s and is numbered s + 1, so slot 0 reads "&1 <title> [1]".
      add(513 + s, format(u"&%d %s [%d]", s + 1, program.windowTitle(), s + 1), active == s);
    }
    return;
  }
  // Only the first popup of the main menu lists recent files.
  if (popup.caption != mainMenu().front().caption) return;
  // The recent files at the end of the file popup.
  const std::vector<std::u16string> recent = program.recentFiles();
  bool separated = false;
  for (size_t i = 0; i < recent.size(); ++i) {
    // Empty slots are skipped but keep their index, so command kRecentFirst + i always means entry
    // i.
    if (recent[i].empty()) continue;
    if (!separated) menu.addSeparator();
    separated = true;
    const int id = kRecentFirst + static_cast<int>(i);
    QAction* a = menu.addAction(qs(recentFileCaption(static_cast<int>(i), recent[i])));
    QObject::connect(a, &QAction::triggered, [run, id] { run(id); });
  }
}

}  // namespace velk
