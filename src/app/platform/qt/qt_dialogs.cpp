/*
 * Shows template dialogs with Qt widgets. TemplateDialog turns each control of a DialogTemplate
 * into a widget, sized from dialog units, and records it in QtControls under its id and kind;
 * QtControls serves the procedure's DialogControls calls by casting the stored widget to the types
 * it knows. User actions reach the procedure as onCommand with a notification code, onSpin, onKey
 * or onPaint, while setters block signals so changes made by the procedure do not come back as
 * commands. QtDialogHost::run calls onInit, an optional onShown hook, the modal loop and finally
 * onDestroy.
 */
#include "app/platform/qt/qt_dialogs.h"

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
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace velk {

namespace {

// Both convert by copying UTF-16 code units.
QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string us(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// Windows key codes that the value stepping understands.
int keyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    // 0 means the key is not one of these and goes on to the other checks.
    default: return 0;
  }
}

class PictureWidget : public QWidget {
 public:
  PictureWidget(QWidget* parent, int id, DialogProcedure* proc, DialogControls* controls)
      : QWidget(parent), id_(id), proc_(proc), controls_(controls) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // A zero-filled width by height ARGB buffer; when onPaint returns false nothing is drawn.
    std::vector<uint32_t> pixels(static_cast<size_t>(width()) * height(), 0);
    PaintRequest req{id_, width(), height(), &pixels};
    if (!proc_->onPaint(*controls_, req)) return;
    // The image wraps the buffer without copying it; the buffer lives until the end of this
    // function, past drawImage.
    QImage img(reinterpret_cast<const uchar*>(pixels.data()), width(), height(), QImage::Format_ARGB32);
    QPainter p(this);
    p.drawImage(0, 0, img);
  }

 private:
  int id_;
  DialogProcedure* proc_;
  DialogControls* controls_;
};

class TemplateDialog;

class QtControls : public DialogControls {
 public:
  explicit QtControls(TemplateDialog* d) : dialog_(d) {}
  // Widgets and kinds are filled by TemplateDialog::build, one entry per built control.
  std::map<int, QWidget*> widgets;
  std::map<int, ControlKind> kinds;
  bool ended = false;
  // The value passed to end; 2 until then.
  int code = 2;

  QWidget* w(int id) const {
    // Unknown ids give null, and qobject_cast of null is null, so every accessor then does nothing
    // or returns its empty value.
    auto it = widgets.find(id);
    return it == widgets.end() ? nullptr : it->second;
  }
  bool has(int id) const override { return w(id) != nullptr; }
  void setCaption(const std::u16string& text) override;
  void setText(int id, const std::u16string& text) override {
    QWidget* x = w(id);
    QString t = qs(text);
    // The first matching type wins; a non-editable combo box ignores the text.
    if (auto* l = qobject_cast<QLabel*>(x)) l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(x)) e->setText(t);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(x)) pe->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(x)) b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(x)) g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(x)) {
      if (c->isEditable()) c->setEditText(t);
    }
  }
  std::u16string text(int id) const override {
    QWidget* x = w(id);
    if (auto* l = qobject_cast<QLabel*>(x)) return us(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(x)) return us(e->text());
    if (auto* pe = qobject_cast<QPlainTextEdit*>(x)) return us(pe->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(x)) return us(b->text());
    if (auto* c = qobject_cast<QComboBox*>(x)) return us(c->currentText());
    return {};
  }
  void setTextLimit(int id, int characters) override {
    // A limit of 0 or less means 32767 characters.
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) e->setMaxLength(characters > 0 ? characters : 32767);
    if (auto* c = qobject_cast<QComboBox*>(w(id)))
      if (c->lineEdit()) c->lineEdit()->setMaxLength(characters > 0 ? characters : 32767);
  }
  void selectAllText(int id) override {
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) e->selectAll();
  }
  int caretPosition(int id) const override {
    if (auto* e = qobject_cast<QLineEdit*>(w(id))) return e->cursorPosition();
    return 0;
  }
  void setFont(int id, DialogFont font) override {
    QWidget* x = w(id);
    if (!x) return;
    if (font == DialogFont::Fixed) x->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    else x->setFont(QApplication::font());
  }
  void setEnabled(int id, bool enabled) override {
    if (QWidget* x = w(id)) x->setEnabled(enabled);
  }
  bool enabled(int id) const override {
    QWidget* x = w(id);
    return x && x->isEnabled();
  }
  void setChecked(int id, bool checked) override {
    if (auto* b = qobject_cast<QAbstractButton*>(w(id))) {
      // Signals are blocked while the procedure sets the state, so nothing is reported back as a
      // user action.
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
      // Blocked because clearing changes the current row, which would otherwise reach the
      // procedure as notification 1.
      QSignalBlocker block(l);
      l->clear();
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      c->clear();
    }
  }
  int addEntry(int id, const std::u16string& text, int64_t data) override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) {
      QSignalBlocker block(l);
      auto* item = new QListWidgetItem(qs(text));
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
      l->addItem(item);
      return l->count() - 1;
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      // Adding an item can replace an editable combo box's text, so the typed text is put back and
      // no entry is left selected.
      QString edit = c->isEditable() ? c->currentText() : QString();
      c->addItem(qs(text), QVariant::fromValue<qlonglong>(data));
      if (c->isEditable()) {
        c->setCurrentIndex(-1);
        c->setEditText(edit);
      }
      return c->count() - 1;
    }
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
      // Selection made by the procedure is silent; only user changes reach onCommand.
      l->setCurrentRow(index);
    }
    if (auto* c = qobject_cast<QComboBox*>(w(id))) {
      QSignalBlocker block(c);
      c->setCurrentIndex(index);
    }
  }
  int selection(int id) const override {
    if (auto* l = qobject_cast<QListWidget*>(w(id))) return l->currentRow();
    if (auto* c = qobject_cast<QComboBox*>(w(id))) return c->currentIndex();
    return -1;
  }
  void focus(int id) override {
    if (QWidget* x = w(id)) x->setFocus();
  }
  int focused() const override {
    // A control counts as focused when it is the focus widget or contains it, as the spin box does
    // its buttons; -1 when no control has focus.
    QWidget* f = QApplication::focusWidget();
    for (const auto& [id, x] : widgets)
      if (x == f || (f && x->isAncestorOf(f))) return id;
    return -1;
  }
  void repaint(int id) override;
  void end(int c) override;

 private:
  TemplateDialog* dialog_;
};

class TemplateDialog : public QDialog {
 public:
  TemplateDialog(QWidget* owner, DialogRun& run) : QDialog(owner), run_(run), controls_(this) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFontMetrics fm(font());
    int unitX = std::max(1, fm.averageCharWidth());
    int unitY = std::max(1, fm.height());
    // Dialog units: a quarter of the average character width across, an eighth of the line height
    // down. Example: with width 7 and height 16, 100 units across give 175 pixels and 50 down give
    // 100.
    auto px = [&](int du) { return du * unitX / 4; };
    auto py = [&](int du) { return du * unitY / 8; };
    const DialogTemplate* t = run.dialog;
    if (t) {
      setWindowTitle(qs(t->caption));
      // With a null template no title, size or controls are set.
      setFixedSize(px(t->width), py(t->height));
      for (const ControlTemplate& c : t->controls) build(c, QRect(px(c.x), py(c.y), px(c.width), py(c.height)));
    }
  }

  QtControls& controls() { return controls_; }
  DialogProcedure* procedure() { return run_.procedure; }

  // Overridden so that the dialog closes only when the procedure calls end.
  void reject() override {
    // Escape and the close box: the procedure decides (cancel is command 2).
    run_.procedure->onCommand(controls_, 2, 0);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::KeyPress) {
      auto* ke = static_cast<QKeyEvent*>(ev);
      int key = keyCode(ke->key());
      // The filter is installed on single-line edits and combo boxes only, so only they see arrow
      // and page keys and F1; onKey gets message 1027 and the key code and swallows the key by
      // returning true.
      if (key && run_.procedure->onKey(controls_, 1027, key)) return true;
      if (ke->key() == Qt::Key_F1) {
        // F1 is passed on as command 100, the help button's number.
        run_.procedure->onCommand(controls_, 100, 0);
        return true;
      }
    }
    return QDialog::eventFilter(obj, ev);
  }

 private:
  void build(const ControlTemplate& c, const QRect& r) {
    QWidget* x = nullptr;
    DialogProcedure* proc = run_.procedure;
    int id = c.id;
    switch (c.kind) {
      case ControlKind::Label: {
        auto* l = new QLabel(qs(c.text), this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        x = l;
        break;
      }
      case ControlKind::Frame:
        x = new QGroupBox(qs(c.text), this);
        // Lowered so the frame sits beneath controls built before it.
        x->lower();
        break;
      case ControlKind::Button:
      case ControlKind::DefaultButton: {
        auto* b = new QPushButton(qs(c.text), this);
        // Only a DefaultButton reacts to Enter; other buttons do not become default when focused.
        b->setAutoDefault(false);
        if (c.kind == ControlKind::DefaultButton) b->setDefault(true);
        connect(b, &QPushButton::clicked, this, [this, proc, id] { proc->onCommand(controls_, id, 0); });
        x = b;
        break;
      }
      case ControlKind::Edit:
        if (c.style & kStyleMultiline) {
          auto* e = new QPlainTextEdit(this);
          e->setReadOnly(c.style & kStyleReadOnly);
          x = e;
        } else {
          auto* e = new QLineEdit(qs(c.text), this);
          e->setReadOnly(c.style & kStyleReadOnly);
          e->installEventFilter(this);
          // textEdited fires for user typing only, not for setText, and arrives as notification
          // 0x300.
          connect(e, &QLineEdit::textEdited, this, [this, proc, id] { proc->onCommand(controls_, id, 0x300); });
          x = e;
        }
        break;
      case ControlKind::ListBox: {
        auto* l = new QListWidget(this);
        // Row changes arrive as notification 1, double-clicks as 2.
        connect(l, &QListWidget::currentRowChanged, this, [this, proc, id] { proc->onCommand(controls_, id, 1); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, proc, id] { proc->onCommand(controls_, id, 2); });
        if (c.style & kStyleFixedFont) l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        x = l;
        break;
      }
      case ControlKind::ComboBox:
      case ControlKind::DropList: {
        auto* cb = new QComboBox(this);
        // A ComboBox can be typed in; a DropList only chooses.
        cb->setEditable(c.kind == ControlKind::ComboBox);
        connect(cb, &QComboBox::currentIndexChanged, this, [this, proc, id] { proc->onCommand(controls_, id, 1); });
        cb->installEventFilter(this);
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
        // Qt's own exclusivity is off; the click handler unchecks the other radios of the same
        // group number itself.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, proc, id, b] {
          // Radio groups run from a group start to the next one.
          for (auto& [other, w] : controls_.widgets)
            if (other != id && group_[other] == group_[id])
              if (auto* rb = qobject_cast<QRadioButton*>(w)) rb->setChecked(false);
          // The clicked radio is checked after the others are cleared, then reported as a command
          // with code 0.
          b->setChecked(true);
          proc->onCommand(controls_, id, 0);
        });
        if (c.style & kStyleGroupStart) ++groupCount_;
        // Each group start opens a new number, so radios A (start), B, C (start), D get groups 1,
        // 1, 2, 2; radios before any start share 0.
        group_[id] = groupCount_;
        x = b;
        break;
      }
      case ControlKind::Spin: {
        auto* box = new QWidget(this);
        auto* up = new QToolButton(box);
        auto* down = new QToolButton(box);
        bool horizontal = c.style & kStyleHorizontal;
        up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        if (horizontal) {
          down->setGeometry(0, 0, r.width() / 2, r.height());
          // The two arrow buttons split the control; an odd pixel goes to the second one.
          up->setGeometry(r.width() / 2, 0, r.width() - r.width() / 2, r.height());
        } else {
          up->setGeometry(0, 0, r.width(), r.height() / 2);
          down->setGeometry(0, r.height() / 2, r.width(), r.height() - r.height() / 2);
        }
        up->setAutoRepeat(true);
        down->setAutoRepeat(true);
        // Up reports direction 0, down 1; both repeat while held.
        connect(up, &QToolButton::clicked, this, [this, proc, id] { proc->onSpin(controls_, id, 0, 0); });
        connect(down, &QToolButton::clicked, this, [this, proc, id] { proc->onSpin(controls_, id, 1, 0); });
        x = box;
        break;
      }
      case ControlKind::Picture:
        x = new PictureWidget(this, id, proc, &controls_);
        break;
    }
    // A kind not handled above leaves no widget and no entry in the maps.
    if (!x) return;
    x->setGeometry(r);
    controls_.widgets[id] = x;
    controls_.kinds[id] = c.kind;
  }

  DialogRun& run_;
  QtControls controls_;
  std::map<int, int> group_;
  int groupCount_ = 0;
};

void QtControls::setCaption(const std::u16string& text) { dialog_->setWindowTitle(qs(text)); }
void QtControls::repaint(int id) {
  // A negative id repaints the whole dialog.
  if (id < 0) dialog_->update();
  else if (QWidget* x = w(id)) x->update();
}
void QtControls::end(int c) {
  // Only the first end counts; its code is kept and done ends the modal loop.
  if (ended) return;
  ended = true;
  code = c;
  dialog_->done(c);
}

}  // namespace

int QtDialogHost::run(DialogRun& run) {
  // Without a procedure no dialog is made and the result is -1.
  if (!run.procedure) return -1;
  // The owner comes from the owner_ callback when set; otherwise the dialog has no parent.
  TemplateDialog dialog(owner_ ? owner_() : nullptr, run);
  int focusByProcedure = run.procedure->onInit(dialog.controls());
  (void)focusByProcedure;
  // The procedure may call end already in onInit; then the dialog is never shown but onDestroy
  // still runs.
  if (dialog.controls().ended) {
    run.procedure->onDestroy(dialog.controls());
    return dialog.controls().code;
  }
  // With the onShown hook the dialog is shown first and handed to the hook, which may end it
  // before the modal loop starts.
  if (onShown) {
    dialog.show();
    onShown(&dialog);
    if (dialog.controls().ended) {
      run.procedure->onDestroy(dialog.controls());
      return dialog.controls().code;
    }
  }
  dialog.exec();
  run.procedure->onDestroy(dialog.controls());
  // If the loop ends without end having been called, the result is 2.
  return dialog.controls().ended ? dialog.controls().code : 2;
}

}  // namespace velk
