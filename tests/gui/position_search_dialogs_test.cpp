// The named positions, go-to and search dialogs as Qt shows them, opened
// by their commands in the program started on the real program directory:
// the go-to dialog typed into moves the cursor, and each dialog goes to the
// screenshots.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "frame/options/cmdline.h"
#include "program/commands/position_dialogs.h"
#include "program/commands/search.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_shell.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

using namespace velk;

namespace {

// Built-in folder of the program and its data files.
const QString kProgramDir = QStringLiteral(VELK_PROGRAM_DIR);

// A failed save fails the current test; the folder comes from VELK_SHOT_DIR in the environment, or
// the build-time value.
void shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  QVERIFY(w->grab().save(dir + "/" + name + ".png"));
}

// Controls are found by the object name "c" followed by their id: id 1 gives "c1", the OK button
// clicked below.
template <typename T>
T* control(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("c%1").arg(id));
}

// Sets no default onShown hook: each dialog is handled only by the hook the current step installs,
// so every command below must have one in place first.
struct Desktop {
  explicit Desktop(const QString& optionsFile) : optionsFile(optionsFile) { shell.attach(program); }
  // The hook is cleared before shutdown, and shutdown runs only after a successful start.
  ~Desktop() {
    host().onShown = nullptr;
    if (program.started) program.shutdown();
    shell.destroyWindows();
  }
  // Always starts with /Q and /STOP after the options file; the options file's folder is the
  // current folder.
  bool start() {
    std::vector<std::string> args = {(kProgramDir + "/velk").toStdString(), ("/I=" + optionsFile).toStdString(), "/Q",
                                     "/STOP"};
    StartEnvironment env;
    env.commandLine = commandLineFromArguments(args);
    env.executablePath = us(kProgramDir + "/velk");
    env.currentDirectory = us(QFileInfo(optionsFile).absolutePath());
    return program.start(env);
  }
  QtDialogHost& host() { return static_cast<QtDialogHost&>(platform.dialogs()); }
  QString optionsFile;
  QtPlatform platform;
  QtShell shell{platform};
  Program program{platform, shell};
};

}  // namespace

class PositionSearchDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
  }

  void dialogsOpenFromTheirCommands() {
    Desktop d(dir.path() + "/velk.ini");
    QVERIFY(d.start());
    // An active view is needed, since the go-to result is read from it.
    QVERIFY(d.program.views->active() >= 0);
    QStringList shown;

    // Named positions: 200 lines, the real texts on the buttons.
    d.host().onShown = [&](QWidget* dlg) {
      // Every hook adds the title, so the count at the end shows that each command showed one
      // dialog.
      shown << dlg->windowTitle();
      QListWidget* list = control<QListWidget>(dlg, kCtlMarkList);
      QVERIFY(list);
      // One row for each of the kNamedPositions positions.
      QCOMPARE(list->count(), kNamedPositions);
      QVERIFY(control<QPushButton>(dlg, kCtlMarkGoTo) &&
              !control<QPushButton>(dlg, kCtlMarkGoTo)->text().contains('?'));
      shoot(dlg, "dialog_named_positions");
      // done is deferred to the next event-loop turn, after onShown has returned and the dialog
      // runs its own loop; result 2 closes it without OK.
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
    QVERIFY(d.program.command(311));

    // Go to: typed into and confirmed with OK, the cursor follows.
    d.host().onShown = [&](QWidget* dlg) {
      shown << dlg->windowTitle();
      shoot(dlg, "dialog_go_to");
      // The fields are typed before OK so the values reach the cursor; a negative level is
      // accepted.
      control<QLineEdit>(dlg, kCtlGoX)->setText("1234");
      control<QLineEdit>(dlg, kCtlGoY)->setText("2345");
      control<QLineEdit>(dlg, kCtlGoLevel)->setText("-2");
      // OK, control 1, is clicked on the next turn, once the dialog's loop runs.
      QTimer::singleShot(0, dlg, [dlg] { control<QPushButton>(dlg, 1)->click(); });
    };
    QVERIFY(d.program.command(312));
    // Read after command returns, the modal dialog then being done.
    const View& v = *d.program.display->view(d.program.views->active());
    QCOMPARE(v.cursorX, 1234);
    QCOMPARE(v.cursorY, 2345);
    QCOMPARE(v.level, -2);

    for (int id : {325, 326}) {
      // id is captured by value: the stored hook outlives the loop variable, and each pass must
      // save its own picture.
      d.host().onShown = [&, id](QWidget* dlg) {
        shown << dlg->windowTitle();
        shoot(dlg, id == 325 ? "dialog_text_search" : "dialog_symbol_search");
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
      };
      QVERIFY(d.program.command(id));
    }
    // Four dialogs: named positions, go to, text search and symbol search.
    QCOMPARE(shown.size(), 4);
    // Each title must be non-empty and free of "?@"; a failing title is printed.
    for (const QString& title : shown) QVERIFY2(!title.isEmpty() && !title.contains("?@"), qPrintable(title));
  }

 private:
  // Holds velk.ini, the options file passed with /I=; the folder is also the program's current
  // folder.
  QTemporaryDir dir;
};

QTEST_MAIN(PositionSearchDialogsTest)
#include "position_search_dialogs_test.moc"
