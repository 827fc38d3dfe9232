/*
 * Shows a title picture in a frameless dialog and closes it on the first key, the first click, or
 * a single-shot 15-second timer. The constructor copies the picture into an RGB32 image.
 * paintEvent scales that image over the fixed 192 x 256 client area on a black fill. placeCentred
 * centres the window over the primary screen. dismiss and closeEvent share the dismissed_ flag, so
 * onDismiss runs only once, whichever way the window goes.
 */
#include "program/qt/qt_title_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace velk {

// A splash picture: no frame, no title bar.
QtTitleWindow::QtTitleWindow(const TitlePicture& picture, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("title");
  setWindowTitle(" ");
  setFixedSize(192, 256);
  setAttribute(Qt::WA_DeleteOnClose);
  // Pixels are copied only when the vector holds at least width * height entries, so a 10 x 10
  // picture needs 100. Otherwise image_ stays null and paintEvent draws plain black.
  if (picture.width > 0 && picture.height > 0 &&
      picture.pixels.size() >= static_cast<size_t>(picture.width) * picture.height) {
    image_ = QImage(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
      // The top byte is set to 0xFF so every pixel is opaque in the RGB32 image; the low 24 bits
      // come straight from the picture.
      for (int x = 0; x < picture.width; ++x) line[x] = 0xFF000000u | picture.pixels[size_t(y) * picture.width + x];
    }
  }
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { dismiss(); });
  timer_.start(15000);
}

void QtTitleWindow::placeCentred() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->geometry().adjusted(0, 0, 0, -28);  // 28 pixels kept free at the bottom
  // Takes the larger of the frame size and the client size, so the window centres by at least its
  // client area even if the frame geometry is still smaller.
  const QSize outer = frameGeometry().size().expandedTo(size());
  move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void QtTitleWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!image_.isNull()) p.drawImage(rect(), image_);
}

void QtTitleWindow::dismiss() {
  // The timer, a key and a click can all arrive here. After the first one, the rest return at
  // once. The close() below reaches closeEvent with dismissed_ already set, so onDismiss is not
  // called twice.
  if (dismissed_) return;
  dismissed_ = true;
  timer_.stop();
  if (onDismiss) onDismiss();
  close();
}

void QtTitleWindow::closeEvent(QCloseEvent* e) {
  // Closing by the window manager counts as dismissing it.
  if (!dismissed_) {
    dismissed_ = true;
    if (onDismiss) onDismiss();
  }
  e->accept();
}

}  // namespace velk
