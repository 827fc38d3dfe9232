// The clock window: a small tool window that stays on top and shows the
// day and the simulated time, at the rectangle the options remember.
#pragma once
#include <QWidget>

namespace velk {

class Program;

class QtClockWindow : public QWidget {
  Q_OBJECT
 public:
  QtClockWindow(Program& program, QWidget* owner);
  // Shows it at the remembered rectangle (centred when it lies off the work area).
  void showRemembered();
  // Shutdown: closes it but keeps the state "open" for the next start.
  void closeAtExit();

 protected:
  void paintEvent(QPaintEvent*) override;
  void moveEvent(QMoveEvent*) override { remember(); }
  void resizeEvent(QResizeEvent*) override { remember(); }
  void closeEvent(QCloseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void remember();
  Program& program_;
  bool exiting_ = false;
  bool placing_ = false;
};

}  // namespace velk
