// The edit window on a screen of twice the pixel density (QT_SCALE_FACTOR=2
// on the offscreen platform): a track view at zoom 1 is drawn in device
// pixels with the zoom-2 graphics and shown as it is, the cursor frame lies
// on its cell, and clicks in window pixels reach the cell under them.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_desktop.h"
#include "installations/texts/text_overlay.h"
#include "program/qt/qt_status_window.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

// Device pixels of the widget that are not the buffer's: the cursor frame
// and the layout texts painted over it.
std::vector<QRect> overlays(const Program& p, int ratio) {
  std::vector<QRect> out;
  int l = 0, t = 0, w = 0, h = 0;
  if (p.cursorFrame(0, l, t, w, h))
    out.push_back(QRect(l * ratio, t * ratio, w * ratio, h * ratio).adjusted(-6, -6, 6, 6));
  for (const TextCellLabel& c : p.textLabels(0))
    out.emplace_back(c.x * ratio, c.y * ratio, c.width * ratio, c.height * ratio);
  return out;
}

// The widget's picture at its device pixels is the buffer: pixel for pixel
// where the buffer is drawn at the screen's ratio, each buffer pixel
// enlarged where it is not.
QString presentedMismatch(QWidget* view, const View& v, const std::vector<QRect>& skip) {
  const QPixmap shot = view->grab();
  if (shot.devicePixelRatio() != 2.0) return QString("grab ratio %1").arg(shot.devicePixelRatio());
  const QImage shown = shot.toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.size() != view->size() * 2) return "grab size";
  const int enlarge = 2 / v.ratio;
  for (int y = 0; y < shown.height(); y += 3)
    for (int x = 0; x < shown.width(); x += 5) {
      bool skipped = false;
      for (const QRect& r : skip) skipped = skipped || r.contains(x, y);
      if (skipped) continue;
      const uint32_t want = v.pixels[size_t(y / enlarge) * size_t(v.width) + size_t(x / enlarge)] & 0xFFFFFF;
      if ((shown.pixel(x, y) & 0xFFFFFF) != want) return QString("pixel %1,%2").arg(x).arg(y);
    }
  return {};
}

}  // namespace

class HiDpiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
    QVERIFY(dir.isValid());
    options = dir.path() + "/velk.ini";
  }

  void trackViewIsDrawnAtTheScreensRatio() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QtEditWindow* w = d.window(0);
    QVERIFY(w);
    QWidget* view = w->viewWidget();
    QCOMPARE(view->devicePixelRatioF(), 2.0);
    QVERIFY(d.program.command(348));  // track view zoom 1
    const View& v = *d.program.display->view(0);
    QTRY_VERIFY(v.ready);
    QCOMPARE(v.zoom, 1);
    QCOMPARE(v.ratio, 2);
    QCOMPARE(v.drawZoom(), 2);
    QCOMPARE(v.width, (view->width() + 1) * 2);
    QCOMPARE(v.height, (view->height() + 1) * 2);
    QString bad;
    QTRY_VERIFY2((bad = presentedMismatch(view, v, overlays(d.program, 2))).isEmpty(), qPrintable(bad));

    // The cursor frame (colour 106) lies on the cursor's cell in device pixels.
    int l = 0, t = 0, fw = 0, fh = 0;
    QVERIFY(d.program.cursorFrame(0, l, t, fw, fh));
    QCOMPARE(fw, 32);
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const uint32_t frame = d.program.options.colours[106] & 0xFFFFFF;
    QCOMPARE(shown.pixel(l * 2 + 1, (t + fh / 2) * 2) & 0xFFFFFF, frame);
    QCOMPARE(shown.pixel((l + fw) * 2 - 2, (t + fh / 2) * 2) & 0xFFFFFF, frame);
    QVERIFY((shown.pixel((l + fw / 2) * 2, (t + fh / 2) * 2) & 0xFFFFFF) != frame);
    shoot(w, "edit_window_hidpi_zoom1");

    // A click at a window pixel moves the cursor to the cell drawn there.
    for (const QPoint& at : {QPoint(100, 50), QPoint(view->width() - 40, view->height() - 30)}) {
      int cx = 0, cy = 0;
      QVERIFY(d.program.views->cellAt(0, at.x(), at.y(), cx, cy));
      QTest::mouseClick(view, Qt::LeftButton, {}, at);
      QCOMPARE(v.cursorX, cx);
      QCOMPARE(v.cursorY, cy);
      QVERIFY(d.program.cursorFrame(0, l, t, fw, fh));
      QVERIFY(QRect(l, t, fw, fh).contains(at));
    }

    // Zoom 2 is drawn at zoom 4; zoom 4 has no doubled pack and is enlarged.
    for (int ratio : {2, 1}) {
      QVERIFY(d.program.command(336));
      const View& z = *d.program.display->view(0);
      QCOMPARE(z.ratio, ratio);
      QTRY_VERIFY2((bad = presentedMismatch(view, z, overlays(d.program, 2))).isEmpty(), qPrintable(bad));
    }
    QVERIFY2(d.unexpected.isEmpty(), qPrintable(d.unexpected.join("; ")));
  }

  // The status window's symbol bar shows the zoom-2 pictures in device
  // pixels, each centred in its box as at 1x.
  void symbolBarIsDrawnAtZoomTwo() {
    Desktop d(options);
    QVERIFY(d.start({"/Q", "/STOP"}));
    QtStatusWindow* status = d.shell.status();
    QVERIFY(status);
    QTRY_VERIFY(status->isVisible());
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    QVERIFY(d.program.symbolBarPicture(1, px, w, h, 2));
    QCOMPARE(w, 64);
    QCOMPARE(h, 32);
    const QImage shown = status->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bar = status->fieldRect(0);
    const QPoint at = (QPoint(bar.x() + 2 + 36 + (34 - 32) / 2, bar.y() + 4 + (44 - 16) / 2)) * 2;
    int same = 0, opaque = 0;
    // The box's frame line lies next to the symbol and may take its last
    // device column.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w - 1; ++x) {
        const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
        if ((p >> 24) != 0xFF) continue;
        ++opaque;
        same += (shown.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) == (p & 0xFFFFFF);
      }
    QVERIFY(opaque > 100);
    QCOMPARE(same, opaque);
    shoot(status, "status_window_hidpi");
  }

 private:
  QTemporaryDir dir;
  QString options;
};

int main(int argc, char** argv) {
  // Before the application exists: every screen has ratio 2.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  HiDpiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
