/*
 * Draws the fixed-size status window and turns its input into program commands. A static table
 * gives each field number a rectangle and a click command. paintEvent draws labels and clock
 * values into those rectangles. A left click maps the point to a field and runs that field's
 * command. The context menu is built from the main menu model, filtered by what the program
 * handles, and keys are mapped through the hot-key table. Clicks and menu items go through
 * command(), which refuses them while a modal dialog is open and repaints after running.
 */
#include "app/platform/qt/qt_status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <functional>

#include "app/platform/qt/qt_menu_help.h"
#include "app/platform/qt/qt_keys.h"
#include "app/platform/qt/qt_text.h"
#include "app/commands/menu_model.h"
#include "base/format.h"
#include "app/startup/program.h"

namespace velk {

namespace {

// One table row: a field number, its rectangle in window pixels, and the command a click runs.
struct Field {
  int number, x, y, w, h, command;
};
// The fields this window draws, with their click commands.
constexpr Field kFields[] = {
    {22, 0, 8, 56, 16, 312},   {23, 56, 8, 112, 16, 582}, {24, 0, 24, 96, 16, 385}, {25, 0, 40, 168, 16, 386},
    {26, 0, 56, 56, 16, 384},  {27, 64, 56, 112, 16, 387}, {41, 112, 24, 48, 16, 340},
};

// Colours are stored as 0xRRGGBB in the low 24 bits, so 0x00FF8000 gives red 255, green 128, blue
// 0; n must lie inside the colour table.
QColor colour(const Program& p, int n) {
  const uint32_t c = p.options.colours[static_cast<size_t>(n)];
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

}  // namespace

QtStatusWindow::QtStatusWindow(Program& program) : program_(program) {
  setObjectName("status");
  setFixedSize(800, 80);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFocusPolicy(Qt::StrongFocus);
  // A monospace font keeps the padded, fixed-length time strings in steady columns; the TypeWriter
  // hint lets Qt pick another monospace font if this one is absent.
  QFont f("DejaVu Sans Mono");
  f.setPixelSize(11);
  f.setStyleHint(QFont::TypeWriter);
  setFont(f);
}

// All three lookups scan kFields linearly and take the first match. Point (60, 10) falls in field
// 23, whose rectangle covers x 56–167 and y 8–23.
QRect QtStatusWindow::fieldRect(int field) {
  for (const Field& f : kFields)
    if (f.number == field) return QRect(f.x, f.y, f.w, f.h);
  return {};
}

int QtStatusWindow::fieldAt(const QPoint& p) {
  for (const Field& f : kFields)
    if (QRect(f.x, f.y, f.w, f.h).contains(p)) return f.number;
  return -1;
}

int QtStatusWindow::fieldCommand(int field) {
  for (const Field& f : kFields)
    if (f.number == field) return f.command;
  return 0;
}

void QtStatusWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Program& g = program_;
  const TextSource& t = g.texts;
  p.fillRect(rect(), colour(g, 32));
  const QColor labelColour = colour(g, 33);
  // Labels are inset 2 px from the left edge; values are inset 2 px from the right and
  // right-aligned unless told otherwise.
  auto label = [&](int field, int text) {
    p.setPen(labelColour);
    p.drawText(fieldRect(field).adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qs(t.text(text)));
  };
  auto value = [&](int field, const std::u16string& s, Qt::Alignment align = Qt::AlignRight) {
    p.setPen(labelColour);
    p.drawText(fieldRect(field).adjusted(0, 0, -2, 0), align | Qt::AlignVCenter, qs(s));
  };
  label(22, 5100);
  label(24, 5101);
  label(25, 5103);
  label(26, 5104);
  const Clock& c = g.clock;
  value(24, format(u"%2d", c.speed()));
  // The day name is the text at day_of_week above a base text number. A separator of 0 falls back
  // to ':'.
  std::u16string time = t.text(17020 + c.day_of_week) + u" ";
  const char16_t sep = g.timeText.separator ? g.timeText.separator : u':';
  // Both forms are 8 characters, so the field keeps its width. Below speed 15 it shows seconds, as
  // " 9:05:07". From 15 up the seconds become three spaces, as " 9:05   ".
  time += c.speed() < 15 ? format(u"%2d%c%02d%c%02d", int(c.hours), sep, int(c.minutes), sep, int(c.seconds))
                         : format(u"%2d%c%02d   ", int(c.hours), sep, int(c.minutes));
  value(25, time);
  value(27, c.alarmDisplay(t), Qt::AlignLeft);
  value(41, format(u"%02i%s", g.options.frameRate, t.text(1500)));
}

void QtStatusWindow::command(int id) {
  // While any modal dialog is open, clicks and menu commands are refused with a beep. Otherwise
  // the window repaints after the command, since the shown speed, time or alarm may have changed.
  if (QApplication::activeModalWidget()) {
    QApplication::beep();
    return;
  }
  program_.command(id);
  update();
}

void QtStatusWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int field = fieldAt(e->position().toPoint());
  // A point outside every field gives -1, whose command is 0, so nothing runs.
  if (const int cmd = fieldCommand(field)) command(cmd);
}

void QtStatusWindow::contextMenuEvent(QContextMenuEvent* e) {
  if (QApplication::activeModalWidget()) return;
  // The main menu, with the commands the program offers so far.
  QMenu menu(this);
  // Recursively adds only the entries the program handles and returns whether anything was added.
  // A separator is only noted, and only after a visible item; it is drawn before the next visible
  // item. This drops leading, trailing and doubled separators. A submenu that ends up empty is
  // deleted and skipped.
  std::function<bool(QMenu&, const std::vector<MenuEntry>&)> fill = [&](QMenu& m, const std::vector<MenuEntry>& entries) {
    bool any = false;
    bool pendingSeparator = false;
    for (const MenuEntry& entry : entries) {
      if (entry.separator) {
        pendingSeparator = any;
        continue;
      }
      if (!entry.children.empty()) {
        auto* sub = new QMenu(qs(program_.texts.text(entry.caption)), &m);
        if (!fill(*sub, entry.children)) {
          delete sub;
          continue;
        }
        if (pendingSeparator) m.addSeparator();
        m.addMenu(sub);
      } else {
        if (!program_.handles(entry.command)) continue;
        // The alternative caption is used only when the entry has one and the program reports the
        // second caption state for that command.
        const int text = entry.altCaption && program_.secondCaptionState(entry.command) ? entry.altCaption : entry.caption;
        if (pendingSeparator) m.addSeparator();
        const int id = entry.command;
        m.addAction(qs(menuCaption(program_.texts, program_.options.hotKeys, id, text)), [this, id] { command(id); });
      }
      pendingSeparator = false;
      any = true;
    }
    return any;
  };
  for (const MenuPopup& popup : mainMenu()) {
    auto* sub = new QMenu(qs(program_.texts.text(popup.caption)), &menu);
    bool any = fill(*sub, popup.entries);
    // The first popup also lists the recent files, after a separator when it already has entries.
    // Empty slots are skipped but keep their index, so slot i always runs kRecentFirst + i.
    if (popup.caption == mainMenu().front().caption) {
      const std::vector<std::u16string> recent = program_.recentFiles();
      bool separated = false;
      for (size_t i = 0; i < recent.size(); ++i) {
        if (recent[i].empty()) continue;
        if (!separated && any) sub->addSeparator();
        separated = any = true;
        const int id = kRecentFirst + static_cast<int>(i);
        sub->addAction(qs(recentFileCaption(static_cast<int>(i), recent[i])), [this, id] { command(id); });
      }
    }
    // A popup with nothing in it is left out of the menu.
    if (any) menu.addMenu(sub);
    else delete sub;
  }
  // Set up before exec, which blocks until the menu closes; it calls program_.showMenuHelp with
  // the flag it is given.
  MenuHelpKeys helpKeys([this](bool index) { program_.showMenuHelp(index, 0); }, &menu);
  helpKeys.watch(&menu);
  menu.exec(e->globalPos());
}

void QtStatusWindow::keyPressEvent(QKeyEvent* e) {
  // Hot keys: letters and digits as characters (with Ctrl or Alt, or as
  // typed), every other key as its key number with the mark 128.
  const Qt::KeyboardModifiers m = e->modifiers();
  // Qt's codes for A–Z and 0–9 equal their ASCII characters, so letters and digits are looked up
  // with the bare code plus modifier bits. Other keys use their virtual number with kHotVirtual,
  // and a key without one is not looked up.
  uint8_t mods = 0;
  if (m & Qt::ControlModifier) mods |= kHotCtrl;
  if (m & Qt::ShiftModifier) mods |= kHotShift;
  if (m & Qt::AltModifier) mods |= kHotAlt;
  const int k = e->key();
  uint16_t cmd = 0;
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) {
    cmd = program_.options.hotKeys.lookup(mods, static_cast<uint16_t>(k));
  } else if (const int vk = virtualKeyOf(e)) {
    cmd = program_.options.hotKeys.lookup(mods | kHotVirtual, static_cast<uint16_t>(vk));
  }
  // A hot key is used up only if the program accepts its command. Otherwise F1 opens the help
  // index when help exists, and any other key goes on to QWidget.
  if (cmd && program_.command(cmd)) {
    update();
    return;
  }
  if (k == Qt::Key_F1 && program_.help) {
    program_.help->showIndex();
    return;
  }
  QWidget::keyPressEvent(e);
}

void QtStatusWindow::closeEvent(QCloseEvent* e) {
  // onClose can veto the close; without a callback the window always closes.
  if (onClose && !onClose()) e->ignore();
  else e->accept();
}

}  // namespace velk
