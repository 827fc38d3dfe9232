/*
 * Runs the desktop program on Qt: runDesktop builds the platform, the shell and the Program, wires
 * them with attach, fills the start environment and lets Program::start create the windows through
 * the shell's overrides before the Qt event loop runs. The shell owns the loop timers and the info
 * box view and watches its windows through QPointer, so a window deleted elsewhere reads as null.
 * The program ends only through the status window's close, which asks the program, shuts it down
 * and exits the event loop with the shutdown's code.
 */
#include "app/platform/qt/qt_desktop.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/platform/qt/qt_text.h"
#include "app/options/cmdline.h"
#include "app/platform/qt/qt_clock_window.h"
#include "app/platform/qt/qt_infobox_view.h"
#include "app/platform/qt/qt_loop_timers.h"
#include "app/platform/qt/qt_platform.h"
#include "app/platform/qt/qt_status_window.h"
#include "app/platform/qt/qt_title_window.h"
#include "app/startup/instance_lock.h"
#include "base/utf.h"
#include "app/startup/program.h"

namespace velk {

namespace {


// The window side of start-up, the main loop and shutdown.
class QtShell : public Shell {
 public:
  QtShell(QApplication& app, QtPlatform& platform) : app_(app), platform_(platform) {}
  // Must run before Program::start, as the overrides use program_ and loop_ without checks.
  void attach(Program& program) {
    program_ = &program;
    loop_ = std::make_unique<QtLoopTimers>(program);
    boxes_ = std::make_unique<QtInfoBoxView>(program.infoBoxes, program.texts);
    boxes_->focusBack = [this] {
      if (status_) status_->activateWindow();
    };
    program.infoBoxes.setView(boxes_.get());
    program.infoBoxes.screenRect = [this] { return platform_.system().workArea(); };
    program.infoBoxes.ownerRect = [this] {
      if (status_ && status_->isVisible()) {
        const QRect r = status_->frameGeometry();
        // QRect's right and bottom are inclusive, hence +1 for an exclusive edge; a hidden or
        // missing status window falls back to the work area.
        return ScreenRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
      }
      return platform_.system().workArea();
    };
  }

  bool createStatusWindow() override {
    status_ = new QtStatusWindow(*program_);
    // Closing then only hides the window; destroyWindows deletes it.
    status_->setAttribute(Qt::WA_DeleteOnClose, false);
    status_->onClose = [this] { return closeRequested(); };
    platform_.setMainWindow(status_);
    status_->setWindowTitle(qs(program_->windowTitle()));
    return true;
  }
  bool startTimers() override {
    loop_->start();
    return true;
  }
  void stopTimers() override { loop_->stop(); }
  bool createTitleWindow(const TitlePicture& picture) override {
    title_ = new QtTitleWindow(picture, status_);
    title_->onDismiss = [this] {
      // Deferred: the program opens windows, which must not happen inside
      // the title window's own event handler.
      QTimer::singleShot(0, status_, [this] {
        program_->titleClosed();
        loop_->wake();
      });
    };
    title_->show();
    title_->placeCentred();
    return true;
  }
  void showStatusWindow() override {
    status_->show();
    status_->activateWindow();
    if (program_->options.clockOpen) showClock();
  }
  void openFirstEditWindow(int) override {
    // The edit windows module opens the first view here.
  }
  void updateTitle() override {
    if (status_) status_->setWindowTitle(qs(program_->windowTitle()));
  }
  void refreshMenus() override {
    if (loop_) loop_->wake();
  }
  void redrawClock(unsigned what) override {
    if (status_) status_->update();
    // The clock window repaints only for the clock-window or speed bits, and the loop is woken
    // only for speed.
    if (clock_ && (what & (kShowClockWindow | kShowSpeed))) clock_->update();
    if (loop_ && (what & kShowSpeed)) loop_->wake();
  }
  void closeWindowsAtExit() override {
    if (clock_) clock_->closeAtExit();
    if (title_) title_->close();
  }
  bool modalOpen() const override {
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
  }
  void toggleClockWindow() override {
    if (clockWindowShown()) clock_->close();
    else showClock();
  }
  bool clockWindowShown() const override { return clock_ && clock_->isVisible(); }
  void requestClose() override {
    if (status_) status_->close();
  }

  QtStatusWindow* status() const { return status_; }
  void destroyWindows() {
    // The clock is deleted first; the title window, a child of the status window, goes with it.
    delete clock_;
    delete status_;
  }

 private:
  void showClock() {
    if (!clock_) clock_ = new QtClockWindow(*program_, status_);
    clock_->showRemembered();
  }
  bool closeRequested() {
    // A refused close leaves everything open. The exit is queued so that the close handler returns
    // before the event loop ends.
    if (!program_->closeRequest()) return false;
    exitCode_ = program_->shutdown();
    QTimer::singleShot(0, &app_, [this] { app_.exit(exitCode_); });
    return true;
  }

  QApplication& app_;
  QtPlatform& platform_;
  Program* program_ = nullptr;
  std::unique_ptr<QtLoopTimers> loop_;
  std::unique_ptr<QtInfoBoxView> boxes_;
  QPointer<QtStatusWindow> status_;
  QPointer<QtTitleWindow> title_;
  QPointer<QtClockWindow> clock_;
  int exitCode_ = 0;
};

// VELK_SCREENSHOT_DIR: after start-up (VELK_SCREENSHOT_DELAY_MS, default
// 1200 ms), save every visible window as a PNG there and end the program
// normally (used to look at the windows on a machine without a screen).
void scheduleScreenshots(QtShell& shell) {
  const char* dir = std::getenv("VELK_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  const QString folder = QString::fromLocal8Bit(dir);
  const char* delay = std::getenv("VELK_SCREENSHOT_DELAY_MS");
  // A non-numeric delay reads as 0 and a negative one is raised to 0.
  const int ms = delay ? std::max(0, std::atoi(delay)) : 1200;
  QTimer::singleShot(ms, [folder, &shell] {
    QDir().mkpath(folder);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->objectName().isEmpty()) w->grab().save(folder + "/" + w->objectName() + ".png");
    // Closing the status window takes the normal shutdown path; without it the loop ends with code
    // 0.
    if (shell.status()) shell.status()->close();
    else QApplication::exit(0);
  });
}

}  // namespace

int runDesktop(QApplication& app, int argc, char** argv) {
  // The program ends when the status window's close request agrees, not
  // when some window happens to be the last one open.
  app.setQuitOnLastWindowClosed(false);
  QtPlatform platform;
  QtShell shell(app, platform);
  Program program(platform, shell);
  shell.attach(program);

  InstanceLock lock;
  StartEnvironment env;
  // A lock held elsewhere marks this as a second instance; what follows from that is up to
  // Program::start.
  env.secondInstance = !lock.acquire();
  std::vector<std::string> arguments(argv, argv + argc);
  env.commandLine = commandLineFromArguments(arguments);
  env.executablePath = us(QCoreApplication::applicationFilePath());
  env.currentDirectory = us(QDir::currentPath());
  env.systemLanguage = platform.system().userLanguage();

  // On a failed start the event loop never runs, so the timers are stopped and the windows deleted
  // here before returning 0.
  if (!program.start(env)) {
    shell.stopTimers();
    shell.destroyWindows();
    return 0;
  }
  scheduleScreenshots(shell);
  const int code = app.exec();
  // Windows are deleted after the loop ends, while program and shell still exist.
  shell.destroyWindows();
  return code;
}

}  // namespace velk
