// Takes pictures of a window as the X server shows it (not as the widget
// would draw itself anew), a few at a time with a pause between them, and
// tells whether each picture differs from the one before.
//
//   velk_x_shots --window ID|root --count N --interval MS --out PREFIX
//                [--min-changed PIXELS] [--crop X,Y,W,H]
//
// Writes PREFIX-1.png .. PREFIX-N.png and prints one line per picture with
// the number of pixels changed against the previous one. Exit status 0 when
// every picture differs from the one before by at least PIXELS (default 1),
// 1 when one does not, 2 when the window cannot be grabbed.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int changedPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) n += (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
  }
  return n;
}

// A picture of one colour means the window was not there to be grabbed.
bool blank(const QImage& img) {
  if (img.isNull()) return true;
  const QRgb first = img.pixel(0, 0) & 0xFFFFFF;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if ((img.pixel(x, y) & 0xFFFFFF) != first) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string window = "root", out = "shot";
  int count = 4, interval = 1500, minChanged = 1;
  QRect crop;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--window")
      window = v;
    else if (k == "--count")
      count = std::atoi(v.c_str());
    else if (k == "--interval")
      interval = std::atoi(v.c_str());
    else if (k == "--out")
      out = v;
    else if (k == "--min-changed")
      minChanged = std::atoi(v.c_str());
    else if (k == "--crop") {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(v.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) == 4) crop = QRect(x, y, w, h);
    } else {
      std::fprintf(stderr, "velk_x_shots: unknown argument %s\n", k.c_str());
      return 2;
    }
  }
  QGuiApplication app(argc, argv);
  if (QGuiApplication::platformName() != "xcb") {
    std::fprintf(stderr, "velk_x_shots: needs an X server (platform is %s)\n",
                 qPrintable(QGuiApplication::platformName()));
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  const WId id = window == "root" ? 0 : static_cast<WId>(std::strtoull(window.c_str(), nullptr, 0));
  QImage previous;
  bool allChanged = true;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) QThread::msleep(static_cast<unsigned long>(interval));
    QImage img = screen->grabWindow(id).toImage().convertToFormat(QImage::Format_RGB32);
    if (!crop.isNull()) img = img.copy(crop);
    if (blank(img)) {
      std::fprintf(stderr, "velk_x_shots: window %s gave no picture\n", window.c_str());
      return 2;
    }
    const QString file = QString::fromStdString(out) + QString("-%1.png").arg(i);
    img.save(file);
    if (previous.isNull()) {
      std::printf("%s: %d x %d\n", qPrintable(file), img.width(), img.height());
    } else {
      const int changed = changedPixels(previous, img);
      std::printf("%s: %d x %d, %d pixels changed\n", qPrintable(file), img.width(), img.height(), changed);
      if (changed < minChanged) allChanged = false;
    }
    std::fflush(stdout);
    previous = img;
  }
  return allChanged ? 0 : 1;
}
