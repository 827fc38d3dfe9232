// The program with its Qt windows on the offscreen platform, started on
// the real program directory: the fixture of the front-end tests. Dialogs
// that a test does not expect are noted and closed.
#pragma once
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include "frame/options/cmdline.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_edit_window.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_shell.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk::test {

// Folder of the built program and its data files, fixed at build time by the VELK_PROGRAM_DIR
// macro; it gives both argv[0] and the executable path in start.
const QString kProgramDir = QStringLiteral(VELK_PROGRAM_DIR);

// Saves a grab of the widget as name.png in the folder named by the environment variable
// VELK_SHOT_DIR, or the build-time VELK_SHOT_DIR when unset; the folder is created first, and a
// failed save fails the current test.
inline void shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  QVERIFY(w->grab().save(dir + "/" + name + ".png"));
}

struct Desktop {
  // The shell is attached before start. The default hook notes each dialog's title and ends it
  // with result 2 on the next event-loop turn, so a dialog no test expects cannot hold the run;
  // tests replace onShown for the dialogs they await.
  explicit Desktop(const QString& optionsFile) : optionsFile(optionsFile) {
    shell.attach(program);
    host().onShown = [this](QWidget* dlg) {
      unexpected << dlg->windowTitle();
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
  }
  // The hook is cleared first so no dialog shown during shutdown reaches a lambda bound to this;
  // shutdown runs only if the program started, and windows go last.
  ~Desktop() {
    host().onShown = nullptr;
    if (program.started) program.shutdown();
    shell.destroyWindows();
  }
  // argv is the program path, /I= with the options file, then the switches in order; the current
  // folder is the options file's folder.
  bool start(const QStringList& switches) {
    std::vector<std::string> args = {(kProgramDir + "/velk").toStdString(), ("/I=" + optionsFile).toStdString()};
    for (const QString& s : switches) args.push_back(s.toStdString());
    StartEnvironment env;
    env.commandLine = commandLineFromArguments(args);
    env.executablePath = us(kProgramDir + "/velk");
    env.currentDirectory = us(QFileInfo(optionsFile).absolutePath());
    return program.start(env);
  }
  // The cast requires that the platform's dialog host is a QtDialogHost.
  QtDialogHost& host() { return static_cast<QtDialogHost&>(platform.dialogs()); }
  // Can return null; callers check it with QVERIFY.
  QtEditWindow* window(int slot) { return platform.viewHost().window(slot); }

  QString optionsFile;
  // Declared before shell and program, which take it by reference: members are built in this
  // order.
  QtPlatform platform;
  QtShell shell{platform};
  Program program{platform, shell};
  // Titles of the dialogs the default hook closed; a test that ends with it non-empty saw a dialog
  // it did not expect.
  QStringList unexpected;
};

}  // namespace velk::test
