#include "app/platform/qt/qt_desktop.h"

#include <QApplication>
#include <QWidget>

#include "app/platform/qt/qt_platform.h"

namespace velk {

int runDesktop(QApplication& app, int argc, char** argv) {
  (void)argc, (void)argv;
  QtPlatform platform;
  QWidget status;
  status.setWindowTitle("velk");
  status.resize(800, 80);
  platform.setMainWindow(&status);
  status.show();
  return app.exec();
}

}  // namespace velk
