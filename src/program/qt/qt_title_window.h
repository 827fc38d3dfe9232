// The title window: the title picture in a 192 x 256 client area, centred on
// the desktop; any key, click or 15 seconds close it.
#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "vehicles/title_pictures.h"

namespace velk {

class QtTitleWindow : public QWidget {
  Q_OBJECT
 public:
  QtTitleWindow(const TitlePicture& picture, QWidget* owner);
  // Called once when the window is to close.
  std::function<void()> onDismiss;
  void placeCentred();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override { dismiss(); }
  void mousePressEvent(QMouseEvent*) override { dismiss(); }
  void closeEvent(QCloseEvent*) override;

 private:
  void dismiss();
  QImage image_;
  QTimer timer_;
  bool dismissed_ = false;
};

}  // namespace velk
