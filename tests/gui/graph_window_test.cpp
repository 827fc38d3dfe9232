// The graphic timetable window on the offscreen platform: after an hour of
// the start example it draws the line's trains and lists the time point's
// punctuality; the picture goes to the screenshots.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "gui_desktop.h"
#include "program/qt/qt_graph_window.h"

using namespace velk;

namespace {
using test::Desktop;
using test::kProgramDir;
using test::shoot;
}  // namespace

class GraphWindowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }
  void showsTheStartExamplesTrainsAndPunctuality() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    d.program.clock.forceRunning(true);
    for (int i = 0; i < 3600 * 100; ++i) d.program.clock.clock_tick();
    d.program.clock.forceRunning(false);
    QVERIFY(d.program.command(475));
    QtGraphWindow* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* g = qobject_cast<QtGraphWindow*>(top); g && g->isVisible()) w = g;
    QVERIFY(w);
    // The chart has a picture with the trains' colours in it.
    auto* scroll = w->findChild<QScrollArea*>();
    QVERIFY(scroll && scroll->widget());
    const QImage chart = scroll->widget()->grab().toImage();
    QVERIFY(chart.width() > 300 && chart.height() > 100);
    int coloured = 0;
    for (int y = 0; y < chart.height(); ++y)
      for (int x = 0; x < chart.width(); ++x) {
        const QRgb p = chart.pixel(x, y);
        if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
      }
    QVERIFY(coloured > 200);
    // The punctuality table names the time point.
    auto* table = w->findChild<QTableWidget*>();
    QVERIFY(table && table->rowCount() >= 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Halt"));
    QVERIFY(table->item(0, 2)->text().toInt() >= 3);
    QTest::qWait(50);
    shoot(w, "graphic_timetable_window");
    // The place picker offers the places the run knows; ticking one puts
    // it into the list of places, and the chart shows that row alone.
    QToolButton* pick = nullptr;
    for (QToolButton* b : w->findChildren<QToolButton*>())
      if (b->text() == QStringLiteral("Pick places")) pick = b;
    QVERIFY(pick && pick->menu());
    Q_EMIT pick->menu()->aboutToShow();
    QAction* halt = nullptr;
    for (QAction* a : pick->menu()->actions())
      if (a->text() == QStringLiteral("Halt")) halt = a;
    QVERIFY(halt);
    QVERIFY(pick->menu()->actions().size() >= 2);
    const int tall = scroll->widget()->height();
    halt->setChecked(true);
    auto* places = w->findChild<QLineEdit*>();
    QVERIFY(places);
    QCOMPARE(places->text(), QStringLiteral("Halt"));
    QVERIFY(scroll->widget()->height() < tall);
    // A second command shows the same window again.
    QVERIFY(d.program.command(475));
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<QtGraphWindow*>(top) != nullptr;
    QCOMPARE(windows, 1);
    w->close();
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(GraphWindowTest)
#include "graph_window_test.moc"
