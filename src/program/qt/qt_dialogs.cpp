/*
 * Turns a DialogTemplate into a Qt dialog and lets a DialogProcedure drive it by control id.
 * TemplateDialog builds one widget per template control, sized in dialog units measured on its
 * font. It forwards widget signals to the procedure's onCommand or onSpin with a notification
 * code. QtControls implements DialogControls over the widgets map, so the procedure reads and
 * writes controls by id, and owner-drawn controls ask the procedure to paint into a pixel buffer
 * through PaintRequest. QtDialogHost::run keeps the order onInit, finishLayout, optional onShown,
 * exec, onDestroy, and it keeps a stack of open dialogs so that a nested dialog gets the innermost
 * one as owner.
 */
#include "program/qt/qt_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <map>

#include "program/qt/qt_fonts.h"
#include "program/qt/qt_keys.h"
#include "program/qt/qt_text.h"

namespace velk {

namespace {

// Translates Qt's modifier flags into the kMod bits the key hook expects.
int modifiersOf(const QKeyEvent* e) {
  int m = 0;
  if (e->modifiers() & Qt::ControlModifier) m |= kModCtrl;
  if (e->modifiers() & Qt::ShiftModifier) m |= kModShift;
  if (e->modifiers() & Qt::AltModifier) m |= kModAlt;
  return m;
}

// Only these kinds join the tab order and can be the target of a label's mnemonic.
bool focusable(ControlKind k) {
  return k != ControlKind::Label && k != ControlKind::Frame && k != ControlKind::Picture && k != ControlKind::Icon &&
         k != ControlKind::Spin;
}

// The image wraps the vector's memory without copying, so the vector must outlive it. Callers draw
// it at once, and each pixel is an ARGB32 value.
QImage paintImage(std::vector<uint32_t>& pixels, int w, int h) {
  return QImage(reinterpret_cast<const uchar*>(pixels.data()), w, h, QImage::Format_ARGB32);
}

class TemplateDialog;

// A control whose content the procedure paints (symbol pictures).
class PictureWidget : public QWidget {
 public:
  // Paints nothing itself; paintEvent has the owning dialog ask the procedure for the picture.
  PictureWidget(QWidget* parent, int id, TemplateDialog* dialog) : QWidget(parent), id_(id), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int id_;
  TemplateDialog* dialog_;
};

// Entries of owner-drawn combo boxes: 16 x 16 pictures painted by the procedure.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // Entries are painted by the procedure with the combo box's id, the entry's row and its data,
  // and every row is given a 20 by 20 size.
  OwnerDrawDelegate(QObject* parent, int id, TemplateDialog* dialog)
      : QStyledItemDelegate(parent), id_(id), dialog_(dialog) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(20, 20); }

 private:
  int id_;
  TemplateDialog* dialog_;
};

// List boxes with tab stops: the part of an entry after its first tab is a
// column of its own, aligned at the right edge (key names beside
// descriptions, values beside names).
class TabColumnDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Without a tab the default painting is used. Otherwise the item background is drawn with its
  // text cleared, and the right part is measured and drawn right-aligned. The left part gets the
  // rest minus 8 px and is elided at its end, so for "Open\tCtrl+O" the key name stays whole and
  // "Open" is cut only if it would run into it. Further tabs in the right part become spaces.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QString text = index.data(Qt::DisplayRole).toString();
    qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, -4, 0);
    QString left = text.left(tab);
    QString right = text.mid(tab + 1).replace(QLatin1Char('\t'), QLatin1Char(' '));
    p->save();
    p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    int rightWidth = opt.fontMetrics.horizontalAdvance(right);
    QRect leftRect = r.adjusted(0, 0, -rightWidth - 8, 0);
    p->drawText(leftRect, Qt::AlignLeft | Qt::AlignVCenter,
                opt.fontMetrics.elidedText(left, Qt::ElideRight, leftRect.width()));
    p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, right);
    p->restore();
  }
};

class OwnerDrawCombo : public QComboBox {
 public:
  // Draws its frame and arrow itself but lets the procedure paint the current entry.
  OwnerDrawCombo(QWidget* parent, int id, TemplateDialog* dialog) : QComboBox(parent), id_(id), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int id_;
  TemplateDialog* dialog_;
};

// Up and down arrows beside a field; each click is a scroll of one line.
class SpinWidget : public QWidget {
 public:
  // Auto-repeat makes a held arrow send repeated clicks, and NoFocus keeps the focus on the field
  // the arrows serve.
  SpinWidget(QWidget* parent, bool horizontal) : QWidget(parent), horizontal_(horizontal) {
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
    }
  }
  QToolButton* up;
  QToolButton* down;
  // Set by setSpinRange. Clicks do not change them here; they reach the procedure as onSpin.
  int min = 0, max = 100, position = 0;

 protected:
  // The wheel scrolls like the arrows.
  void wheelEvent(QWheelEvent* e) override {
    if (!isEnabled()) return;
    // One wheel notch is 120 units of angle delta. A delta of 240 sends two up clicks and -120 one
    // down click, while a delta under one notch does nothing.
    int steps = e->angleDelta().y() / 120;
    for (; steps > 0; --steps) up->click();
    for (; steps < 0; ++steps) down->click();
    e->accept();
  }
  void resizeEvent(QResizeEvent*) override {
    // The buttons take the two halves; with an odd size, up gets the extra pixel when horizontal
    // and down when vertical.
    int w = width(), h = height();
    if (horizontal_) {
      down->setGeometry(0, 0, w / 2, h);
      up->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
      up->setGeometry(0, 0, w, h / 2);
      down->setGeometry(0, h / 2, w, h - h / 2);
    }
  }

 private:
  bool horizontal_;
};

// Each call names a control id that is looked up in widgets. For an id with no widget, setters do
// nothing and getters return an empty text, false, 0 or -1.
class QtControls : public DialogControls {
 public:
  explicit QtControls(TemplateDialog* d) : dialog_(d) {}
  std::map<int, QWidget*> widgets;
  std::map<int, ControlKind> kinds;
  std::map<int, uint32_t> styles;
  // Holds the ids in template order, which is also the tab order and the order that nextTabControl
  // walks.
  std::vector<int> order;
  bool ended = false;
  // Stays 2, the cancel code, until end sets it.
  int code = 2;

  QWidget* w(int id) const {
    auto it = widgets.find(id);
    return it == widgets.end() ? nullptr : it->second;
  }
  bool has(int id) const override { return w(id) != nullptr; }
  void setCaption(const std::u16string& text) override;
  void setText(int id, const std::u16string& text) override {
    QWidget* x = w(id);
    QString t = qs(text);
    if (auto* l = qobject_cast<QLabel*>(x)) {
      l->setText(t);
      // A mnemonic in a label focuses the control after it (Alt+letter).
      if (t.contains(QLatin1Char('&')) && !l->buddy() && !(styles[id] & kStyleNoPrefix)) {
        int next = nextTabControl(id);
        if (next >= 0) l->setBuddy(w(next));
      }
    } else if (auto* e = qobject_cast<QLineEdit*>(x))
      e->setText(t);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(x))
      pe->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(x))
      b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(x))
      g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(x)) {
      // A drop-down list without an edit field ignores setText.
      if (c->isEditable()) c->setEditText(t);
    }
  }
  std::u16string text(int id) const override {
    QWidget* x = w(id);
    if (auto* l = qobject_cast<QLabel*>(x)) return us(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(x)) return us(e->text());
    if (auto* pe = qobject_cast<QPlainTextEdit*>(x)) return us(pe->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(x)) return us(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(x)) return us(g->title());
    if (auto* c = qobject_cast<QComboBox*>(x)) return us(c->currentText());
    return {};
  }
  void setTextLimit(int id, int characters) override {
    // Zero or a negative count means 32767 characters.
    int limit = characters > 0 ? characters : 32767;
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) e->setMaxLength(limit);
    if (auto* c = qobject_cast<QComboBox*>(w(id)))
      if (c->lineEdit()) c->lineEdit()->setMaxLength(limit);
  }
  void selectAllText(int id) override {
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) e->selectAll();
    if (auto* c = qobject_cast<QComboBox*>(w(id)))
      if (c->lineEdit()) c->lineEdit()->selectAll();
  }
  int caretPosition(int id) const override {
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) return e->cursorPosition();
    return 0;
  }
  void setCaretPosition(int id, int position) override {
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) {
      e->deselect();
      e->setCursorPosition(position);
    }
  }
  void setFont(int id, DialogFont font) override {
    QWidget* x = w(id);
    if (!x) return;
    if (font == DialogFont::Fixed) {
      // The fixed-pitch font at the size of the dialog's own font.
      QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      fixed.setPointSizeF(QApplication::font(x).pointSizeF());
      x->setFont(fixed);
    } else {
      x->setFont(QApplication::font(x));
    }
  }
  void setCustomFont(int id, const FontSpec& font) override {
    if (QWidget* x = w(id)) x->setFont(qtFont(font));
  }
  void setEnabled(int id, bool enabled) override {
    if (QWidget* x = w(id)) {
      x->setEnabled(enabled);
      applyColours(id);
    }
  }
  bool enabled(int id) const override {
    QWidget* x = w(id);
    return x && x->isEnabled();
  }
  void setVisible(int id, bool visible) override;
  bool visible(int id) const override {
    QWidget* x = w(id);
    return x && !x->isHidden();
  }
  void setChecked(int id, bool checked) override {
    if (auto* b = qobject_cast<QAbstractButton*>(w(id))) {
      // The button's signals are blocked while its state is set from code.
      QSignalBlocker block(b);
      b->setChecked(checked);
    }
  }
  bool checked(int id) const override {
    auto* b = qobject_cast<QAbstractButton*>(w(id));
    return b && b->isChecked();
  }
  void clearEntries(int id) override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) {
      // Blocking keeps currentRowChanged from sending code 1 to the procedure while the list is
      // rebuilt.
      QSignalBlocker block(l);
      l->clear();
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      // Clearing an editable combo box also clears its edit field, so the text is saved first and
      // restored after.
      QString edit = c->isEditable() ? c->currentText() : QString();
      c->clear();
      if (c->isEditable()) c->setEditText(edit);
    }
  }
  int addEntry(int id, const std::u16string& text, int64_t data) override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) {
      // The signals are blocked for the same reason as in clearEntries. The data is kept under
      // Qt::UserRole, and the return value is the new row.
      QSignalBlocker block(l);
      auto* item = new QListWidgetItem(qs(text));
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
      l->addItem(item);
      return l->count() - 1;
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      QString edit = c->isEditable() ? c->currentText() : QString();
      int before = c->currentIndex();
      c->addItem(qs(text), QVariant::fromValue<qlonglong>(data));
      // Adding keeps the selection and the edit text as they were.
      c->setCurrentIndex(before);
      if (c->isEditable()) c->setEditText(edit);
      return c->count() - 1;
    }
    // Returns -1 when the control is neither a list nor a combo box.
    return -1;
  }
  int entryCount(int id) const override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) return l->count();
    if (auto* c = qobject_cast<QComboBox*>(w(id))) return c->count();
    return 0;
  }
  std::u16string entryText(int id, int index) const override {
    if (auto* l = qobject_cast<QListWidget*>(w(id)))
      return index >= 0 && index < l->count() ? us(l->item(index)->text()) : u"";
    if (auto* c = qobject_cast<QComboBox*>(w(id))) return us(c->itemText(index));
    return {};
  }
  int64_t entryData(int id, int index) const override {
    if (auto* l = qobject_cast<QListWidget*>(w(id)))
      return index >= 0 && index < l->count() ? l->item(index)->data(Qt::UserRole).toLongLong() : 0;
    if (auto* c = qobject_cast<QComboBox*>(w(id))) return c->itemData(index).toLongLong();
    return 0;
  }
  void select(int id, int index) override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) {
      QSignalBlocker block(l);
      l->setCurrentRow(index);
      // A negative index clears the selection highlight as well as the current row.
      if (index < 0) l->clearSelection();
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      c->setCurrentIndex(index);
    }
  }
  int selection(int id) const override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) return l->currentRow();
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      // An edited text that differs from the chosen entry is no selection.
      int i = c->currentIndex();
      if (i >= 0 && c->isEditable() && c->currentText() != c->itemText(i)) return -1;
      return i;
    }
    return -1;
  }
  void focus(int id) override {
    if (QWidget* x = w(id)) x->setFocus(Qt::OtherFocusReason);
  }
  int focused() const override;
  void setSpinRange(int id, int min, int max, int position) override {
    if (auto* s = dynamic_cast<SpinWidget*>(w(id))) {
      s->min = min;
      s->max = max;
      s->position = position;
      // A range whose min is above its max disables the arrows.
      if (min > max) s->setEnabled(false);
    }
  }
  int nextTabControl(int id) const override {
    auto at = std::find(order.begin(), order.end(), id);
    // The search starts after id and wraps around; an id not in order starts at the first control.
    // With order {10, 20, 30} and id 30 the first candidate is 10, and the result is -1 when no
    // other control is focusable, enabled and visible.
    size_t start = at == order.end() ? 0 : static_cast<size_t>(at - order.begin()) + 1;
    for (size_t k = 0; k < order.size(); ++k) {
      int other = order[(start + k) % order.size()];
      QWidget* x = w(other);
      if (other != id && focusable(kinds.at(other)) && x->isEnabled() && !x->isHidden()) return other;
    }
    return -1;
  }
  void repaint(int id) override;
  void end(int c) override;

  // Colours by the colour scheme, where they keep the look of the dialog
  // clean: labels and display fields get text and background, lists and
  // edit fields their text and base colours, check boxes and radio buttons
  // only their text colour. Buttons and the dialog keep the system's look.
  void applyColours(int id);
  // Comes from the run; without it, applyColours leaves every palette alone.
  std::function<ControlColours(ColourRequest, int)> colours;

 private:
  TemplateDialog* dialog_;
};

// Owns the widgets of one run through controls_ and routes their signals to run_.procedure.
class TemplateDialog : public QDialog {
 public:
  TemplateDialog(QWidget* owner, DialogRun& run) : QDialog(owner), run_(run), controls_(this) {
    // A caption and a close box only (no minimise or maximise under a
    // window manager); above the clock window, which stays on top of the
    // program's windows: nothing may cover a dialog's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(false);
    // The colours are copied before any control exists, so applyColours can use them for every
    // control.
    controls_.colours = run.colours;
    QFontMetrics fm(font());
    // Dialog units: a quarter of the average character width, an eighth of
    // the line height.
    int avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    // With an average width of 7 px, unitX is 1.75 and a template width of 300 becomes 525 px; a
    // 16 px line height gives unitY 2, so a height of 118 becomes 236 px.
    unitX_ = std::max(1, avg) / 4.0;
    unitY_ = std::max(1, fm.height()) / 8.0;
    const DialogTemplate* t = run.dialog;
    // Without a template the dialog stays empty and unsized.
    if (t) {
      setWindowTitle(qs(t->caption));
      size_ = QSize(px(t->width), py(t->height));
      setFixedSize(size_);
      // Each control gets at least 1 by 1 pixel, even when its template size rounds to 0.
      for (const ControlTemplate& c : t->controls)
        build(c, QRect(px(c.x), py(c.y), std::max(1, px(c.width)), std::max(1, py(c.height))));
      // Tab order is template order.
      QWidget* prev = nullptr;
      for (int id : controls_.order) {
        // Controls that cannot take focus are left out of the chain, and the first focusable one
        // starts it.
        if (!focusable(controls_.kinds[id])) continue;
        QWidget* x = controls_.widgets[id];
        if (prev) setTabOrder(prev, x);
        prev = x;
      }
    }
  }

  QtControls& controls() { return controls_; }
  DialogProcedure* procedure() { return run_.procedure; }
  double unitX() const { return unitX_; }
  double unitY() const { return unitY_; }

  // After the procedure filled the controls: grow labels to their text,
  // line up the button row, apply colours.
  void finishLayout() {
    const DialogTemplate* t = run_.dialog;
    if (!t) return;
    int grow = 0;
    for (const ControlTemplate& c : t->controls) {
      // Only labels styled kStyleGrow grow, and only when their wrapped text needs more height
      // than the template gave them.
      if (!(c.style & kStyleGrow)) continue;
      auto* l = qobject_cast<QLabel*>(controls_.w(c.id));
      if (!l) continue;
      int need = l->heightForWidth(l->width());
      int have = l->height();
      if (need <= have) continue;
      int delta = need - have;
      int bottom = l->geometry().bottom();
      l->resize(l->width(), need);
      // Every control that starts below the label's old bottom moves down by the growth. A label
      // that needs 40 px but has 20 px moves all lower controls by 20 px, and the dialog's fixed
      // height grows by the sum over all labels.
      for (auto& [id, x] : controls_.widgets)
        if (x != l && x->y() > bottom) x->move(x->x(), x->y() + delta);
      grow += delta;
    }
    if (grow) {
      size_.setHeight(size_.height() + grow);
      setFixedSize(size_);
    }
    // Runs after the growth, so the buttons keep their moved heights and the layout reflects the
    // current visibility.
    layoutButtonRow();
    for (int id : controls_.order) controls_.applyColours(id);
  }

  // Right-aligns the visible controls styled kStyleButtonRow, with the last one in the template
  // rightmost and 4 dialog units between them. The right edge is the largest template right edge
  // in the row; control 100 counts toward that edge but is never moved, and hidden controls take
  // no room.
  void layoutButtonRow() {
    const DialogTemplate* t = run_.dialog;
    if (!t) return;
    std::vector<const ControlTemplate*> row;
    int right = 0;
    for (const ControlTemplate& c : t->controls) {
      if (!(c.style & kStyleButtonRow)) continue;
      right = std::max(right, px(c.x + c.width));
      if (c.id != 100) row.push_back(&c);
    }
    int gap = px(4);
    int x = right;
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
      QWidget* b = controls_.w((*it)->id);
      if (!b || b->isHidden()) continue;
      x -= b->width();
      b->move(x, b->y());
      x -= gap;
    }
  }

  // QDialog's own reject is not called, so the dialog stays open unless the procedure calls end.
  void reject() override {
    // Escape and the close box: the procedure decides (cancel is command 2).
    run_.procedure->onCommand(controls_, 2, 0);
  }

  void paintPicture(QWidget* target, int id) {
    // The buffer starts at all zeros, which is fully transparent in ARGB32. When onPaint returns
    // false, nothing is drawn over the widget.
    std::vector<uint32_t> pixels(static_cast<size_t>(target->width()) * target->height(), 0);
    PaintRequest req;
    req.control = id;
    req.width = target->width();
    req.height = target->height();
    req.pixels = &pixels;
    req.unitX = unitX_;
    req.unitY = unitY_;
    if (!run_.procedure->onPaint(controls_, req)) return;
    QPainter p(target);
    p.drawImage(0, 0, paintImage(pixels, req.width, req.height));
  }

  void paintEntry(QPainter* p, const QRect& r, int id, int entry, int64_t data, bool selected, bool focus,
                  bool editPart) {
    // Works like paintPicture but for one entry; the procedure also receives the row, its data,
    // the selection and focus states, and whether the combo box's closed part is being painted.
    std::vector<uint32_t> pixels(static_cast<size_t>(r.width()) * r.height(), 0);
    PaintRequest req;
    req.control = id;
    req.width = r.width();
    req.height = r.height();
    req.pixels = &pixels;
    req.entry = entry;
    req.data = data;
    req.selected = selected;
    req.focusFrame = focus;
    req.editPart = editPart;
    if (run_.procedure->onPaint(controls_, req)) p->drawImage(r.topLeft(), paintImage(pixels, r.width(), r.height()));
  }

  const DialogRun& run() const { return run_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    // build installs this filter on every control and on combo boxes' line edits, so the key hook
    // gets the first look at keys meant for a control. A handled key is swallowed.
    if (ev->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(ev))) return true;
    return QDialog::eventFilter(obj, ev);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Keys of a focused control passed the filter already; they arrive here
    // only when the control left them alone.
    QWidget* f = focusWidget();
    bool fromControl = f && f != this && isAncestorOf(f);
    if (fromControl || !handleKey(e)) QDialog::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QDialog::paintEvent(e);
    paintPicture(this, -1);
  }

 private:
  bool handleKey(QKeyEvent* e) {
    int key = virtualKeyOf(e);
    // Keys without a virtual key code, and every key in a run without keyHook, go on to Qt.
    if (!key || !run_.keyHook) return false;
    // An open drop-down list keeps its own keys.
    if (auto* c = qobject_cast<QComboBox*>(QApplication::focusWidget()))
      if (c->view() && c->view()->isVisible()) return false;
    return run_.keyHook(controls_, key, modifiersOf(e));
  }

  // Rounds to the nearest pixel for non-negative units: 3 units at 1.75 px are 5.25 and round to
  // 5.
  int px(int du) const { return static_cast<int>(du * unitX_ + 0.5); }
  int py(int du) const { return static_cast<int>(du * unitY_ + 0.5); }

  void build(const ControlTemplate& c, const QRect& r) {
    QWidget* x = nullptr;
    DialogProcedure* proc = run_.procedure;
    int id = c.id;
    // onCommand receives these codes: 0 from buttons, check boxes and radio buttons, 0x300 from
    // edit changes, 1 for a list row change and 2 for a double-click, 1 for a combo choice and 5
    // for combo typing. Spin arrows call onSpin with 0 for up and 1 for down.
    switch (c.kind) {
      case ControlKind::Label: {
        auto* l = new QLabel(qs(c.text), this);
        // finishLayout's heightForWidth only reports the real wrapped height because word wrap is
        // on.
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextFormat(Qt::PlainText);
        x = l;
        break;
      }
      case ControlKind::Frame: x = new QGroupBox(qs(c.text), this); break;
      case ControlKind::Button:
      case ControlKind::DefaultButton: {
        auto* b = new QPushButton(qs(c.text), this);
        if (c.kind == ControlKind::DefaultButton) b->setDefault(true);
        connect(b, &QPushButton::clicked, this, [this, proc, id] { proc->onCommand(controls_, id, 0); });
        x = b;
        break;
      }
      case ControlKind::Edit:
        if (c.style & kStyleMultiline) {
          auto* e = new QPlainTextEdit(this);
          e->setReadOnly(c.style & kStyleReadOnly);
          // QPlainTextEdit reports every change, including setText from code. The QLineEdit below
          // reports only user edits, so setText on a single-line field sends nothing.
          connect(e, &QPlainTextEdit::textChanged, this, [this, proc, id] { proc->onCommand(controls_, id, 0x300); });
          x = e;
        } else {
          auto* e = new QLineEdit(qs(c.text), this);
          e->setReadOnly(c.style & kStyleReadOnly);
          connect(e, &QLineEdit::textEdited, this, [this, proc, id] { proc->onCommand(controls_, id, 0x300); });
          x = e;
        }
        break;
      case ControlKind::ListBox: {
        auto* l = new QListWidget(this);
        l->setUniformItemSizes(true);
        connect(l, &QListWidget::currentRowChanged, this, [this, proc, id] { proc->onCommand(controls_, id, 1); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, proc, id] { proc->onCommand(controls_, id, 2); });
        if (c.style & kStyleFixedFont) l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        if (c.style & kStyleTabStops) l->setItemDelegate(new TabColumnDelegate(l));
        x = l;
        break;
      }
      case ControlKind::ComboBox:
      case ControlKind::DropList: {
        QComboBox* cb;
        if (c.style & kStyleOwnerDraw) {
          cb = new OwnerDrawCombo(this, id, this);
          // The delegate paints the list entries, while OwnerDrawCombo paints the closed box.
          cb->setItemDelegate(new OwnerDrawDelegate(cb, id, this));
        } else {
          cb = new QComboBox(this);
          // Only the ComboBox kind is editable; DropList stays a plain list.
          cb->setEditable(c.kind == ControlKind::ComboBox);
        }
        cb->setMaxVisibleItems(12);
        connect(cb, &QComboBox::activated, this, [this, proc, id] { proc->onCommand(controls_, id, 1); });
        // Owner-drawn boxes and drop lists have no line edit, so only editable boxes report
        // typing.
        if (cb->lineEdit())
          connect(cb->lineEdit(), &QLineEdit::textEdited, this,
                  [this, proc, id] { proc->onCommand(controls_, id, 5); });
        x = cb;
        break;
      }
      case ControlKind::CheckBox: {
        auto* b = new QCheckBox(qs(c.text), this);
        connect(b, &QCheckBox::clicked, this, [this, proc, id] { proc->onCommand(controls_, id, 0); });
        x = b;
        break;
      }
      case ControlKind::RadioButton: {
        auto* b = new QRadioButton(qs(c.text), this);
        // Qt's own exclusivity is turned off; groups live in group_ and are enforced in the click
        // handler below.
        b->setAutoExclusive(false);
        // A control styled kStyleGroupStart opens a new group number, and so does the dialog's
        // first radio button even without the style. Later buttons join the current group.
        if (c.style & kStyleGroupStart || groupCount_ == 0) ++groupCount_;
        group_[id] = groupCount_;
        connect(b, &QRadioButton::clicked, this, [this, proc, id, b] {
          // A radio group runs from a group start to the next one.
          for (auto& [other, w] : controls_.widgets)
            if (other != id && group_.count(other) && group_[other] == group_[id])
              if (auto* rb = qobject_cast<QRadioButton*>(w)) rb->setChecked(false);
          // The clicked button is checked explicitly after the others are cleared, so clicking an
          // already checked button leaves it checked.
          b->setChecked(true);
          proc->onCommand(controls_, id, 0);
        });
        x = b;
        break;
      }
      case ControlKind::Spin: {
        auto* s = new SpinWidget(this, c.style & kStyleHorizontal);
        connect(s->up, &QToolButton::clicked, this, [this, proc, id] { proc->onSpin(controls_, id, 0, 0); });
        connect(s->down, &QToolButton::clicked, this, [this, proc, id] { proc->onSpin(controls_, id, 1, 0); });
        x = s;
        break;
      }
      case ControlKind::Picture: x = new PictureWidget(this, id, this); break;
      case ControlKind::Icon: {
        auto* l = new QLabel(this);
        // The icon follows the message kind. With no matching kind, dialog number 2 gets the
        // question icon and every other dialog the information icon.
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
        switch (run_.message.kind) {
          case MessageKind::Error: sp = QStyle::SP_MessageBoxCritical; break;
          case MessageKind::Warning: sp = QStyle::SP_MessageBoxWarning; break;
          case MessageKind::Question: sp = QStyle::SP_MessageBoxQuestion; break;
          default:
            if (run_.dialog && run_.dialog->number == 2) sp = QStyle::SP_MessageBoxQuestion;
            break;
        }
        int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        l->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(size, size));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        x = l;
        break;
      }
    }
    if (!x) return;
    // A combo box's template height includes its drop-down list: the box
    // itself is one line high.
    QRect place = r;
    if (auto* cb = qobject_cast<QComboBox*>(x))
      place.setHeight(std::min(place.height(), std::max(cb->sizeHint().height(), 20)));
    x->setGeometry(place);
    // Each object name is "c" followed by the id, for example "c140".
    x->setObjectName(QStringLiteral("c%1").arg(id));
    x->installEventFilter(this);
    // Keys typed in an editable combo box reach its line edit, not the box, so the filter is
    // installed there too.
    if (auto* cb = qobject_cast<QComboBox*>(x))
      if (cb->lineEdit()) cb->lineEdit()->installEventFilter(this);
    if (c.style & kStyleHidden) x->hide();
    controls_.widgets[id] = x;
    controls_.kinds[id] = c.kind;
    controls_.styles[id] = c.style;
    // Registration follows creation, so order and the tab chain both follow the template order.
    controls_.order.push_back(id);
  }

  DialogRun& run_;
  QtControls controls_;
  QSize size_;
  double unitX_ = 1, unitY_ = 1;
  std::map<int, int> group_;
  int groupCount_ = 0;
};

void PictureWidget::paintEvent(QPaintEvent*) { dialog_->paintPicture(this, id_); }

void OwnerDrawDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  bool selected = option.state & QStyle::State_Selected;
  bool focus = option.state & QStyle::State_HasFocus;
  // editPart false marks a list entry; OwnerDrawCombo passes true for the closed box.
  dialog_->paintEntry(p, option.rect, id_, index.row(), index.data(Qt::UserRole).toLongLong(), selected, focus, false);
}

void OwnerDrawCombo::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Text and icon are cleared so the style draws only the frame and arrow. The procedure then
  // paints a square of at most 20 px at the left of the edit field, centred vertically, and
  // nothing more is drawn when no entry is current.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  int i = currentIndex();
  if (i < 0) return;
  int side = std::min(r.height(), 20);
  QRect square(r.left() + 2, r.top() + (r.height() - side) / 2, side, side);
  dialog_->paintEntry(&p, square, id_, i, itemData(i).toLongLong(), false, hasFocus(), true);
}

void QtControls::setCaption(const std::u16string& text) { dialog_->setWindowTitle(qs(text)); }

void QtControls::setVisible(int id, bool visible) {
  QWidget* x = w(id);
  if (!x) return;
  x->setVisible(visible);
  // Hidden buttons take no room in the button row, so the row is laid out again after showing or
  // hiding any control.
  dialog_->layoutButtonRow();
}

int QtControls::focused() const {
  QWidget* f = dialog_->focusWidget();
  for (const auto& [id, x] : widgets)
    if (x == f || (f && x->isAncestorOf(f))) return id;
  return -1;
}

void QtControls::repaint(int id) {
  // Id -1 repaints the dialog itself, whose background paintPicture draws as control -1.
  if (id < 0)
    dialog_->update();
  else if (QWidget* x = w(id))
    x->update();
}

void QtControls::end(int c) {
  // Only the first end counts, and later calls keep the first code; done ends exec with that code.
  if (ended) return;
  ended = true;
  code = c;
  dialog_->done(c);
}

void QtControls::applyColours(int id) {
  QWidget* x = w(id);
  if (!x || !colours) return;
  ControlKind kind = kinds[id];
  ColourRequest request;
  bool textOnly = false;
  switch (kind) {
    case ControlKind::Label: request = ColourRequest::Static; break;
    case ControlKind::Edit:
      // A field the user cannot change is painted as a static control.
      request = x->isEnabled() && !x->property("readOnly").toBool() ? ColourRequest::Edit : ColourRequest::Static;
      break;
    case ControlKind::ListBox: request = ColourRequest::ListBox; break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      request = ColourRequest::Static;
      textOnly = true;
      break;
    default: return;
  }
  ControlColours c = colours(request, id);
  // Starts from the parent's palette and changes only the roles the scheme supplies a colour for.
  // When it supplies neither text nor background, the palette is left untouched.
  QPalette pal = x->parentWidget() ? x->parentWidget()->palette() : x->palette();
  QColor text = QColor::fromRgb(c.textRgb);
  QColor back = QColor::fromRgb(c.backgroundRgb);
  if (kind == ControlKind::Label || textOnly) {
    if (c.text) pal.setColor(QPalette::WindowText, text);
    // Labels may get a filled background, but check boxes and radio buttons never do and have
    // auto-fill turned off.
    if (c.background && !textOnly) {
      pal.setColor(QPalette::Window, back);
      x->setAutoFillBackground(true);
    } else {
      x->setAutoFillBackground(false);
    }
  } else {
    if (c.text) pal.setColor(QPalette::Text, text);
    if (c.background) pal.setColor(QPalette::Base, back);
  }
  if (c.text || c.background) x->setPalette(pal);
}

}  // namespace

QWidget* QtDialogHost::ownerOf(const DialogRun& run) const {
  // A dialog owned by the desktop gets no owner widget.
  if (run.owner == DialogOwner::Desktop) return nullptr;
  // While a dialog is open, whatever opens from it stays in front of it.
  if (!open_.empty()) return open_.back();
  if (ownerFor)
    if (QWidget* w = ownerFor(run)) return w;
  // The last fallbacks are the ownerFor hook for this run, then the default owner, and the owner
  // is null when both give nothing.
  return owner_ ? owner_() : nullptr;
}

int QtDialogHost::run(DialogRun& run) {
  if (!run.procedure) return -1;
  // The dialog lives on this stack frame, so every call from it into the procedure happens within
  // this call.
  TemplateDialog dialog(ownerOf(run), run);
  open_.push_back(&dialog);
  struct Pop {
    std::vector<QWidget*>& open;
    // The destructor pops the dialog on every return path, so open_ never keeps a pointer to a
    // destroyed dialog.
    ~Pop() { open.pop_back(); }
  } pop{open_};

  // finishLayout must follow onInit, because the labels grow to the texts the procedure has just
  // set.
  run.procedure->onInit(dialog.controls());
  dialog.finishLayout();
  // If the procedure ends the dialog inside onInit, it gets onDestroy and the dialog returns that
  // code without ever being shown.
  if (dialog.controls().ended) {
    run.procedure->onDestroy(dialog.controls());
    return dialog.controls().code;
  }
  if (onShown) {
    // When onShown ends the dialog, exec is skipped and the code is returned the same way.
    dialog.setWindowModality(Qt::ApplicationModal);  // as exec() would, before it is shown
    dialog.show();
    onShown(&dialog);
    if (dialog.controls().ended) {
      run.procedure->onDestroy(dialog.controls());
      return dialog.controls().code;
    }
  }
  dialog.exec();
  run.procedure->onDestroy(dialog.controls());
  // When exec returns without end having been called, the result is 2, the cancel code.
  return dialog.controls().ended ? dialog.controls().code : 2;
}

}  // namespace velk
