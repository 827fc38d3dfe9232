/*
 * Shows each info box as its own frameless, always-on-top tool window, indexed as in InfoBoxes.
 * The widget reads the box's text and positions from InfoBoxes at every paint, so update and
 * repaint only need to redraw. create, update and destroy address widgets by index in windows_,
 * whose empty slots hold null.
 */
#include "program/qt/qt_infobox_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "program/qt/qt_text.h"

namespace velk {

namespace {

// One box: draws label, variable text and the cancel line; swallows keys
// and clicks, Escape cancels when the box has a cancel line.
class InfoBoxWidget : public QWidget {
 public:
  InfoBoxWidget(InfoBoxes& boxes, const TextSource& texts, int index)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        boxes_(boxes),
        texts_(texts),
        index_(index) {
    setObjectName(QString("infobox%1").arg(index));
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(13);
    setFont(f);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Draws nothing when the box at this index is already gone from InfoBoxes.
    if (index_ >= boxes_.count()) return;
    const InfoBox& b = boxes_.box(index_);
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 248, 232));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    // QPainter's drawText takes y as the baseline, so 12 is added to the stored top coordinate.
    p.drawText(b.labelX, b.labelY + 12, qs(b.label));
    p.drawText(b.variableX, b.labelY + 12, qs(b.variable));
    if (b.cancelLine) {
      p.setPen(QColor(90, 90, 90));
      p.drawText(b.cancelX, b.cancelY + 12, qs(texts_.text(InfoBoxes::kCancelText)));
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Other keys are neither handled nor passed on, so they go nowhere.
    if (e->key() == Qt::Key_Escape) boxes_.cancel();
  }
  void mousePressEvent(QMouseEvent*) override {}

 private:
  InfoBoxes& boxes_;
  const TextSource& texts_;
  int index_;
};

}  // namespace

QtInfoBoxView::~QtInfoBoxView() {
  for (QWidget* w : windows_) delete w;
}

bool QtInfoBoxView::create(int index, const InfoBox& box) {
  auto* w = new InfoBoxWidget(boxes_, texts_, index);
  w->setGeometry(box.rect.left, box.rect.top, box.rect.width(), box.rect.height());
  if (static_cast<int>(windows_.size()) <= index) windows_.resize(index + 1, nullptr);
  windows_[index] = w;
  w->show();
  w->raise();
  // Lets the new box paint at once without handling user input in between.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return true;
}

void QtInfoBoxView::update(int index, const InfoBox&) {
  if (index < static_cast<int>(windows_.size()) && windows_[index]) {
    // repaint() draws synchronously, so the changed text is visible before returning to the
    // caller.
    windows_[index]->repaint();
  }
}

void QtInfoBoxView::destroy(int index) {
  if (index < static_cast<int>(windows_.size()) && windows_[index]) {
    delete windows_[index];
    windows_[index] = nullptr;
  }
}

}  // namespace velk
