// Layout texts and info points in the edit windows on the offscreen
// platform: the texts are painted over the track view in their colours
// (and not when option Txte is off), the info point marks show, the next
// info point command moves the cursor, and an info point reached by a
// manually driven train opens a window of its own. The pictures go to the
// screenshots.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "gui_desktop.h"
#include "installations/texts/text_dialogs.h"
#include "program/commands/menu_model.h"
#include "trains/train_system.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

bool hasColour(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
  return false;
}

}  // namespace

#define ASSERT_TEXT(run, expected)                                                                 \
  do {                                                                                             \
    const TextRun* r_ = (run);                                                                     \
    QVERIFY(r_);                                                                                   \
    QCOMPARE(QString::fromStdU16String(r_->chars).trimmed(), QString::fromStdU16String(expected)); \
  } while (0)

class NotesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }

  void textsAndInfoPointsShowInTheTrackView() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QtEditWindow* w = d.window(0);
    QVERIFY(w);
    QVERIFY(d.program.command(347));  // track view zoom 2
    const View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    LayoutNotes& notes = d.program.notes();
    const int x = v.originX + 2, y = v.originY + 1;
    QCOMPARE(notes.texts.writeFrom(x, y, 0, u"Velk Central", 0, 0x40000000 | 0xB00000, 0x40000000 | 0xFFF4C0), 0);
    QCOMPARE(notes.texts.writeFrom(x, y + 2, 0, u"harbour branch", 0, kTextColourDefault, kTextColourDefault), 0);
    QCOMPARE(notes.info.set(x + 1, y + 4, 0, u"Level crossing: sound the horn."), 0);
    QCOMPARE(notes.info.set(x + 6, y + 4, 0, u"Siding for the goods trains"), 0);
    d.program.display->RedrawAllViews(kRedrawEveryView);
    QTest::qWait(400);  // a few frames: the marks are composed into the buffer
    QVERIFY(v.ready);
    QVERIFY(!d.program.textLabels(0).empty());
    w->viewWidget()->repaint();
    const QImage shown = w->viewWidget()->grab().toImage();
    QVERIFY(hasColour(shown, qRgb(0xFF, 0xF4, 0xC0)));  // the fixed background
    shoot(w, "texts_and_info_points");
    // Option Txte "N" hides the texts.
    d.program.options.setRaw("Txte", u"N");
    QVERIFY(d.program.textLabels(0).empty());
    w->viewWidget()->repaint();
    QVERIFY(!hasColour(w->viewWidget()->grab().toImage(), qRgb(0xFF, 0xF4, 0xC0)));
    d.program.options.setRaw("Txte", u"T");
    // The next info point, in reading order, wrapping round.
    QVERIFY(d.program.commandEnabled(330));
    d.program.views->setViewCursor(0, x, y + 4, 0);
    QVERIFY(d.program.command(330));
    QCOMPARE(v.cursorX, x + 1);
    QVERIFY(d.program.command(330));
    QCOMPARE(v.cursorX, x + 6);
    QVERIFY(d.program.secondCaptionState(499));  // "Edit info point" in the context menu
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // Command 308 opens the text dialog on the cursor cell's text; OK writes
  // it as one step that undo takes back.
  void theTextDialogEditsAtTheCursor() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QVERIFY(d.program.command(347));
    const View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    LayoutNotes& notes = d.program.notes();
    const int x = v.originX + 2, y = v.originY + 1;
    notes.texts.writeFrom(x, y, 0, u"Velk Central", 0, 0x40000000 | 0xB00000, 0x40000000 | 0xFFF4C0);
    d.program.views->setViewCursor(0, x, y, 0);
    bool shown = false;
    d.host().onShown = [&](QWidget* dlg) {
      shown = true;
      auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("c%1").arg(kCtlTextText));
      QVERIFY(edit);
      QCOMPARE(edit->text(), QStringLiteral("Velk Central"));
      shoot(dlg, "dialog_layout_text");
      edit->setText("Velk Hbf");
      QTimer::singleShot(0, dlg, [dlg] { dlg->findChild<QPushButton*>(QStringLiteral("c1"))->click(); });
    };
    QVERIFY(d.program.command(308));
    QVERIFY(shown);
    ASSERT_TEXT(notes.texts.runAt(x, y, 0), u"Velk Hbf");
    QCOMPARE(notes.texts.runAt(x + 2, y, 0), nullptr);
    QVERIFY(d.program.command(kCommandUndo));
    ASSERT_TEXT(notes.texts.runAt(x, y, 0), u"Velk Central");
  }

  void aManualTrainOpensTheInfoText() {
    Desktop d(options);
    QVERIFY(d.start({"/Q"}));
    TrainSystem& trains = d.program.trains();
    QVERIFY(trains.trainCount() >= 1);
    Train& t = *trains.trains().front();
    t.flags |= kTrainManual;
    // An info point on the cells ahead of the train: the next cells it
    // enters along its way are found by letting it run.
    const CellEntry start = t.cells.front();
    LayoutNotes& notes = d.program.notes();
    QTRY_VERIFY_WITH_TIMEOUT(t.cells.front().x != start.x || t.cells.front().y != start.y, 20000);
    const CellEntry next = t.cells.front();
    // Put a point on every track cell of the row ahead: the train meets one.
    for (int k = 1; k <= 12; ++k)
      if (d.program.world.grid.symbol(next.x + k * t.dx, next.y + k * t.dy, next.level) != kCellEmpty)
        notes.info.set(next.x + k * t.dx, next.y + k * t.dy, next.level, u"Slow down: works on the line.");
    QTRY_VERIFY_WITH_TIMEOUT(d.shell.notesOpen() > 0, 30000);
    QVERIFY(!notes.reached.empty());
    QWidget* note = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "note" && top->isVisible()) note = top;
    QVERIFY(note);
    QVERIFY(!note->isModal());
    shoot(note, "info_point_reached");
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(NotesTest)
#include "notes_test.moc"
