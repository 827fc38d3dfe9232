// The system file dialog of the Qt backend: filters, the Help and options
// buttons, the chosen name and filter.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "program/qt/qt_platform.h"
#include "program/qt/qt_text.h"

using namespace velk;

class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonsFiltersAndChoice() {
    QTemporaryDir dir;
    // An empty file is created so that selectFile below names a file that exists in the dialog's
    // directory.
    QFile f(dir.path() + "/harbour.nt3");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    QtPlatform platform;
    int helpTopic = 0, optionsPressed = 0;
    platform.files().onHelp = [&](int topic) { helpTopic = topic; };
    FileDialogRequest r;
    r.title = u"Open layout";
    r.filterName = u"Layouts";
    r.defaultExt = u"nt3";
    r.directory = us(dir.path());
    r.helpTopic = 42001;
    r.optionsCaption = u"Options...";
    r.onOptions = [&] { ++optionsPressed; };

    // The checks run from a zero-delay timer because platform.files().run blocks in the dialog's
    // modal loop, so the timer fires only once that dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      QCOMPARE(d->windowTitle(), QString("Open layout"));
      // The first filter is built from filterName and defaultExt: "Layouts" and "nt3" give
      // "Layouts (*.nt3)".
      QCOMPARE(d->nameFilters().first(), QString("Layouts (*.nt3)"));
      auto* help = d->findChild<QPushButton*>("help");
      QVERIFY(help);
      help->click();
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == "Options...") b->click();
      QDir().mkpath(VELK_SHOT_DIR);
      d->grab().save(QString(VELK_SHOT_DIR) + "/file_dialog.png");
      d->selectFile(dir.path() + "/harbour.nt3");
      // Queued, so accept runs after this lambda returns, back inside the dialog's loop.
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    QVERIFY(platform.files().run(r));
    QCOMPARE(helpTopic, 42001);
    QCOMPARE(optionsPressed, 1);
    QCOMPARE(qs(r.fileName), dir.path() + "/harbour.nt3");
    // The dialog's first filter was chosen, and it is reported as 1, so the index counts from one.
    QCOMPARE(r.filterIndex, 1);
  }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
