// The program's own windows on the offscreen platform, started on the real
// program directory: the title window, the status window with its clock
// fields, the clock dialogs behind the fields, the main menu, the clock
// window and the info boxes. Each test saves pictures of what it shows.
// The core names members "signals" and "slots", so Qt's keywords stay off.
#define QT_NO_KEYWORDS
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/strings.h"
#include "frame/options/cmdline.h"
#include "frame/texts/help.h"
#include "program/commands/menu_model.h"
#include "program/commands/status_fields.h"
#include "program/qt/qt_clock_window.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_help.h"
#include "program/qt/qt_infobox_view.h"
#include "program/qt/qt_loop_timers.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_shell.h"
#include "program/qt/qt_status_window.h"
#include "program/qt/qt_text.h"
#include "program/qt/qt_title_window.h"
#include "program/startup/program.h"

using namespace velk;

namespace {

const QString kProgramDir = QStringLiteral(VELK_PROGRAM_DIR);

QString shotDir() {
  QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  return dir;
}

void shoot(QWidget* w, const QString& name) { QVERIFY(w->grab().save(shotDir() + "/" + name + ".png")); }

// One run of the program on the program directory, with its options file
// in a folder of its own. Every message box or dialog that no test expects
// is recorded and closed, so a test fails instead of hanging.
struct Desktop {
  explicit Desktop(const QString& optionsFile) : optionsFile(optionsFile) {
    shell.attach(program);
    shell.onEnded = [this](int) { closed = true; };
    shell.onFocusBack = [this] { ++focusBackCalls; };
    host().onShown = [this](QWidget* dlg) {
      unexpected << dlg->windowTitle();
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
    watchdog.setInterval(100);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        unexpected << box->windowTitle() + ": " + box->text();
        box->done(QMessageBox::Cancel);
      }
    });
    watchdog.start();
  }
  ~Desktop() {
    watchdog.stop();
    host().onShown = nullptr;
    if (program.started) {
      program.shutdown();
    }
    shell.destroyWindows();
  }

  bool start(const QStringList& switches) {
    std::vector<std::string> args = {(kProgramDir + "/velk").toStdString(), ("/I=" + optionsFile).toStdString()};
    for (const QString& s : switches) args.push_back(s.toStdString());
    StartEnvironment env;
    env.commandLine = commandLineFromArguments(args);
    env.executablePath = us(kProgramDir + "/velk");
    env.currentDirectory = us(QFileInfo(optionsFile).absolutePath());
    env.secondInstance = false;
    return program.start(env);
  }

  QtDialogHost& host() { return static_cast<QtDialogHost&>(platform.dialogs()); }
  QtStatusWindow* status() const { return shell.status(); }
  QString text(int n) const { return qs(program.texts.text(static_cast<uint32_t>(n))); }

  QString optionsFile;
  QtPlatform platform;
  QtShell shell{platform};
  bool closed = false;     // the close request agreed and the program shut down
  int focusBackCalls = 0;  // info boxes gave the focus back
  Program program{platform, shell};
  QTimer watchdog;
  QStringList unexpected;
};

// A right click as the window system delivers it (the press opens the
// context menu).
void rightClick(QWidget* w) { QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, QPoint(400, 40)); }

QRect fieldRectOf(int field) {
  const FieldRect r = statusFieldRect(field);
  return QRect(r.x, r.y, r.width, r.height);
}

QPoint centreOf(int field) { return fieldRectOf(field).center(); }

QImage fieldPicture(QWidget* status, int field) { return status->grab(fieldRectOf(field)).toImage(); }

// Runs check on the first popup menu that opens (while owner lives), then
// closes every popup.
void onPopup(std::function<void(QMenu*)> check, QObject* owner = nullptr) {
  auto* poll = new QTimer(owner);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll->stop();
    poll->deleteLater();
    check(menu);
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  });
  poll->start();
}

// Runs check on the first modal dialog that opens (while owner lives).
void onModal(std::function<void(QDialog*)> check, QObject* owner = nullptr) {
  auto* poll = new QTimer(owner);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    check(dlg);
  });
  poll->start();
}

// The visible entries of a menu: sub-menus as "title >", separators as "-",
// items as their caption without the key name after a tab.
QStringList entriesOf(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      out << "-";
    else if (a->menu())
      out << a->menu()->title() + " >";
    else
      out << a->text().section('\t', 0, 0);
  }
  return out;
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.lng", "velk.lnv", "velk.tbd", "velk.fzg", "velk.fm1"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
  }
  void init() {
    QVERIFY(dir.isValid());
    options = dir.filePath("velk.ini");
  }
  void cleanup() { QFile::remove(options); }

  // The title window: a 192 x 256 client area owned by the hidden status
  // window; a key or a click closes it, shows the status window and starts
  // the simulation, unless STOP was asked for.
  void titleWindow_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("titleState");
    QTest::addColumn<bool>("runsAfter");
    QTest::newRow("key") << QStringList{} << false << 1 << true;
    QTest::newRow("click") << QStringList{} << true << 1 << true;
    QTest::newRow("key, /STOP") << QStringList{"/STOP"} << false << 2 << false;
    QTest::newRow("click, /STOP") << QStringList{"/STOP"} << true << 2 << false;
  }
  void titleWindow() {
    QFETCH(QStringList, switches);
    QFETCH(bool, click);
    QFETCH(int, titleState);
    QFETCH(bool, runsAfter);
    Desktop d(options);
    QVERIFY(d.start(switches));
    QPointer<QtTitleWindow> title = d.shell.title();
    QVERIFY(title && title->isVisible());
    QCOMPARE(title->rect().size(), QSize(192, 256));
    QVERIFY(title->windowFlags() & Qt::FramelessWindowHint);  // a picture, not a window with a frame
    QCOMPARE(title->parentWidget(), d.status());
    QVERIFY(!d.status()->isVisible());
    QCOMPARE(d.program.titleState, titleState);
    QVERIFY(!d.program.clock.running());
    // Centred on the screen with 28 pixels kept free at the bottom.
    const QRect screen = QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -28);
    QVERIFY(qAbs(title->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(title->frameGeometry().center().y() - screen.center().y()) <= 1);
    // The picture is drawn: not the black background alone.
    const QImage picture = title->grab().toImage();
    int lit = 0;
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4) lit += qGray(picture.pixel(x, y)) > 40;
    QVERIFY2(lit > 100, "the title picture is not drawn");
    if (QTest::currentDataTag() == QByteArray("key")) shoot(title, "title_window");

    // Nothing runs while the title shows.
    const uint8_t seconds = d.program.clock.seconds;
    QTest::qWait(300);
    QCOMPARE(d.program.clock.seconds, seconds);

    if (click)
      QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(96, 128));
    else
      QTest::keyClick(title, Qt::Key_Space);
    QTRY_VERIFY(title.isNull());  // closed and deleted
    QTRY_VERIFY(d.status()->isVisible());
    QCOMPARE(d.program.titleState, 0);
    QCOMPARE(d.program.clock.running(), runsAfter);
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // The status window: 800 x 80, the time field follows the simulated
  // time while the simulation runs and stands still in STOP; the run field
  // and the plus key reach their commands.
  void statusWindowClockFields() {
    Desktop d(options);
    QVERIFY(d.start({"/Q"}));
    QtStatusWindow* status = d.status();
    QVERIFY(status->isVisible());
    QCOMPARE(status->size(), QSize(800, 80));
    QVERIFY(!(status->windowFlags() & Qt::WindowMaximizeButtonHint));  // fixed size: nothing to maximise
    QCOMPARE(status->windowTitle(), QStringLiteral("velk"));
    QVERIFY(d.program.clock.running());

    const QImage before = fieldPicture(status, 25);
    const int startSecond = d.program.clock.hours * 3600 + d.program.clock.minutes * 60 + d.program.clock.seconds;
    QTRY_VERIFY_WITH_TIMEOUT(fieldPicture(status, 25) != before, 10000);
    QVERIFY(d.program.clock.hours * 3600 + d.program.clock.minutes * 60 + d.program.clock.seconds != startSecond);
    shoot(status, "status_window");

    // The run field (26) toggles STOP.
    QTest::mouseClick(status, Qt::LeftButton, {}, centreOf(26));
    QVERIFY(!d.program.clock.running());
    QTest::qWait(50);  // the repaint after the last tick
    const QImage stopped = fieldPicture(status, 25);
    QTest::qWait(1500);  // more than a simulated second at speed step 1
    QCOMPARE(fieldPicture(status, 25), stopped);

    // The plus key of the main block raises the speed step, and the speed
    // field shows it.
    const int speed = d.program.clock.speed();
    const QImage speedField = fieldPicture(status, 24);
    QTest::keyClick(status, Qt::Key_Plus);
    QCOMPARE(d.program.clock.speed(), speed + 1);
    QTRY_VERIFY(fieldPicture(status, 24) != speedField);

    QTest::mouseClick(status, Qt::LeftButton, {}, centreOf(26));
    QVERIFY(d.program.clock.running());
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // A click on a clock field opens its dialog over the status window.
  void clockFieldsOpenTheirDialogs_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("caption");
    QTest::addColumn<QString>("shot");
    QTest::newRow("speed") << 24 << 1303 << "speed_dialog";
    QTest::newRow("time") << 25 << 1304 << "set_clock_dialog";
    QTest::newRow("alarm") << 27 << 1305 << "alarm_dialog";
  }
  void clockFieldsOpenTheirDialogs() {
    QFETCH(int, field);
    QFETCH(int, caption);
    QFETCH(QString, shot);
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    // The dialog as the program runs it (modal), not through the test hook.
    d.host().onShown = nullptr;
    QStringList shown;
    QWidget* owner = nullptr;
    onModal([&](QDialog* dlg) {
      auto closeOnFailure = qScopeGuard([dlg] {
        if (dlg->isVisible()) dlg->reject();
      });
      shown << dlg->windowTitle();
      owner = dlg->parentWidget();
      // While it runs, the pacer waits for it.
      if (!d.shell.modalOpen()) shown << "not modal";
      shoot(dlg, shot);
      // Clicks on the status window open nothing more meanwhile.
      onModal(
          [&](QDialog* nested) {
            if (nested == dlg) return;
            shown << "nested " + nested->windowTitle();
            nested->reject();
          },
          dlg);
      QTest::mouseClick(d.status(), Qt::LeftButton, {}, centreOf(25));
      QTest::mouseClick(d.status(), Qt::LeftButton, {}, centreOf(26));
      onPopup([&](QMenu*) { shown << "menu"; }, dlg);
      rightClick(d.status());
      QCOMPARE(QApplication::activeModalWidget(), dlg);
      dlg->findChild<QPushButton*>("c2")->click();  // Cancel
    });
    QTest::mouseClick(d.status(), Qt::LeftButton, {}, centreOf(field));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), qs(captionFromMenuText(d.program.texts.text(caption))));
    QCOMPARE(owner, d.status());
    QVERIFY(!d.shell.modalOpen());
    QVERIFY(!d.program.clock.running());
    // A window caption shows no mnemonic mark.
    QVERIFY2(!shown.first().contains('&'), qPrintable(shown.first()));
  }

  // OK in the speed dialog sets the speed step the status window shows.
  void speedDialogAppliesTheStep() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    d.host().onShown = [&](QWidget* dlg) {
      dlg->findChild<QLineEdit*>("c140")->setText("7");
      dlg->findChild<QPushButton*>("c1")->click();
    };
    QTest::mouseClick(d.status(), Qt::LeftButton, {}, centreOf(24));
    QCOMPARE(d.program.clock.speed(), 7);
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // A right click on the status window opens the main menu: the popups
  // with their captions from the language file, holding every command
  // (those the program does not run are disabled), with the run and clock items in their
  // current state; choosing an item runs its command.
  void mainMenu() {
    Desktop d(options);
    QVERIFY(d.start({"/Q"}));
    QVERIFY(d.program.clock.running());

    // What the menu must hold, from the menu model and the program.
    auto expected = [&d] {
      QStringList titles;
      QList<QStringList> popups;
      std::function<void(const std::vector<MenuEntry>&, QStringList&)> add = [&](const std::vector<MenuEntry>& entries,
                                                                                 QStringList& out) {
        for (const MenuEntry& e : entries) {
          if (!e.children.empty()) {
            QStringList sub;
            add(e.children, sub);
            if (!sub.isEmpty()) out << d.text(e.caption) + " >";
          } else if (!e.separator) {
            const bool second = e.altCaption && d.program.secondCaptionState(e.command);
            out << d.text(second ? e.altCaption : e.caption);
          }
        }
      };
      for (const MenuPopup& p : velk::mainMenu()) {
        QStringList items;
        add(p.entries, items);
        if (items.isEmpty()) continue;
        // The Windows menu ends with the windows by name.
        if (p.caption == 903) items << d.text(1090) << "&1 " + qs(d.program.windowTitle()) + " [1]";
        titles << d.text(p.caption);
        popups << items;
      }
      return std::make_pair(titles, popups);
    };

    bool seen = false;
    onPopup([&](QMenu* menu) {
      seen = true;
      const auto [titles, popups] = expected();
      QStringList gotTitles;
      QList<QStringList> gotPopups;
      for (QAction* a : menu->actions()) {
        QVERIFY(a->menu());
        gotTitles << a->menu()->title();
        QStringList items = entriesOf(a->menu());
        items.removeAll("-");
        gotPopups << items;
      }
      QCOMPARE(gotTitles, titles);
      QCOMPARE(gotPopups, popups);
      // Spelled as in velk.lng; the exit item carries its hot key.
      QVERIFY(gotTitles.contains("&Options"));
      QVERIFY(gotPopups.at(gotTitles.indexOf("&Options")).contains("&Stop the simulation"));
      QAction* exitItem = nullptr;
      for (QAction* a : menu->actions().first()->menu()->actions())
        if (a->text().startsWith(d.text(1009))) exitItem = a;
      QVERIFY(exitItem);
      QCOMPARE(exitItem->text(), d.text(1009) + "\tAlt+X");
      shoot(menu, "main_menu");
      QMenu* optionsMenu = menu->actions().at(gotTitles.indexOf("&Options"))->menu();
      optionsMenu->adjustSize();
      shoot(optionsMenu, "main_menu_options");
    });
    rightClick(d.status());
    QTRY_VERIFY(seen);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // The main menu does not pause the simulation; F1 in it closes it and
    // opens the help of the menus.
    bool pauses = true;
    auto* f1 = new QTimer(d.status());
    f1->setInterval(20);
    QObject::connect(f1, &QTimer::timeout, [&, f1] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      f1->stop();
      pauses = d.shell.modalOpen();
      QTest::keyClick(menu, Qt::Key_F1);
    });
    f1->start();
    rightClick(d.status());
    QTRY_VERIFY(!f1->isActive());
    QVERIFY(!pauses);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    auto& viewer = static_cast<QtHelpViewer&>(d.platform.help());
    QTRY_COMPARE(viewer.currentPage(), QString::fromStdU16String(helpTopicPage(kHelpTopicMenus)).mid(0));
    viewer.closeAll();

    // Choosing "Stop the simulation" stops it; the item then offers the start.
    bool done = false;
    auto choose = [&](int popupCaption, int itemCaption) {
      done = false;
      onPopup([&](QMenu* menu) {
        for (QAction* p : menu->actions())
          if (p->menu() && p->menu()->title() == d.text(popupCaption))
            for (QAction* a : p->menu()->actions())
              if (a->text().section('\t', 0, 0) == d.text(itemCaption)) {
                done = true;
                a->trigger();
              }
      });
      rightClick(d.status());
      QTRY_VERIFY(!QApplication::activePopupWidget());
    };
    choose(905, 1301);
    QVERIFY(done);
    QTRY_VERIFY(!d.program.clock.running());
    choose(905, 1302);
    QVERIFY(done);
    QTRY_VERIFY(d.program.clock.running());
    // "Show clock" opens the clock window; the item then closes it.
    choose(903, 1088);
    QVERIFY(done);
    QTRY_VERIFY(d.shell.clockWindowShown());
    choose(903, 1089);
    QVERIFY(done);
    QTRY_VERIFY(!d.shell.clockWindowShown());
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // The clock window (command 406): opens centred at its default size,
  // keeps the rectangle it is moved and sized to, closes on the command,
  // and opens again at the next start when it was open at the end.
  void clockWindow() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
      Desktop d(options);
      QVERIFY(d.start({"/Q"}));
      QVERIFY(!d.shell.clockWindowShown());
      QVERIFY(d.program.command(406));
      QPointer<QtClockWindow> clock = d.shell.clock();
      QVERIFY(clock && clock->isVisible());
      QCOMPARE(clock->parentWidget(), d.status());
      QVERIFY(clock->windowFlags() & Qt::WindowStaysOnTopHint);
      QCOMPARE(clock->size(), QSize(140, 60));
      // Centred (within the width of the window frame).
      QVERIFY(qAbs(clock->frameGeometry().center().x() - area.center().x()) <= 4);
      QVERIFY(qAbs(clock->frameGeometry().center().y() - area.center().y()) <= 4);
      QVERIFY(d.program.options.clockOpen);
      shoot(clock, "clock_window");
      // A dialog opened where the clock sits stays above it.
      bool above = false;
      d.host().onShown = [&](QWidget* dlg) {
        above = dlg->windowFlags() & Qt::WindowStaysOnTopHint;
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
      };
      QVERIFY(d.program.command(385));  // the speed dialog
      QVERIFY(above);
      d.host().onShown = [&](QWidget* dlg) {
        d.unexpected << dlg->windowTitle();
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
      };

      clock->move(area.left() + 40, area.top() + 30);
      clock->resize(220, 90);
      QTRY_COMPARE(d.program.options.clockX, area.left() + 40);
      QCOMPARE(d.program.options.clockY, area.top() + 30);
      QCOMPARE(d.program.options.clockWidth, 220);
      QCOMPARE(d.program.options.clockHeight, 90);
      shoot(clock, "clock_window_large");

      QVERIFY(d.program.command(406));  // closed by the user
      QVERIFY(!clock->isVisible());
      QVERIFY(!d.program.options.clockOpen);
      QVERIFY(d.program.command(406));
      QVERIFY(clock->isVisible());
      QCOMPARE(clock->pos(), QPoint(area.left() + 40, area.top() + 30));
      QCOMPARE(clock->size(), QSize(220, 90));
      QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
      // The end of the program closes it but keeps it open for next time.
      QVERIFY(d.status()->close());
      QVERIFY(d.closed);
      QVERIFY(!clock->isVisible());
    }
    QVERIFY(QFileInfo::exists(options));
    Desktop next(options);
    QVERIFY(next.start({"/Q"}));
    QVERIFY(next.shell.clockWindowShown());
    QCOMPARE(next.shell.clock()->pos(), QPoint(area.left() + 40, area.top() + 30));
    QCOMPARE(next.shell.clock()->size(), QSize(220, 90));
    QVERIFY2(next.unexpected.isEmpty(), qPrintable(next.unexpected.join("; ")));
  }

  // Info boxes: centred over the status window, at least as wide as their
  // label needs, stacked, Escape marks a box with a cancel line, closing
  // gives the focus back.
  void infoBoxes() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    InfoBoxes& boxes = d.program.infoBoxes;
    auto window = [](int index) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QString("infobox%1").arg(index)) return w;
      return static_cast<QWidget*>(nullptr);
    };
    const std::u16string label = u"Reading harbour.nt3";
    QCOMPARE(boxes.open(label, u"", 12, false), 0);
    QWidget* box = window(0);
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->size(), QSize((int(label.size()) + 12 + 11) * 8, 96));
    const QRect owner = d.status()->frameGeometry();
    QVERIFY(qAbs(box->geometry().center().x() - owner.center().x()) <= 1);
    QVERIFY(qAbs(box->geometry().center().y() - owner.center().y()) <= 1);
    boxes.update(u"120400");
    shoot(box, "info_box");

    QCOMPARE(boxes.open(u"Searching", u"", 4, true), 1);
    QWidget* second = window(1);
    QVERIFY(second && second->isVisible());
    shoot(second, "info_box_cancel_line");
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(boxes.cancelled());

    const int focusBefore = d.focusBackCalls;
    boxes.close();
    QVERIFY(!window(1));
    QVERIFY(window(0) && window(0)->isVisible());
    QCOMPARE(d.focusBackCalls, focusBefore + 1);
    boxes.close();
    QVERIFY(!window(0));
    QCOMPARE(boxes.count(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), d.status());
  }

  // The program itself (not this test's copy of its window wiring):
  // started on the offscreen platform, it shows the title window, or with
  // /Q the status window, and ends normally after saving their pictures.
  void realProgramShowsItsWindows_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::newRow("title") << QStringList{} << "title" << QSize(192, 256);
    QTest::newRow("/Q") << QStringList{"/Q"} << "status" << QSize(800, 80);
  }
  void realProgramShowsItsWindows() {
    QFETCH(QStringList, switches);
    QFETCH(QString, window);
    QFETCH(QSize, size);
    const QString velk = kProgramDir + "/velk";
    if (!QFileInfo(velk).isExecutable()) QSKIP("velk has not been built");
    const QString pictures = dir.filePath("pictures");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELK_SCREENSHOT_DIR", pictures);
    env.insert("VELK_SCREENSHOT_DELAY_MS", "500");
    env.insert("XDG_RUNTIME_DIR", dir.path());  // the single-instance lock of this run only
    env.insert("XDG_CONFIG_HOME", dir.path());
    p.setProcessEnvironment(env);
    p.start(velk, QStringList{"/I=" + options} + switches);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QImage shot(pictures + "/" + window + ".png");
    QVERIFY2(!shot.isNull(), qPrintable(QDir(pictures).entryList().join(", ")));
    QCOMPARE(shot.size(), size);
    QVERIFY(QFileInfo::exists(options));  // the options file is written at the end
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
