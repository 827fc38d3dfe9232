#include "program/qt/qt_status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <functional>

#include "base/format.h"
#include "program/commands/dispatcher_list.h"
#include "program/commands/font_dialog.h"
#include "program/commands/menu_model.h"
#include "program/commands/status_fields.h"
#include "program/qt/qt_edit_window.h"
#include "program/qt/qt_fonts.h"
#include "program/qt/qt_keys.h"
#include "program/qt/qt_menu_help.h"
#include "program/qt/qt_menus.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk {

namespace {

// The letters on the toggle buttons, by field.
QString toggleGlyph(int field) {
  switch (field) {
    case 8: return "A";        // animations
    case 9: return "K";        // contacts and object symbols
    case 10: return "I";       // info-point marks
    case 11: return "L";       // log-point marks
    case 12: return "Z";       // trains
    case 13: return "S";       // ballast
    case 14: return "W";       // water ways
    case 15: return "B";       // bus roads
    case 16: return "X";       // train changers
    case 17: return "N";       // day and night
    case 18: return "M";       // background picture mode
    case 19: return "R";       // the selection
    case 20: return "+";       // the extra display option
    case 21: return "\u266A";  // sounds
    case 35: return "T";       // texts
    case 36: return "1";       // train labels: line
    case 37: return "U";       // hidden reversing points
    case 38: return "P";       // background picture
    case 42: return "2";       // train labels: number
    case 43: return "3";       // train labels: waiting time
    default: return {};
  }
}

// A field's text within its rectangle: in a smaller size of the font when
// it is too wide, and cut after the last whole word that fits (with an
// ellipsis) when even that is not enough; never into the next field.
void drawFitted(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text) {
  const QFont original = p.font();
  QFont f = original;
  int px = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
  while (QFontMetrics(f).horizontalAdvance(text) > r.width() && px > 8) {
    f.setPixelSize(--px);
  }
  p.setFont(f);
  QString shown = text;
  const QFontMetrics fm(f);
  if (fm.horizontalAdvance(shown) > r.width()) {
    const QString ellipsis = QStringLiteral("\u2026");
    while (!shown.isEmpty() && fm.horizontalAdvance(shown + ellipsis) > r.width()) {
      const int space = shown.lastIndexOf(QLatin1Char(' '));
      shown = space > 0 ? shown.left(space).trimmed() : shown.left(shown.size() - 1);
    }
    shown += ellipsis;
  }
  p.save();
  p.setClipRect(r);
  p.drawText(r, align | Qt::AlignVCenter, shown);
  p.restore();
  p.setFont(original);
}

QColor colour(const Program& p, int n) {
  const uint32_t c = p.options.colours[static_cast<size_t>(n)];
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

}  // namespace

QtStatusWindow::QtStatusWindow(Program& program) : program_(program) {
  setObjectName("status");
  setFixedSize(kStatusWidth, kStatusHeight);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFocusPolicy(Qt::StrongFocus);
  QFont f("DejaVu Sans Mono");
  f.setPixelSize(11);
  f.setStyleHint(QFont::TypeWriter);
  setFont(f);
}

QRect QtStatusWindow::fieldRect(int field) const {
  const FieldRect r = statusFieldRect(field, program_.options.statusWide, width());
  return r.valid() ? QRect(r.x, r.y, r.width, r.height) : QRect();
}

int QtStatusWindow::fieldAt(const QPoint& p) const {
  return statusFieldAt(p.x(), p.y(), program_.options.statusWide, width());
}

int QtStatusWindow::fieldCommand(int field) { return statusFieldCommand(field); }

void QtStatusWindow::arrange(bool toWorkAreaTop) {
  // Wide mode: the width of the work area at its left edge; otherwise 800
  // pixels centred. With the edit windows its top is the work area's top,
  // else the top stays.
  QRect area(0, 0, 1024, 768);
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) area = s->availableGeometry();
  const QMargins m = windowFrameMargins(this);
  const bool wide = program_.options.statusWide;
  const int w = wide ? std::max(kStatusWidth, area.width() - m.left() - m.right()) : kStatusWidth;
  setFixedSize(w, kStatusHeight);
  const int outer = w + m.left() + m.right();
  const int x = wide ? area.left() : std::max(0, area.left() + (area.width() - outer) / 2);
  move(x, toWorkAreaTop ? area.top() : frameGeometry().top());
  update();
}

void QtStatusWindow::placeAt(int left, int top) {
  QScreen* s = left >= 0 && top >= 0 ? QGuiApplication::screenAt(QPoint(left + 40, top + 10)) : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s || left < 0 || top < 0) {
    arrange(true);
    return;
  }
  const QRect area = s->availableGeometry();
  const QMargins m = windowFrameMargins(this);
  const int w = width() + m.left() + m.right(), h = height() + m.top() + m.bottom();
  move(std::clamp(left, area.left(), std::max(area.left(), area.left() + area.width() - w)),
       std::clamp(top, area.top(), std::max(area.top(), area.top() + area.height() - h)));
}

void QtStatusWindow::changeEvent(QEvent* e) {
  // Activated, the status window is the current window: window switching
  // goes on from it, and commands on a view wait for an edit window.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && program_.views) program_.views->deactivate();
  QWidget::changeEvent(e);
}

bool QtStatusWindow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int field = fieldAt(help->pos());
    if (field >= 0) {
      QToolTip::showText(help->globalPos(), qs(statusFieldTooltip(field, program_.texts, program_.options.hotKeys)),
                         this, fieldRect(field));
    } else {
      QToolTip::hideText();
      e->ignore();
    }
    return true;
  }
  return QWidget::event(e);
}

void QtStatusWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Program& g = program_;
  // The status fields are written in the small fixed-pitch font of the
  // options (the font dialog changes it).
  const FontSetting& statusFont = g.options.fonts[kFontFixedSmall];
  QFont font = qtFont(statusFont.face, statusFont.values);
  font.setStyleHint(QFont::TypeWriter);
  p.setFont(font);
  const TextSource& t = g.texts;
  p.fillRect(rect(), colour(g, 32));
  const QColor labelColour = colour(g, 33);
  auto label = [&](int field, int text) {
    p.setPen(labelColour);
    p.drawText(fieldRect(field).adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qs(t.text(text)));
  };
  auto value = [&](int field, const std::u16string& s, Qt::Alignment align = Qt::AlignRight) {
    p.setPen(labelColour);
    drawFitted(p, fieldRect(field).adjusted(0, 0, -2, 0), align, qs(s));
  };
  label(22, 5100);
  label(24, 5101);
  label(25, 5103);
  label(26, 5104);
  const Clock& c = g.clock;
  value(24, format(u"%2d", c.speed()));
  std::u16string time = t.text(17020 + c.day_of_week) + u" ";
  const char16_t sep = g.timeText.separator ? g.timeText.separator : u':';
  time += c.speed() < 15 ? format(u"%2d%c%02d%c%02d", int(c.hours), sep, int(c.minutes), sep, int(c.seconds))
                         : format(u"%2d%c%02d   ", int(c.hours), sep, int(c.minutes));
  value(25, time);
  value(27, c.alarmDisplay(t), Qt::AlignLeft);
  value(41, format(u"%02i%s", g.options.frameRate, t.text(1500)));
  // Field 23: the active edit window's cursor, colour 34.
  p.setPen(colour(g, 34));
  drawFitted(p, fieldRect(23).adjusted(2, 0, -1, 0), Qt::AlignLeft,
             qs(g.views ? g.views->cursorText() : std::u16string(u"----- ----- [0]")));

  // Toggle buttons: pressed while their switch is on, greyed while the
  // program has no such switch yet.
  const QColor face = colour(g, 32), dark = face.darker(160), light = face.lighter(130);
  for (int f = 0; f < kStatusFields; ++f) {
    const QString glyph = toggleGlyph(f);
    if (glyph.isEmpty()) continue;
    const QRect r = fieldRect(f).adjusted(0, 0, -1, -1);
    const std::optional<bool> on = g.toggleState(statusFieldCommand(f));
    const bool pressed = on.value_or(false);
    p.fillRect(r, pressed ? face.darker(115) : face);
    p.setPen(pressed ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pressed ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(on ? labelColour : dark.lighter(140));
    p.drawText(r.adjusted(pressed ? 1 : 0, pressed ? 1 : 0, 0, 0), Qt::AlignCenter, glyph);
  }
  // Spin bars (page, track kind, level): arrow buttons.
  auto arrow = [&](int f, Qt::ArrowType dir) {
    const QRect r = fieldRect(f).adjusted(0, 0, -1, -1);
    p.setPen(dark);
    p.setBrush(face.lighter(108));
    p.drawRect(r);
    QPolygon tri;
    const QPoint c = r.center();
    const int s = std::max(2, std::min(r.width(), r.height()) / 4);
    switch (dir) {
      case Qt::UpArrow:
        tri << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2) << QPoint(c.x(), c.y() - s);
        break;
      case Qt::DownArrow:
        tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2) << QPoint(c.x(), c.y() + s);
        break;
      case Qt::LeftArrow:
        tri << QPoint(c.x() + s / 2, c.y() - s) << QPoint(c.x() + s / 2, c.y() + s) << QPoint(c.x() - s, c.y());
        break;
      default:
        tri << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s) << QPoint(c.x() + s, c.y());
        break;
    }
    p.setBrush(labelColour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
  };
  arrow(4, Qt::UpArrow);
  arrow(5, Qt::DownArrow);
  arrow(6, Qt::RightArrow);
  arrow(7, Qt::LeftArrow);
  arrow(39, Qt::UpArrow);
  arrow(40, Qt::DownArrow);
  // The symbol bar: the symbols of the building page for the digits 0..9,
  // the one built with the mouse framed.
  // On a screen of twice the pixel density the symbols are drawn at zoom 2
  // in device pixels.
  const int symbolZoom = devicePixelRatioF() >= 2.0 ? 2 : 1;
  const QRect bar = fieldRect(0);
  for (int d = 0; d < 10; ++d) {
    const QRect cell(bar.x() + 2 + d * 36, bar.y() + 4, 34, 44);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (g.symbolBarPicture(d, px, w, h, symbolZoom) && w > 0 && h > 0) {
      QImage img(reinterpret_cast<uchar*>(px.data()), w, h, w * 4, QImage::Format_ARGB32);
      img.setDevicePixelRatio(symbolZoom);
      w /= symbolZoom;
      h /= symbolZoom;
      p.drawImage(QPoint(cell.x() + (cell.width() - w) / 2, cell.y() + (cell.height() - h) / 2), img);
    }
    const bool chosen = g.mouseBuildingEntry() == d;
    p.setPen(chosen ? QPen(colour(g, 101), 2) : QPen(dark));
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.setPen(labelColour);
    p.drawText(QRect(cell.x(), bar.y() + 48, 34, 14), Qt::AlignCenter, QString::number(d));
  }
  // The building display: set, page and track kind; the page letter.
  value(1, g.buildingFieldText(1), Qt::AlignLeft);
  value(2, g.buildingFieldText(2), Qt::AlignCenter);
  // Building choices and the dispatcher envelope.
  for (int f = 29; f <= 34; ++f) {
    const QRect r = fieldRect(f).adjusted(1, 1, -2, -2);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (g.choiceIconPicture(f, px, w, h, symbolZoom) && w > 0 && h > 0) {
      const QImage img(reinterpret_cast<const uchar*>(px.data()), w, h, w * 4, QImage::Format_ARGB32);
      p.drawImage(r, img);  // scaled into the field
    }
    p.setPen(dark);
    p.drawRect(r);
  }
  // The envelope: colour 101 without messages, 102 with read ones, 103
  // with unread ones and 104 for a full list; a mark for unread and full.
  const QRect env = fieldRect(28).adjusted(3, 3, -4, -4);
  const int state = dispatcherIndicator(g.trains().dispatcher);
  p.setPen(QPen(colour(g, 101 + state), state ? 2 : 1));
  p.drawRect(env);
  p.drawLine(env.topLeft(), env.center());
  p.drawLine(env.topRight(), env.center());
  if (state >= 2) {
    p.setBrush(colour(g, 101 + state));
    p.drawEllipse(QRect(env.right() - 3, env.top() - 3, 6, 6));
    p.setBrush(Qt::NoBrush);
  }
}

void QtStatusWindow::command(int id) {
  if (QApplication::activeModalWidget()) {
    QApplication::beep();
    return;
  }
  program_.command(id);
  update();
}

void QtStatusWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) program_.endMouseBuilding();
  if (e->button() != Qt::LeftButton) return;
  const int field = fieldAt(e->position().toPoint());
  if (field == 0 && !QApplication::activeModalWidget()) {
    // The symbol under the pointer is built with the mouse from now on.
    program_.chooseMouseSymbol((e->position().toPoint().x() - fieldRect(0).x()) / 36);
    update();
    return;
  }
  if (const int cmd = fieldCommand(field)) command(cmd);
  update();
}

void QtStatusWindow::contextMenuEvent(QContextMenuEvent* e) {
  if (QApplication::activeModalWidget()) return;
  if (program_.mouseBuildingEntry() >= 0) {  // a right click ends mouse building
    program_.endMouseBuilding();
    return;
  }
  // The main menu, as the edit windows' menu bar shows it.
  QMenu menu(this);
  for (const MenuPopup& popup : mainMenu()) {
    auto* sub = new QMenu(qs(program_.texts.text(popup.caption)), &menu);
    fillPopup(*sub, popup, program_, [this](int id) { command(id); });
    menu.addMenu(sub);
  }
  MenuHelpKeys helpKeys([this](bool index) { program_.showMenuHelp(index, 0); }, &menu);
  helpKeys.watch(&menu);
  menu.exec(e->globalPos());
}

void QtStatusWindow::keyPressEvent(QKeyEvent* e) {
  // Hot keys: letters and digits as characters (with Ctrl or Alt, or as
  // typed), every other key as its key number with the mark 128.
  const Qt::KeyboardModifiers m = e->modifiers();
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
  if (onClose && !onClose())
    e->ignore();
  else
    e->accept();
}

}  // namespace velk
