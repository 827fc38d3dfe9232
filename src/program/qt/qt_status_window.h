// The status window: 800 pixels wide (the work area's width in wide mode),
// 80 high, divided into 44 status fields: the clock fields, the alarm, the
// frame rate, the toggle buttons of the display switches, the spin bars,
// the symbol bar and the dispatcher envelope. A click on a field runs its
// command, a tooltip names it and its hot key, the right mouse button opens
// the main menu.
#pragma once
#include <QWidget>
#include <functional>

namespace velk {

class Program;

class QtStatusWindow : public QWidget {
  Q_OBJECT
 public:
  explicit QtStatusWindow(Program& program);

  // The rectangle of status field f (x, y, width, height) in the current
  // mode, or an empty one.
  QRect fieldRect(int field) const;
  // The first field containing the point, -1 when none.
  int fieldAt(const QPoint& p) const;
  // The command of a field, 0 when none.
  static int fieldCommand(int field);
  // Sizes and places the window for normal or wide mode.
  void arrange(bool toWorkAreaTop = false);
  // Puts the window at a remembered place kept on the screen; a place of
  // -1 puts it at the top of the work area, centred.
  void placeAt(int left, int top);

  // Asked when the user closes the window; true lets it close.
  std::function<bool()> onClose;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void command(int id);
  Program& program_;
};

}  // namespace velk
