// The train form and the dispatcher message list on the offscreen
// platform, opened through their commands, with screenshots.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_desktop.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

}  // namespace

class TrainDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }

  void trainFormAndDispatcherList() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QVERIFY(d.window(0));
    TrainSystem& trains = d.program.trains();
    QVERIFY(trains.trainCount() > 0);
    Train* t = trains.trains().front().get();
    QVERIFY(!t->cells.empty());

    QStringList shown;
    QString shot;
    d.host().onShown = [&](QWidget* dlg) {
      shown << dlg->windowTitle();
      QTimer::singleShot(50, dlg, [dlg, &shot] {
        if (!shot.isEmpty()) shoot(dlg, shot);
        static_cast<QDialog*>(dlg)->done(2);
      });
    };

    // The train at the cursor opens its form (context menu command 501).
    // A train that covers a cell (the start example's trains may still
    // wait at their depot exit: let them move out).
    CellEntry head;
    bool found = false;
    auto findCovering = [&] {
      for (const auto& u : trains.trains())
        for (const CellEntry& e : u->cells)
          if (!found && e.covers()) {
            t = u.get();
            head = e;
            found = true;
          }
      return found;
    };
    if (!findCovering()) {
      d.program.runControl(2);
      QTRY_VERIFY_WITH_TIMEOUT(findCovering(), 30000);
      d.program.runControl(1);
    }
    QVERIFY(found);
    d.program.views->activate(0);
    d.program.views->setViewCursor(0, head.x, head.y, head.level);
    QVERIFY(d.program.trainAtCursor() == t);
    QVERIFY(d.program.commandEnabled(501));
    shot = "train_dialog";
    QVERIFY(d.program.command(501));
    QTRY_COMPARE(shown.size(), 1);

    // A message in the list; the list opens and the envelope shows it.
    QVERIFY(trains.dispatcher.post(7, head.x, head.y, 0, t->number, static_cast<int32_t>(t->homeLine),
                                   static_cast<int32_t>(t->homeLine), head.level) == 0);
    QVERIFY(trains.dispatcher.unread());
    shot = "dispatcher_list";
    QVERIFY(d.program.command(430));
    QTRY_COMPARE(shown.size(), 2);
    QVERIFY(!trains.dispatcher.unread());
    QVERIFY(shown[1].contains("1"));
    d.host().onShown = nullptr;
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(TrainDialogsTest)
#include "train_dialogs_test.moc"
