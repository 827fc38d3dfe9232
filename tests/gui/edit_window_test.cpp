// The edit windows on the offscreen platform, started on the real program
// directory with the start example: the window shows the core's buffer,
// keys and clicks move the cursor, the menus change kind and zoom, and the
// pictures of each kind go to the screenshots.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "base/utf.h"
#include "frame/options/options.h"
#include "gui_desktop.h"
#include "installations/texts/text_overlay.h"
#include "program/commands/status_fields.h"
#include "program/qt/qt_status_window.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

// The widget shows exactly the core's buffer (its top-left client part),
// apart from the cursor frame painted over it.
QRect cursorFrameOf(const Program& p, const View& v) {
  for (int s = 0; s < kViewSlots; ++s) {
    int l = 0, t = 0, w = 0, h = 0;
    if (p.display->view(s) == &v && p.cursorFrame(s, l, t, w, h)) return QRect(l, t, w, h).adjusted(-2, -2, 2, 2);
  }
  return {};
}

// The cells of the first view that carry layout texts (the window paints
// them over the buffer).
std::vector<QRect> noteRects(const Program& p) {
  std::vector<QRect> out;
  for (const TextCellLabel& l : p.textLabels(0)) out.emplace_back(l.x, l.y, l.width, l.height);
  return out;
}

bool showsBuffer(QtEditWindow* w, const View& v, const QRect& skip = {}, const std::vector<QRect>& notes = {}) {
  QWidget* view = w->viewWidget();
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.width() > v.width || shown.height() > v.height) return false;
  auto onNote = [&](int x, int y) {
    for (const QRect& r : notes)
      if (r.contains(x, y)) return true;
    return false;
  };
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 5)
      if (!skip.contains(x, y) && !onNote(x, y) &&
          (shown.pixel(x, y) & 0xFFFFFF) != (v.pixels[size_t(y) * size_t(v.width) + size_t(x)] & 0xFFFFFF))
        return false;
  return true;
}

}  // namespace

class EditWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }

  void startExampleInAnEditWindow() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QtEditWindow* w = d.window(0);
    QVERIFY(w && w->isVisible());
    QVERIFY(d.program.views->active() == 0);
    QCOMPARE(w->menuBar()->actions().size(), 7);  // the seven popups of the main menu
    // The first start shows the example's trains up close, round its cursor.
    QCOMPARE(d.program.display->view(0)->zoom, 2);
    QCOMPARE(d.program.display->view(0)->cursorX, int(d.program.world.general.viewCursor.x));
    QVERIFY(d.program.command(337));
    QCOMPARE(d.program.display->view(0)->zoom, 1);
    const View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    QTRY_VERIFY(showsBuffer(w, v, cursorFrameOf(d.program, v), noteRects(d.program)));
    shoot(w, "edit_window_track_zoom1");

    // Keys: the arrow keys move the cursor; the status field shows it.
    QWidget* view = w->viewWidget();
    const int x0 = v.cursorX;
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(v.cursorX, x0 + 2);
    QVERIFY(d.program.views->cursorText().find(us(QString::number(x0 + 2))) != std::u16string::npos);
    // A click puts the cursor on the cell under the pointer.
    int cx = 0, cy = 0;
    QVERIFY(d.program.views->cellAt(0, 100, 50, cx, cy));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 50));
    QCOMPARE(v.cursorX, cx);
    QCOMPARE(v.cursorY, cy);
    // Back to where the keys left it.
    QVERIFY(d.program.command(313));
    QCOMPARE(v.cursorX, x0 + 2);

    // Zoom in and out through the commands the menus run.
    for (int z : {2, 4}) {
      QVERIFY(d.program.command(336));
      QCOMPARE(d.program.display->view(0)->zoom, z);
      QTRY_VERIFY(showsBuffer(w, *d.program.display->view(0), cursorFrameOf(d.program, *d.program.display->view(0)),
                              noteRects(d.program)));
      shoot(w, QString("edit_window_track_zoom%1").arg(z));
    }
    QVERIFY(d.program.command(349));  // overview zoom 1
    QCOMPARE(d.program.display->view(0)->kind, ViewKind::Overview);
    QTRY_VERIFY(showsBuffer(w, *d.program.display->view(0), cursorFrameOf(d.program, *d.program.display->view(0)),
                            noteRects(d.program)));
    shoot(w, "edit_window_overview");
    QVERIFY(d.program.command(355));  // map zoom 4
    QCOMPARE(d.program.display->view(0)->kind, ViewKind::Map);
    shoot(w, "edit_window_map");

    // A second window; the status window names the active one.
    QVERIFY(d.program.command(400));
    QVERIFY(d.window(1));
    QCOMPARE(d.program.views->count(), 2);
    QCOMPARE(d.program.views->active(), 1);
    QVERIFY(d.program.views->cursorText().find(u"[2]") != std::u16string::npos);
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // With the simulation running the example's trains show in the track view
  // and move: the cells under a train's head differ from the empty track,
  // and the window keeps showing the core's buffer.
  void trainsShowAndMove() {
    Desktop d(options);
    QVERIFY(d.start({"/Q"}));
    QtEditWindow* w = d.window(0);
    QVERIFY(w);
    QVERIFY(d.program.command(348));  // track view zoom 1
    const View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    TrainSystem& trains = d.program.trains();
    QVERIFY(trains.trainCount() >= 1);
    const Train& t = *trains.trains().front();
    QVERIFY(!t.cells.empty());
    const CellEntry start = t.cells.front();
    QTRY_VERIFY_WITH_TIMEOUT(t.cells.front().x != start.x || t.cells.front().y != start.y, 20000);
    QVERIFY(d.program.trainPainter->piecesAt(t.cells.front().x, t.cells.front().y, t.cells.front().level));
    QVERIFY(d.program.trainPainter->builds() > 0);
    QTRY_VERIFY(showsBuffer(w, v, cursorFrameOf(d.program, v), noteRects(d.program)));
    shoot(w, "edit_window_trains");
    d.program.runControl(1);          // stopped, so the picture shows the head where the cursor is
    QVERIFY(d.program.command(346));  // track view zoom 4, on the train
    d.program.views->setViewCursor(0, t.cells.front().x, t.cells.front().y, t.cells.front().level);
    QTRY_VERIFY(showsBuffer(w, v, cursorFrameOf(d.program, v), noteRects(d.program)));
    // The train labels are painted over the picture.
    const QImage unlabelled = w->viewWidget()->grab().toImage();
    d.program.options.setRaw("ZugTxte", u"1");
    QVERIFY(!d.program.trainLabels(0).empty());
    w->viewWidget()->repaint();
    QVERIFY(w->viewWidget()->grab().toImage() != unlabelled);
    shoot(w, "edit_window_trains_zoom4");
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // The status window opens at the top of the work area and the first edit
  // window below it; activated, it is the current window, so F6 goes on
  // to the first edit window and Ctrl+F6 to the last; the Windows menu names
  // it; Arrange puts it at the top with the edit windows tiled below.
  void statusWindowIsInSightAndCurrentWhenActivated() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QWidget* status = d.shell.status();
    QVERIFY(status && status->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(status->frameGeometry().top(), area.top());
    QtEditWindow* first = d.window(0);
    QVERIFY(first);
    QVERIFY(first->frameGeometry().top() >= status->frameGeometry().bottom());
    QVERIFY(!first->frameGeometry().intersects(status->frameGeometry()));

    for (int i = 0; i < 5; ++i) QVERIFY(d.program.command(400));
    QCOMPARE(d.program.views->count(), 6);
    QCOMPARE(d.program.views->active(), 5);
    QVERIFY(d.program.command(512));  // Alt+0: the status window
    QCOMPARE(d.program.views->active(), -1);
    QVERIFY(d.program.command(402));  // F6
    QCOMPARE(d.program.views->active(), 0);
    QVERIFY(d.program.command(512));
    QVERIFY(d.program.command(403));  // Ctrl+F6
    QCOMPARE(d.program.views->active(), 5);
    QVERIFY(d.program.command(403));
    QCOMPARE(d.program.views->active(), 4);
    // Activated by the user (a click on it), the status window is current.
    status->activateWindow();
    QTRY_COMPARE(d.program.views->active(), -1);
    QVERIFY(d.program.command(402));
    QCOMPARE(d.program.views->active(), 0);

    // The Windows menu lists the status window and the edit windows.
    QMenu* windows = nullptr;
    for (QAction* a : d.window(0)->menuBar()->actions())
      if (a->menu() && a->text() == qs(d.program.texts.text(903))) windows = a->menu();
    QVERIFY(windows);
    Q_EMIT windows->aboutToShow();
    QStringList items;
    for (QAction* a : windows->actions()) items << a->text();
    QVERIFY2(items.join("|").contains(qs(d.program.texts.text(1090))), qPrintable(items.join("|")));
    QVERIFY2(items.join("|").contains("[6]"), qPrintable(items.join("|")));

    // Arrange: the status window at the top, the six windows tiled below.
    status->move(area.left() + 100, area.top() + 300);
    QVERIFY(d.program.command(404));
    QCOMPARE(status->frameGeometry().top(), area.top());
    for (int s = 0; s < 6; ++s) {
      QVERIFY(d.window(s)->frameGeometry().top() >= status->frameGeometry().bottom());
      QVERIFY(d.window(s)->frameGeometry().bottom() <= area.bottom());
    }
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // A window place saved on a larger (or scaled) screen comes back inside
  // this one's work area, and so does the status window's.
  void savedPlacesAreKeptOnTheScreen() {
    const std::string text = "[VELK_386]\r\nFenster0=S,5000,4000\r\nFenster1=60,50,6000,4000,N,2,G\r\n";
    const std::string bytes = encodeOptionsFile(utf8ToUtf16(text));
    QFile f(options);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QtEditWindow* w = d.window(0);
    QVERIFY(w);
    auto shownAs = [](const QRect& r) {
      return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(shownAs(area) + " / " + shownAs(w->frameGeometry())));
    // (The status window is as wide as this test's screen: its top-left
    // corner and its height are what can be kept inside.)
    const QRect status = d.shell.status()->frameGeometry();
    QVERIFY2(area.contains(status.topLeft()) && status.bottom() <= area.bottom(), qPrintable(shownAs(status)));
    QFile::remove(options);
  }

  // What the core draws into a view (a train moving, an animation step, an
  // undo) is presented by the window's frame timer with no input at all:
  // the view's dirty mark is taken and the widget repainted.
  void coreDrawingIsPresentedWithoutInput() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    QTRY_VERIFY(!v.dirty);
    int paints = 0;
    struct PaintCounter : QObject {
      int& n;
      explicit PaintCounter(int& count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
      }
    } counter(paints);
    d.window(0)->viewWidget()->installEventFilter(&counter);
    d.program.display->RedrawCell(v.cursorX, v.cursorY, v.level, kRedrawAll);
    QVERIFY(v.dirty);
    QTRY_VERIFY_WITH_TIMEOUT(!v.dirty, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(paints > 0, 1000);
    d.window(0)->viewWidget()->removeEventFilter(&counter);
  }

  // Every edit window names the layout once it has a name (Save as, Open).
  void editWindowsNameTheLayout() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QVERIFY(d.program.command(400));
    const QString path = dir.path() + "/named.nt3";
    QVERIFY(d.program.layoutCommands.saveTo(us(path)));
    for (int s = 0; s < 2; ++s) {
      QVERIFY2(d.window(s)->windowTitle().contains("named.nt3"), qPrintable(d.window(s)->windowTitle()));
      QVERIFY(d.window(s)->windowTitle().endsWith(QString("[%1]").arg(s + 1)));
    }
    QFile::remove(path);
  }

  void windowsAreKeptInTheOptions() {
    {
      Desktop d(options);
      QVERIFY(d.start({"/Q", "/STOP"}));
      QVERIFY(d.program.command(347));  // track view zoom 2
      d.program.syncSettingsToOptions();
      QCOMPARE(d.program.options.editWindows[0].zoom, 2);
      QCOMPARE(d.program.options.editWindows[0].viewMode, u'N');
    }
  }

 private:
  QTemporaryDir dir;
  QString options;
};

QTEST_MAIN(EditWindowTest)
#include "edit_window_test.moc"
