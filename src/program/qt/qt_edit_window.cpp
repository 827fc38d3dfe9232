#include "program/qt/qt_edit_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "program/commands/font_dialog.h"
#include "program/commands/menu_model.h"
#include "program/qt/qt_fonts.h"
#include "program/qt/qt_keys.h"
#include "program/qt/qt_menu_help.h"
#include "program/qt/qt_menus.h"
#include "program/qt/qt_shell.h"
#include "program/qt/qt_text.h"
#include "program/startup/program.h"

namespace velk {

namespace {

// Help topics of F1 in a view, by kind.
int viewHelpTopic(const View* v) {
  if (!v) return 44001;
  return v->kind == ViewKind::Overview ? 44002 : v->kind == ViewKind::Map ? 44003 : 44001;
}

}  // namespace

// The view itself: the core's buffer, drawn as it is.
class QtViewWidget : public QWidget {
 public:
  QtViewWidget(Program& program, int slot, QWidget* parent) : QWidget(parent), program_(program), slot_(slot) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(128, 64);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const View* v = program_.display ? program_.display->view(slot_) : nullptr;
    if (!v || v->pixels.empty() || !v->ready) {
      p.fillRect(rect(), QColor(0xDC, 0xE8, 0xD0));
      return;
    }
    // The buffer wrapped as it is: 0xFFRRGGBB rows from the top, in device
    // pixels at the view's drawing ratio, so that a buffer drawn for a
    // high-density screen is not enlarged again. (Wrapped writable, so that
    // setting the ratio does not copy the pixels.)
    QImage image(reinterpret_cast<uchar*>(const_cast<uint32_t*>(v->pixels.data())), v->width, v->height, v->width * 4,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(v->ratio);
    p.drawImage(0, 0, image);
    // The cursor frame (colour 106).
    int cl = 0, ct = 0, cw = 0, ch = 0;
    if (program_.cursorFrame(slot_, cl, ct, cw, ch)) {
      const uint32_t c = program_.options.colours[106];
      p.setPen(QPen(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), cw >= 16 ? 2 : 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(cl, ct, cw, ch).adjusted(0, 0, -1, -1));
    }
    // The small font of the options (the font dialog changes it).
    const FontSetting& small = program_.options.fonts[kFontSmall];
    const QFont font = qtFont(small.face, small.values);
    p.setFont(font);
    const QFontMetrics fm(font);
    // The layout texts: four characters per cell, each centred in its
    // quarter of the cell, in the face of the small font sized to the
    // zoom; on their background when they have one, else transparent.
    const std::vector<TextCellLabel> cellTexts = program_.textLabels(slot_);
    if (!cellTexts.empty()) {
      QFont cellFont = font;
      cellFont.setPixelSize(std::max(8, cellTexts.front().height * 11 / 16));
      p.setFont(cellFont);
      for (const TextCellLabel& l : cellTexts) {
        const QRect cell(l.x, l.y, l.width, l.height);
        if (l.hasBack) p.fillRect(cell, QColor((l.backRgb >> 16) & 0xFF, (l.backRgb >> 8) & 0xFF, l.backRgb & 0xFF));
        p.setPen(QColor((l.textRgb >> 16) & 0xFF, (l.textRgb >> 8) & 0xFF, l.textRgb & 0xFF));
        const int slot = l.width / 4;
        for (int i = 0; i < static_cast<int>(l.text.size()) && i < 4; ++i)
          p.drawText(QRect(l.x + i * slot, l.y, slot, l.height), Qt::AlignCenter | Qt::TextDontClip,
                     QString(QChar(static_cast<char16_t>(l.text[static_cast<size_t>(i)]))));
      }
      p.setFont(font);
    }
    // The train labels: light text on a dark box, centred on the head cell.
    const std::vector<TrainLabel> labels = program_.trainLabels(slot_);
    if (labels.empty()) return;
    for (const TrainLabel& l : labels) {
      const QString text = qs(l.text);
      QRect box = fm.boundingRect(text).adjusted(-2, -1, 2, 1);
      box.moveCenter(QPoint(l.x, l.y));
      p.fillRect(box, QColor(0x20, 0x20, 0x30, 0xC0));
      p.setPen(QColor(0xF0, 0xF0, 0xE0));
      p.drawText(box, Qt::AlignCenter, text);
    }
  }
  void resizeEvent(QResizeEvent*) override {
    if (program_.views) program_.views->resized(slot_);
  }
  bool event(QEvent* e) override {
    // Moved to a screen of another pixel density: buffers for its ratio.
    if (e->type() == QEvent::ScreenChangeInternal && program_.views) {
      const View* v = program_.display ? program_.display->view(slot_) : nullptr;
      if (v && v->deviceRatio != devicePixelRatioF()) program_.views->resized(slot_);
    }
    return QWidget::event(e);
  }
  void focusInEvent(QFocusEvent*) override {
    if (program_.views) program_.views->activate(slot_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!program_.views || QApplication::activeModalWidget()) return;
    program_.views->activate(slot_);
    if (e->button() == Qt::LeftButton) program_.views->mouseDown(slot_, e->position().x(), e->position().y());
    // The right button near an edge scrolls the view that way (option
    // MausRR) instead of opening the context menu.
    if (e->button() == Qt::RightButton && program_.mouseBuildingEntry() < 0 && program_.options.raw("MausRR") == u"R")
      edgeScroll_ = program_.views->startEdgeScroll(slot_, int(e->position().x()), int(e->position().y()));
    update();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!program_.views) return;
    const int px = int(e->position().x()), py = int(e->position().y());
    const bool left = e->buttons() & Qt::LeftButton;
    program_.views->mouseMove(slot_, px, py, left, program_.options.raw("MausRD") == u"L");
    // The cursor shape: resize arrows over a selection edge.
    const int edge = left ? 0 : program_.views->selectionEdgeAt(slot_, px, py);
    // The normal cursor of the mouse options: an arrow or a cross.
    const Qt::CursorShape normal = program_.options.cursorSet == u'P' ? Qt::CrossCursor : Qt::ArrowCursor;
    setCursor(edge == 2 || edge == 3 ? Qt::SizeHorCursor : edge ? Qt::SizeVerCursor : normal);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!program_.views || QApplication::activeModalWidget() || e->button() != Qt::LeftButton) return;
    // In mouse building a double click builds twice, as two clicks.
    program_.views->mouseDown(slot_, int(e->position().x()), int(e->position().y()));
    if (program_.mouseBuildingEntry() >= 0) return;
    program_.views->mouseUp(slot_, int(e->position().x()), int(e->position().y()));
    program_.command(e->modifiers() & Qt::ControlModifier ? 577 : 576);  // the object action
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (program_.views && e->button() == Qt::LeftButton)
      program_.views->mouseUp(slot_, int(e->position().x()), int(e->position().y()));
    if (program_.views && e->button() == Qt::RightButton && edgeScroll_) {
      program_.views->endEdgeScroll();
      edgeScroll_ = false;
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!program_.views) return;
    const int steps = e->angleDelta().y() / 120 + e->angleDelta().x() / 120;
    if (steps) program_.views->wheel(slot_, steps, e->modifiers() & Qt::ControlModifier);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!program_.views) return;
    program_.views->activate(slot_);
    const Qt::KeyboardModifiers m = e->modifiers();
    uint8_t mods = 0;
    if (m & Qt::ControlModifier) mods |= kHotCtrl;
    if (m & Qt::ShiftModifier) mods |= kHotShift;
    if (m & Qt::AltModifier) mods |= kHotAlt;
    const int k = e->key();
    uint16_t key = 0;
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
      key = static_cast<uint16_t>(k);
    else
      key = static_cast<uint16_t>(virtualKeyOf(e));
    const QString text = e->text();
    const char16_t ch = text.isEmpty() ? 0 : text[0].unicode();
    if (key && program_.viewKey(mods, key, ch)) return;
    QWidget::keyPressEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!program_.views || QApplication::activeModalWidget()) return;
    if (program_.mouseBuildingEntry() >= 0) {  // a right click ends mouse building
      program_.endMouseBuilding();
      return;
    }
    if (edgeScroll_) return;  // the right button scrolls at the edge
    // The commands at the cursor; those of modules not built yet are shown
    // disabled. The simulation pauses while it is open.
    QMenu menu(this);
    menu.setProperty(kPausesSimulation, true);
    struct Item {
      int command, caption;
    };
    static const Item kItems[] = {{496, 1260}, {497, 1280}, {498, 1262}, {499, 1264}, {500, 1266},
                                  {501, 1261}, {502, 1270}, {503, 1275}, {504, 1272}, {505, 1273},
                                  {506, 1268}, {507, 1269}, {508, 1276}, {509, 1277}, {510, 1283}};
    for (const Item& it : kItems) {
      // Texts and info points "New" or "Edit" by what lies at the cursor,
      // the log point with its name.
      QAction* a = menu.addAction(qs(program_.contextMenuCaption(it.command, it.caption)));
      a->setEnabled(program_.commandEnabled(it.command));
      const int id = it.command;
      QObject::connect(a, &QAction::triggered, [this, id] { program_.command(id); });
    }
    const int topic = viewHelpTopic(program_.display->view(slot_));
    MenuHelpKeys helpKeys([this, topic](bool index) { program_.showMenuHelp(index, topic); }, &menu);
    helpKeys.watch(&menu);
    menu.exec(e->globalPos());
  }

 private:
  Program& program_;
  int slot_;
  bool edgeScroll_ = false;
};

QtEditWindow::QtEditWindow(Program& program, int slot) : program_(program), slot_(slot) {
  setObjectName(QString("view%1").arg(slot + 1));
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* centre = new QWidget(this);
  auto* grid = new QGridLayout(centre);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  view_ = new QtViewWidget(program, slot, centre);
  horizontal_ = new QScrollBar(Qt::Horizontal, centre);
  vertical_ = new QScrollBar(Qt::Vertical, centre);
  for (QScrollBar* b : {horizontal_, vertical_}) {
    b->setRange(0, kGridMax);
    b->setPageStep(64);
    b->setFocusPolicy(Qt::NoFocus);
  }
  grid->addWidget(view_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  setCentralWidget(centre);
  // Scroll bars: a line moves the cursor, a page moves a page, the thumb
  // puts the cursor on its column or row.
  auto bar = [this](bool horizontal) {
    return [this, horizontal](int action) {
      if (settingBars_ || !program_.views) return;
      program_.views->activate(slot_);
      const View* v = program_.display->view(slot_);
      if (!v) return;
      const int dx = horizontal ? 1 : 0, dy = horizontal ? 0 : 1;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: program_.views->stepViewCursor(slot_, dx, dy); break;
        case QAbstractSlider::SliderSingleStepSub: program_.views->stepViewCursor(slot_, -dx, -dy); break;
        case QAbstractSlider::SliderPageStepAdd: program_.views->pageMove(slot_, dx, dy); break;
        case QAbstractSlider::SliderPageStepSub: program_.views->pageMove(slot_, -dx, -dy); break;
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum: {
          QScrollBar* b = horizontal ? horizontal_ : vertical_;
          const int pos = action == QAbstractSlider::SliderToMinimum   ? 0
                          : action == QAbstractSlider::SliderToMaximum ? kGridMax
                                                                       : b->sliderPosition();
          program_.views->setViewCursor(slot_, horizontal ? pos : v->cursorX, horizontal ? v->cursorY : pos, v->level);
          break;
        }
        default: break;
      }
    };
  };
  connect(horizontal_, &QAbstractSlider::actionTriggered, this, bar(true));
  connect(vertical_, &QAbstractSlider::actionTriggered, this, bar(false));
  rebuildMenus();
  frames_.setInterval(1000 / std::clamp(program.options.frameRate, 1, 60));
  connect(&frames_, &QTimer::timeout, this, [this] { frame(); });
  frames_.start();
  resize(800, 600);
}

QWidget* QtEditWindow::viewWidget() const { return view_; }

void QtEditWindow::frame() {
  // A frame rate changed in the options reaches the open windows at once.
  const int interval = 1000 / std::clamp(program_.options.frameRate, 1, 60);
  if (frames_.interval() != interval) frames_.setInterval(interval);
  // What the core drew since the last frame (trains, animations, undo, a
  // clock step: every cell drawn marks the view dirty) is presented here,
  // with or without input; so is a window that asked to be presented.
  View* v = program_.display ? program_.display->view(slot_) : nullptr;
  if (!v || !v->ready || !(dirty_ || v->dirty)) return;
  dirty_ = false;
  v->dirty = false;
  view_->update();
}

void QtEditWindow::rebuildMenus() {
  menuBar()->clear();
  for (const MenuPopup& popup : mainMenu()) {
    QMenu* m = menuBar()->addMenu(qs(program_.texts.text(static_cast<uint32_t>(popup.caption))));
    // Captions and states are taken when the popup opens.
    const MenuPopup* p = &popup;
    connect(m, &QMenu::aboutToShow, this, [this, m, p] {
      fillPopup(*m, *p, program_, [this](int id) {
        if (program_.views) program_.views->activate(slot_);
        program_.command(id);
      });
      // F1 in a popup: the page of that menu.
      const int topic = p->caption;
      auto* keys = new MenuHelpKeys([this, topic](bool index) { program_.showMenuHelp(index, topic); }, m);
      keys->watch(m);
    });
    fillPopup(*m, *p, program_, [this](int id) { program_.command(id); });
  }
}

void QtEditWindow::setScrollBars(bool shown, int x, int y) {
  horizontal_->setVisible(shown);
  vertical_->setVisible(shown);
  settingBars_ = true;
  horizontal_->setValue(x);
  vertical_->setValue(y);
  settingBars_ = false;
}

void QtEditWindow::closeEvent(QCloseEvent* e) {
  // The last view asks to end the program; another view just closes.
  e->ignore();
  QTimer::singleShot(0, this, [this] {
    if (!program_.views) return;
    if (program_.views->count() > 1)
      program_.views->closeView(slot_);
    else
      program_.shell.requestClose();
  });
}

void QtEditWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && program_.views) program_.views->activate(slot_);
  QMainWindow::changeEvent(e);
}

QMargins windowFrameMargins(const QWidget* w) {
  auto framed = [](const QWidget* t) {
    const QRect f = t->frameGeometry(), g = t->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  };
  if (w && w->isVisible() && framed(w) != QMargins()) return framed(w);
  for (const QWidget* t : QApplication::topLevelWidgets())
    if (t != w && t->isVisible() && t->isWindow() && !(t->windowFlags() & Qt::Popup) && framed(t) != QMargins())
      return framed(t);
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return {};
  return QMargins(4, 24, 4, 4);
}

namespace {

// An outer window rectangle moved and shrunk into the work area of the
// screen it lies on (a place saved on a larger or scaled screen).
QRect keptOnScreen(QRect outer) {
  QScreen* screen = QGuiApplication::screenAt(outer.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return outer;
  const QRect area = screen->availableGeometry();
  outer.setWidth(std::min(outer.width(), area.width()));
  outer.setHeight(std::min(outer.height(), area.height()));
  outer.moveLeft(std::clamp(outer.left(), area.left(), area.left() + area.width() - outer.width()));
  outer.moveTop(std::clamp(outer.top(), area.top(), area.top() + area.height() - outer.height()));
  return outer;
}

}  // namespace

// ---- the host ----

QtEditWindow* QtViewHost::window(int slot) const {
  return slot >= 0 && slot < 6 ? windows_[static_cast<size_t>(slot)].data() : nullptr;
}

bool QtViewHost::createView(int slot, const WindowRect& rect) {
  if (!program_ || slot < 0 || slot >= 6) return false;
  auto* w = new QtEditWindow(*program_, slot);
  w->setWindowTitle(qs(program_->windowTitle()) + QString(" [%1]").arg(slot + 1));
  // The rectangle is the whole window, frame included, on the screen.
  const QRect outer =
      rect.empty() ? QRect() : keptOnScreen(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  auto place = [w, outer](const QMargins& m) {
    w->resize(std::max(128, outer.width() - m.left() - m.right()), std::max(64, outer.height() - m.top() - m.bottom()));
    w->move(outer.topLeft());
  };
  const QMargins estimated = windowFrameMargins(w);
  if (!outer.isNull()) place(estimated);
  windows_[static_cast<size_t>(slot)] = w;
  w->show();
  // Framed now (where the platform frames at once): fitted to the real frame.
  if (!outer.isNull() && windowFrameMargins(w) != estimated) place(windowFrameMargins(w));
  w->activateWindow();
  return true;
}

void QtViewHost::destroyView(int slot) {
  if (QtEditWindow* w = window(slot)) {
    windows_[static_cast<size_t>(slot)] = nullptr;
    w->hide();
    w->deleteLater();
  }
}

void QtViewHost::clientSize(int slot, int& width, int& height) {
  QtEditWindow* w = window(slot);
  width = w ? w->view()->width() : 0;
  height = w ? w->view()->height() : 0;
}

double QtViewHost::devicePixelRatio(int slot) {
  QtEditWindow* w = window(slot);
  return w ? w->view()->devicePixelRatioF() : 1.0;
}

WindowRect QtViewHost::normalRect(int slot) {
  QtEditWindow* w = window(slot);
  if (!w) return {};
  // The whole window, frame included.
  const QRect r = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  const QMargins m = windowFrameMargins(w);
  return WindowRect{r.left() - m.left(), r.top() - m.top(), r.left() + r.width() + m.right(),
                    r.top() + r.height() + m.bottom()};
}

void QtViewHost::present(int slot) {
  if (QtEditWindow* w = window(slot)) w->present();
}

void QtViewHost::setScrollBars(int slot, bool shown, int x, int y) {
  if (QtEditWindow* w = window(slot)) w->setScrollBars(shown, x, y);
}

void QtViewHost::setTitle(int slot, const std::u16string& title) {
  if (QtEditWindow* w = window(slot)) w->setWindowTitle(qs(title));
}

void QtViewHost::activate(int slot) {
  if (QtEditWindow* w = window(slot)) {
    w->raise();
    w->activateWindow();
    w->view()->setFocus();
  }
}

void QtViewHost::setRect(int slot, const WindowRect& rect) {
  if (QtEditWindow* w = window(slot)) {
    w->showNormal();
    // The rectangle is the whole window, frame included.
    const QMargins m = windowFrameMargins(w);
    w->resize(std::max(128, rect.right - rect.left - m.left() - m.right()),
              std::max(64, rect.bottom - rect.top - m.top() - m.bottom()));
    w->move(rect.left, rect.top);
  }
}

void QtViewHost::rebuildMenus() {
  for (auto& w : windows_)
    if (w) w->rebuildMenus();
}

void QtViewHost::closeAll() {
  for (int s = 0; s < 6; ++s) destroyView(s);
}

}  // namespace velk
