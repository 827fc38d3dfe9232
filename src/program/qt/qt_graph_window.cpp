/*
 * Shows the program's graphic timetable as a chart in its own top-level window, with a table of
 * punctuality figures below it. refresh() does the main work: it takes the rows from the typed
 * places or the chosen line, picks a time range, builds chart_, and has picture() compute layout_
 * and draw through QtGraphPainter onto the canvas. A click maps back to a run through the same
 * chart_ and layout_, and select() stores that train for the Go to and train buttons. A one-second
 * timer refreshes while following is ticked and the window is visible. save() writes SVG through a
 * temporary file, or PNG from the same picture.
 */
#include "program/qt/qt_graph_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/format.h"
#include "base/png_writer.h"
#include "base/utf.h"
#include "frame/platform/file_dialog.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk {

// The chart's picture; a click picks the train whose line passes nearest.
class QtGraphCanvas : public QWidget {
 public:
  explicit QtGraphCanvas(QWidget* parent) : QWidget(parent) {}
  // The fixed size lets the scroll area scroll over the whole picture; an empty image gives the
  // canvas zero size.
  void setPicture(QImage image) {
    image_ = std::move(image);
    setFixedSize(image_.size());
    update();
  }
  // Receives the click in widget pixels, which equal picture pixels because the image is drawn
  // unscaled at the origin.
  std::function<void(double x, double y)> onClick;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (onClick) onClick(e->position().x(), e->position().y());
  }

 private:
  QImage image_;
};

namespace {

// The chart drawn on a picture with the desktop's fonts: the labels in
// the window's font, the title a little larger and bold.
class QtGraphPainter : public GraphPainter {
 public:
  // The title is 1.25 times the label size. A pixel-sized font reports a point size of -1, so its
  // pixel size is scaled by 5/4 in integers instead (13 px gives 16). With a null painter the
  // object only measures, through textWidth and lineHeight.
  QtGraphPainter(QPainter* p, const QFont& font) : p_(p), label_(font), title_(font) {
    title_.setBold(true);
    if (font.pointSizeF() > 0)
      title_.setPointSizeF(font.pointSizeF() * 1.25);
    else
      title_.setPixelSize(font.pixelSize() * 5 / 4);
    if (p_) p_->setRenderHint(QPainter::Antialiasing, true);
  }
  // Flat caps end each stroke exactly at its endpoints, so lines do not overshoot the chart's
  // edges.
  void line(double x1, double y1, double x2, double y2, uint32_t colour, double width) override {
    QPen pen(QColor::fromRgb(colour), width);
    pen.setCapStyle(Qt::FlatCap);
    p_->setPen(pen);
    p_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  // Here x is the left edge, the centre or the right edge; a 40-pixel-wide text centred at 100
  // starts at 80.
  void text(double x, double y, const std::u16string& s, uint32_t colour, Align align, TextKind kind) override {
    const QFont& f = kind == kTitle ? title_ : label_;
    const QFontMetricsF m(f);
    const QString t = qs(s);
    double left = x;
    const double w = m.horizontalAdvance(t);
    if (align == kCentre)
      left -= w / 2;
    else if (align == kRight)
      left -= w;
    p_->setFont(f);
    p_->setPen(QColor::fromRgb(colour));
    // The middle of the capitals at y.
    p_->drawText(QPointF(left, y + m.capHeight() / 2), t);
  }
  // Rounding up means the layout never reserves less room than the text needs.
  int textWidth(const std::u16string& s, TextKind kind) override {
    return static_cast<int>(std::ceil(QFontMetricsF(kind == kTitle ? title_ : label_).horizontalAdvance(qs(s))));
  }
  void clip(int left, int top, int right, int bottom) override {
    p_->setClipRect(QRect(QPoint(left, top), QPoint(right, bottom)));
  }
  void unclip() override { p_->setClipping(false); }
  // Uses the title font, the taller of the two, so that one height fits either kind of text.
  int lineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(title_).height())); }

 private:
  QPainter* p_;
  QFont label_, title_;
};

constexpr int kHistoryShown = 2 * 3600;  // seconds of the past a followed chart shows
// One hour of the future, which pairs with the two hours of past above.
constexpr int kFutureShown = 3600;

// Looks up one of the program's numbered texts and converts it to a QString.
QString text(Program& p, uint32_t n) { return qs(p.texts.text(n)); }

}  // namespace

// With WA_DeleteOnClose set, closing the window also deletes it, along with its timer.
QtGraphWindow::QtGraphWindow(Program& program, QWidget* owner) : QWidget(owner, Qt::Window), program_(program) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(text(program_, 4240));
  // F1 opens the window's help page, as in every dialog.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { program_.showHelp(43602); });
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(text(program_, 4241)));
  line_ = new QComboBox;
  top->addWidget(line_);
  top->addWidget(new QLabel(text(program_, 4242)));
  places_ = new QLineEdit;
  top->addWidget(places_, 1);
  // The places the run knows, to tick into the list (in its order).
  auto* pick = new QToolButton;
  pick->setText(text(program_, 4260));
  pick->setPopupMode(QToolButton::InstantPopup);
  auto* pickMenu = new QMenu(pick);
  pick->setMenu(pickMenu);
  top->addWidget(pick);
  // Rebuilt on every opening, so the ticks follow the current places field and the timetable's
  // current places; with no timetable the menu stays empty.
  connect(pickMenu, &QMenu::aboutToShow, this, [this, pickMenu] {
    pickMenu->clear();
    const GraphicTimetable* g = program_.graphicTimetable.get();
    if (!g) return;
    QStringList chosen;
    for (const QString& n : places_->text().split(u',', Qt::SkipEmptyParts)) chosen << n.trimmed();
    for (const GraphPlace& place : g->places()) {
      const QString name = qs(place.name);
      QAction* a = pickMenu->addAction(name);
      a->setCheckable(true);
      a->setChecked(chosen.contains(name, Qt::CaseInsensitive));
      // Every case-insensitive match of the name is removed, then the timetable's spelling is
      // appended if ticked; "A, b, B" with place "B" ticked on becomes "A, B".
      connect(a, &QAction::toggled, this, [this, name](bool on) {
        QStringList list;
        for (const QString& n : places_->text().split(u',', Qt::SkipEmptyParts)) {
          if (n.trimmed().compare(name, Qt::CaseInsensitive) != 0) list << n.trimmed();
        }
        if (on) list << name;
        places_->setText(list.join(u", "));
        refresh();
      });
    }
  });
  auto* zoomIn = new QPushButton(text(program_, 4243));
  auto* zoomOut = new QPushButton(text(program_, 4244));
  top->addWidget(zoomIn);
  top->addWidget(zoomOut);
  follow_ = new QCheckBox(text(program_, 4245));
  follow_->setChecked(true);
  top->addWidget(follow_);
  auto* bottom = new QHBoxLayout;
  selected_ = new QLabel(text(program_, 4256));
  bottom->addWidget(selected_, 1);
  goTo_ = new QPushButton(text(program_, 4246));
  train_ = new QPushButton(text(program_, 4247));
  auto* save = new QPushButton(text(program_, 4248));
  goTo_->setEnabled(false);
  train_->setEnabled(false);
  bottom->addWidget(goTo_);
  bottom->addWidget(train_);
  bottom->addWidget(save);
  scroll_ = new QScrollArea;
  canvas_ = new QtGraphCanvas(scroll_);
  scroll_->setWidget(canvas_);
  scroll_->setBackgroundRole(QPalette::Base);
  table_ = new QTableWidget(0, 6);
  table_->setHorizontalHeaderLabels({text(program_, 4249), text(program_, 4250), text(program_, 4251),
                                     text(program_, 4252), text(program_, 4253), text(program_, 4254)});
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setMaximumHeight(140);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(scroll_, 1);
  v->addLayout(bottom);
  v->addWidget(new QLabel(text(program_, 4259)));
  v->addWidget(table_);
  resize(1000, 640);

  connect(zoomIn, &QPushButton::clicked, this, [this] {
    // The zoom is kept between 0.5 and 60 pixels per minute; from 50, zooming in gives 60 rather
    // than 75.
    pixelsPerMinute_ = std::min(pixelsPerMinute_ * 1.5, 60.0);
    refresh();
  });
  connect(zoomOut, &QPushButton::clicked, this, [this] {
    pixelsPerMinute_ = std::max(pixelsPerMinute_ / 1.5, 0.5);
    refresh();
  });
  // activated fires only on the user's choice, not on the setCurrentIndex calls made in fillLines.
  connect(line_, &QComboBox::activated, this, [this] { refresh(); });
  connect(places_, &QLineEdit::editingFinished, this, [this] { refresh(); });
  connect(follow_, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(goTo_, &QPushButton::clicked, this, [this] {
    // The train is looked up again, so nothing happens if it has gone since it was selected; the
    // view jumps to the first entry of its cells.
    if (Train* t = program_.trains().find(selLine_, selNumber_)) {
      const CellEntry& h = t->cells[0];
      program_.showCell(h.x, h.y, h.level);
    }
  });
  connect(train_, &QPushButton::clicked, this, [this] { program_.editTrain(selLine_, selNumber_); });
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  // A run is picked if its line passes within 6 pixels of the click, judged against the chart and
  // layout of the last refresh.
  canvas_->onClick = [this](double x, double y) { select(graphRunAt(chart_, layout_, x, y, 6.0)); };
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (follow_->isChecked() && isVisible()) refresh();
  });
  timer_->start(1000);
  fillLines();
  refresh();
}

// Keeps the chosen line by its id across the refill. If that id is gone, the timetable's first
// line is chosen instead.
void QtGraphWindow::fillLines() {
  const GraphicTimetable* g = program_.graphicTimetable.get();
  const uint32_t current = line_->currentData().toUInt();
  line_->clear();
  for (const Line& l : program_.trains().lines.lines()) line_->addItem(qs(l.name), QVariant(static_cast<uint>(l.id)));
  int index = line_->findData(QVariant(static_cast<uint>(current)));
  if (index < 0 && g && !g->lines().empty()) index = line_->findData(QVariant(static_cast<uint>(g->lines().front())));
  if (index >= 0) line_->setCurrentIndex(index);
}

void QtGraphWindow::refresh() {
  const GraphicTimetable* g = program_.graphicTimetable.get();
  if (!g) return;
  // The combo is refilled only when the number of lines differs from the number of entries.
  if (line_->count() != program_.trains().lines.count()) fillLines();
  // The rows: the places named, else the chosen line's.
  std::vector<int> rows;
  const QString named = places_->text().trimmed();
  if (!named.isEmpty()) {
    // Names the timetable does not know are dropped, and the rest stay in the typed order.
    for (const QString& n : named.split(u',')) {
      const int k = g->placeNamed(n.trimmed().toStdU16String());
      if (k >= 0) rows.push_back(k);
    }
  } else {
    rows = g->lineOrder(line_->currentData().toUInt());
  }
  const int64_t now = g->now();
  // Following: the last two hours and the next; else the whole record.
  int64_t from = now - kHistoryShown, to = now + kFutureShown;
  // Suppose now is 10000 and the record starts at 5000. Following gives from = max(2800, 5000) =
  // 5000. Otherwise from = min(2800, 5000) = 2800. In both cases to stays at now plus one hour.
  if (!g->passages().empty()) {
    const int64_t first = g->passages().front().arrive;
    // Not before the record begins; without following, all of it.
    from = follow_->isChecked() ? std::max(from, first) : std::min(from, first);
  }
  chart_ = g->chart(rows, from, to);
  // With no rows there is nothing to draw, so the canvas is emptied and text 4255 is shown.
  if (rows.empty()) {
    canvas_->setPicture(QImage());
    selected_->setText(text(program_, 4255));
  } else {
    canvas_->setPicture(picture(line_->currentText().toStdU16String()));
    if (follow_->isChecked()) {
      // The clock's line three quarters across the view, once the scroll
      // area knows the new picture's size.
      const int x = static_cast<int>(layout_.xOf(chart_, now));
      // The zero-delay call waits until the scroll area has taken the new canvas size. With x =
      // 2000 and an 800-pixel viewport the scroll value becomes 1400, and the scroll bar clamps
      // values outside its range.
      QTimer::singleShot(
          0, this, [this, x] { scroll_->horizontalScrollBar()->setValue(x - scroll_->viewport()->width() * 3 / 4); });
    }
  }
  // The punctuality table.
  if (program_.punctuality) {
    const std::vector<Punctuality::Summary> s = program_.punctuality->summary();
    // The table is rebuilt on every refresh; the line cell stays blank when the summary has no
    // line.
    table_->setRowCount(static_cast<int>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) {
      std::u16string line;
      if (s[i].line) program_.trains().lines.name(s[i].line, line);
      const QString cells[6] = {qs(s[i].place),
                                qs(line),
                                QString::number(s[i].departures),
                                QString::number(s[i].missed),
                                QString::number(s[i].meanLate, 'f', 1),
                                QString::number(s[i].maxLate)};
      // The table takes ownership of each new item and deletes the one it replaces.
      for (int c = 0; c < 6; ++c) table_->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
  }
}

// A painter without a device first measures the label width and line height for graphLayout. The
// result is kept in layout_ so that clicks and the clock's position map onto it.
QImage QtGraphWindow::picture(const std::u16string& title) {
  const GraphicTimetable* g = program_.graphicTimetable.get();
  QtGraphPainter measure(nullptr, font());
  layout_ = graphLayout(chart_, pixelsPerMinute_, graphLabelWidth(chart_, *g, measure), measure.lineHeight());
  QImage image(layout_.width, layout_.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtGraphPainter p(&painter, font());
  drawGraph(chart_, *g, title, layout_, p);
  return image;
}

// Any index out of range clears the selection, including the negative one returned when no run is
// near.
void QtGraphWindow::select(int run) {
  if (run < 0 || static_cast<size_t>(run) >= chart_.runs.size()) {
    selLine_ = 0;
    selNumber_ = 0;
    selected_->setText(text(program_, 4256));
  } else {
    const GraphChart::Run& r = chart_.runs[static_cast<size_t>(run)];
    selLine_ = r.homeLine;
    selNumber_ = r.number;
    selected_->setText(qs(format(program_.texts.text(4257), r.label)));
  }
  // The buttons are enabled only while the train still exists and the number is non-zero.
  const bool any = program_.trains().find(selLine_, selNumber_) != nullptr && selNumber_ != 0;
  goTo_->setEnabled(any);
  train_->setEnabled(any);
}

void QtGraphWindow::save() {
  const GraphicTimetable* g = program_.graphicTimetable.get();
  // Does nothing without a timetable or with a chart that has no places.
  if (!g || chart_.places.empty()) return;
  FileDialogRequest r;
  r.title = program_.texts.text(4248);
  r.filterName = u"PNG, SVG";
  r.defaultExt = u"png";
  r.fileName = u"timetable.png";
  r.save = true;
  if (!program_.platform.files().run(r)) return;
  const std::string path = u8(r.fileName);
  const std::u16string title = line_->currentText().toStdU16String();
  bool ok = false;
  // Only a ".svg" or ".SVG" ending selects SVG; any other name, including mixed case, is written
  // as PNG.
  if (path.size() > 4 && (path.substr(path.size() - 4) == ".svg" || path.substr(path.size() - 4) == ".SVG")) {
    const std::string svg = graphSvg(chart_, *g, title, pixelsPerMinute_);
    // The file is written beside the target and renamed only after a full write and close, so a
    // failure leaves no partial file. If fopen fails, ok stays false.
    const std::string temp = path + ".part";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
      ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
      ok = std::fclose(f) == 0 && ok;
      if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
      if (!ok) std::remove(temp.c_str());
    }
  } else {
    // The picture as the window shows it, in the desktop's fonts.
    const QImage image = picture(title).convertToFormat(QImage::Format_ARGB32);
    // The image is converted to ARGB32 so each pixel is one 32-bit word, then copied row by row
    // through constScanLine into a packed buffer of width times height.
    std::vector<uint32_t> px(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      std::copy(row, row + image.width(), px.begin() + static_cast<std::ptrdiff_t>(y) * image.width());
    }
    ok = writePng(path, image.width(), image.height(), px.data(), false);
  }
  // One warning covers a failure of either format.
  if (!ok) QMessageBox::warning(this, windowTitle(), text(program_, 4258));
}

}  // namespace velk
