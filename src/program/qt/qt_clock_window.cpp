/*
 * Implements the always-on-top clock tool window. showRemembered places it at the rectangle stored
 * in the options, and every later move or resize writes the rectangle back through remember.
 * closeEvent records whether the user closed it, and paintEvent draws the clock's time and weekday
 * on each repaint.
 */
#include "program/qt/qt_clock_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "base/format.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk {

namespace {}  // namespace

QtClockWindow::QtClockWindow(Program& program, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), program_(program) {
  setObjectName("clock");
  setWindowTitle(qs(program.texts.text(5103)));
  setMinimumSize(60, 24);
}

void QtClockWindow::showRemembered() {
  Options& o = program_.options;
  // A stored size of 0 or less counts as none, and 140 by 60 is used instead.
  const int w = o.clockWidth > 0 ? o.clockWidth : 140, h = o.clockHeight > 0 ? o.clockHeight : 60;
  int x = o.clockX, y = o.clockY;
  // This is the fallback work area when there is no primary screen.
  QRect area(0, 0, 1024, 768);
  if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  // A position off the work area is centred: on a 1920-wide area with w 140, x -50 becomes (1920 -
  // 140) / 2 = 890.
  if (x < area.left() || x > area.right() + 1 - w) x = area.left() + (area.width() - w) / 2;
  if (y < area.top() || y > area.bottom() + 1 - h) y = area.top() + (area.height() - h) / 2;
  // resize and move raise resizeEvent and moveEvent, which call remember; placing_ keeps those
  // calls from storing anything.
  placing_ = true;
  resize(w, h);
  move(x, y);
  placing_ = false;
  o.clockOpen = true;
  show();
  // Stores the final rectangle now that the window is visible.
  remember();
}

void QtClockWindow::remember() {
  if (placing_ || !isVisible()) return;
  Options& o = program_.options;
  o.clockX = x();
  o.clockY = y();
  o.clockWidth = width();
  o.clockHeight = height();
}

void QtClockWindow::closeAtExit() {
  exiting_ = true;
  close();
}

void QtClockWindow::closeEvent(QCloseEvent* e) {
  // closeAtExit sets exiting_, which keeps clockOpen true so the next start reopens the clock.
  if (!exiting_) program_.options.clockOpen = false;  // closed by the user
  e->accept();
}

void QtClockWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1)
    program_.showHelp(44004);
  else
    QWidget::keyPressEvent(e);
}

void QtClockWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(24, 28, 36));
  const Clock& c = program_.clock;
  const char16_t sep = program_.timeText.separator ? program_.timeText.separator : u':';
  // From speed step 15 on the seconds are left out.
  const std::u16string time = c.speed() < 15
                                  ? format(u"%d%c%02d%c%02d", int(c.hours), sep, int(c.minutes), sep, int(c.seconds))
                                  : format(u"%d%c%02d", int(c.hours), sep, int(c.minutes));
  const QString day = qs(program_.texts.text(17020 + c.day_of_week));
  QFont f("DejaVu Sans Mono");
  f.setBold(true);
  // The time font takes the smaller of half the height and a sixth of the width, at least 8 px:
  // 140 by 60 gives min(30, 23) = 23.
  f.setPixelSize(std::max(8, std::min(height() * 5 / 10, width() / 6)));
  p.setFont(f);
  p.setPen(c.running() ? QColor(240, 240, 210) : QColor(230, 120, 100));
  // The time fills the upper three quarters of the window, and the weekday sits in the lower two
  // fifths.
  p.drawText(rect().adjusted(0, 0, 0, -height() / 4), Qt::AlignCenter, qs(time));
  QFont small = f;
  small.setBold(false);
  small.setPixelSize(std::max(7, height() / 5));
  p.setFont(small);
  p.setPen(QColor(170, 180, 200));
  p.drawText(rect().adjusted(0, height() * 3 / 5, 0, 0), Qt::AlignCenter, day);
}

}  // namespace velk
