// velk: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/platform/qt/qt_desktop.h"

namespace {

// Qt aborts when it cannot reach a display; say plainly what to do instead.
bool displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "velk: no graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "velk is a desktop program. To run it on a machine without a screen, start it\n"
                 "under a virtual X server:\n"
                 "    xvfb-run -a %s\n"
                 "For scripts without any window, use velk-cli (velk-cli --help).\n",
                 argv[0]);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("velk");
  return velk::runDesktop(app, argc, argv);
}
