// The status window: 800 pixels wide, 80 high, divided into status fields.
// This window shows the clock fields (speed, day and time), the alarm field
// and the frame rate; a click on a field runs its command, the right mouse
// button opens a menu of the run and clock commands.
#pragma once
#include <QWidget>
#include <functional>

namespace velk {

class Program;

class QtStatusWindow : public QWidget {
  Q_OBJECT
 public:
  explicit QtStatusWindow(Program& program);

  // The rectangle of status field f (x, y, width, height), or an empty one.
  static QRect fieldRect(int field);
  // The first field containing the point, -1 when none.
  static int fieldAt(const QPoint& p);
  // The command of a field, 0 when none.
  static int fieldCommand(int field);

  // Asked when the user closes the window; true lets it close.
  std::function<bool()> onClose;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void command(int id);
  Program& program_;
};

}  // namespace velk
