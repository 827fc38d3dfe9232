// Keyboard building in an edit window on the offscreen platform: the hot
// keys choose cursor advance and the track kind, a letter the page, digits
// build a line of track; Ctrl+Z takes it back step by step, Ctrl+Y puts it
// again, and the status window describes the choice.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include "edit/building.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_desktop.h"
#include "program/qt/qt_status_window.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

}  // namespace

class BuildingTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }

  void buildALineWithKeysUndoAndRedo() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QtEditWindow* w = d.window(0);
    QVERIFY(w && w->isVisible());
    Program& p = d.program;
    const View& v = *p.display->view(0);
    QTRY_VERIFY(v.ready);
    QWidget* view = w->viewWidget();
    const TrackGrid& grid = p.world.grid;

    // An empty stretch beside the start example.
    const int x0 = v.cursorX - 4, y0 = v.cursorY + 6, level = v.level;
    QVERIFY(p.views->setViewCursor(0, x0, y0, level));
    for (int i = 0; i < 8; ++i) QCOMPARE(grid.get(x0 + i, y0, level), kCellEmpty);
    const size_t stepsBefore = p.editLog->undoCount();

    // Page A of set 1 (a letter), cursor advance on (F10), kind 1.
    QTest::keyClick(view, Qt::Key_A);
    QCOMPARE(p.buildingState().set, 0);
    QCOMPARE(p.buildingFieldText(2), std::u16string(u"A"));
    if (!p.buildingState().advance) QTest::keyClick(view, Qt::Key_F10);
    QVERIFY(p.buildingState().advance);
    QCOMPARE(p.buildingState().kind, 1);

    // Four straight cells; the cursor moves on to the right each time.
    QTest::keyClicks(view, "1111");
    for (int i = 0; i < 4; ++i) QCOMPARE(grid.get(x0 + i, y0, level), uint16_t(0));
    QCOMPARE(v.cursorX, x0 + 4);
    // F9: the next track kind; the status field names it.
    QTest::keyClick(view, Qt::Key_F9);
    QCOMPARE(p.buildingState().kind, 2);
    QVERIFY(p.buildingFieldText(1).find(p.texts.text(5212)) != std::u16string::npos);
    QCOMPARE(p.options.buildVariant, 2u);
    QTest::keyClick(view, Qt::Key_1);
    QCOMPARE(grid.get(x0 + 4, y0, level), uint16_t(512));
    QCOMPARE(p.editLog->undoCount(), stepsBefore + 5);
    // A letter no page of the set has builds nothing and changes no page.
    QTest::keyClick(view, Qt::Key_Z);
    QCOMPARE(p.buildingFieldText(2), std::u16string(u"A"));
    QCOMPARE(p.editLog->undoCount(), stepsBefore + 5);
    QTRY_VERIFY(v.ready);
    QTest::qWait(100);
    shoot(w, "building_track");

    // Ctrl+Z undoes one digit at a time; Ctrl+Y redoes.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grid.get(x0 + 4, y0, level), kCellEmpty);
    QCOMPARE(grid.get(x0 + 3, y0, level), uint16_t(0));
    for (int i = 0; i < 4; ++i) QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) QCOMPARE(grid.get(x0 + i, y0, level), kCellEmpty);
    for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) QCOMPARE(grid.get(x0 + i, y0, level), uint16_t(0));
    QCOMPARE(grid.get(x0 + 4, y0, level), uint16_t(512));
    QVERIFY(p.world.file.modified);

    // Digit 0 empties the cell at the cursor.
    QVERIFY(p.views->setViewCursor(0, x0 + 1, y0, level));
    QTest::keyClick(view, Qt::Key_0);
    QCOMPARE(grid.get(x0 + 1, y0, level), kCellEmpty);
    QCOMPARE(v.cursorX, x0 + 2);
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // Building over a signal with the overwrite warning on asks once; a "no"
  // (the box closed) keeps the signal.
  void overwritingASignalAsks() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    Program& p = d.program;
    QtEditWindow* w = d.window(0);
    QVERIFY(w);
    const View& v = *p.display->view(0);
    QTRY_VERIFY(v.ready);
    QWidget* view = w->viewWidget();
    const int x = v.cursorX + 3, y = v.cursorY + 9, level = v.level;
    QVERIFY(p.views->setViewCursor(0, x, y, level));
    p.buildingState().set = 1;
    p.buildingState().kind = 1;
    QTest::keyClick(view, Qt::Key_H);  // main signals
    // The new signal's element dialog opens; cancelled (the fixture closes
    // it), the cell stays as it was and no element is left behind.
    const size_t elements = p.installations().signals.elements().size();
    const uint16_t before = p.world.grid.get(x, y, level);
    const size_t steps = p.editLog->undoCount();
    QTest::keyClick(view, Qt::Key_1);
    QCOMPARE(d.unexpected.size(), 1);
    QCOMPARE(p.world.grid.get(x, y, level), before);
    QVERIFY(!p.installations().signals.signalAt(x, y, level));
    QVERIFY(!p.installations().signals.elementAt(x, y, level));
    QCOMPARE(p.installations().signals.elements().size(), elements);
    QCOMPARE(p.editLog->undoCount(), steps);
    d.unexpected.clear();
    // Confirmed with OK, the signal is built.
    d.host().onShown = [](QWidget* dlg) {
      QTimer::singleShot(0, dlg, [dlg] { dlg->findChild<QPushButton*>(QStringLiteral("c1"))->click(); });
    };
    QVERIFY(p.views->setViewCursor(0, x, y, level));
    QTest::keyClick(view, Qt::Key_1);
    const uint16_t signal = p.world.grid.get(x, y, level);
    QCOMPARE(signal, uint16_t(440));
    QVERIFY(p.installations().signals.signalAt(x, y, level));
    QCOMPARE(p.installations().signals.elements().size(), elements + 1);
    d.host().onShown = [&d](QWidget* dlg) {
      d.unexpected << dlg->windowTitle();
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
    p.options.warnOverwrite = true;
    QVERIFY(p.views->setViewCursor(0, x, y, level));
    p.buildingState().set = 0;
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_1);
    QCOMPARE(d.unexpected.size(), 1);
    QCOMPARE(p.world.grid.get(x, y, level), signal);
    QVERIFY(p.installations().signals.signalAt(x, y, level));
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(BuildingTest)
#include "building_test.moc"
