#include "program/qt/qt_desktop.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/utf.h"
#include "frame/options/cmdline.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_shell.h"
#include "program/qt/qt_status_window.h"
#include "program/qt/qt_text.h"
#include "program/startup/instance_lock.h"

namespace velk {

namespace {

// VELK_SCREENSHOT_DIR: after start-up (VELK_SCREENSHOT_DELAY_MS, default
// 1200 ms), save every visible window as a PNG there and end the program
// normally (used to look at the windows on a machine without a screen).
void scheduleScreenshots(QtShell& shell) {
  const char* dir = std::getenv("VELK_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  const QString folder = QString::fromLocal8Bit(dir);
  const char* delay = std::getenv("VELK_SCREENSHOT_DELAY_MS");
  const int ms = delay ? std::max(0, std::atoi(delay)) : 1200;
  QTimer::singleShot(ms, [folder, &shell] {
    QDir().mkpath(folder);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->objectName().isEmpty()) w->grab().save(folder + "/" + w->objectName() + ".png");
    if (shell.status())
      shell.status()->close();
    else
      QApplication::exit(0);
  });
}

}  // namespace

int runDesktop(QApplication& app, int argc, char** argv) {
  // The program ends when the status window's close request agrees, not
  // when some window happens to be the last one open.
  app.setQuitOnLastWindowClosed(false);
  // The program's icon (velk-mkdata draws it into the program directory).
  app.setWindowIcon(QIcon(QCoreApplication::applicationDirPath() + "/velk.png"));
  QtPlatform platform;
  QtShell shell(platform);
  Program program(platform, shell);
  shell.attach(program);
  shell.onEnded = [&app](int code) { QTimer::singleShot(0, &app, [&app, code] { app.exit(code); }); };

  InstanceLock lock;
  StartEnvironment env;
  env.secondInstance = !lock.acquire();
  std::vector<std::string> arguments(argv, argv + argc);
  env.commandLine = commandLineFromArguments(arguments);
  env.executablePath = us(QCoreApplication::applicationFilePath());
  env.currentDirectory = us(QDir::currentPath());
  env.systemLanguage = platform.system().userLanguage();

  if (!program.start(env)) {
    shell.stopTimers();
    shell.destroyWindows();
    return 0;
  }
  scheduleScreenshots(shell);
  const int code = app.exec();
  shell.destroyWindows();
  return code;
}

}  // namespace velk
