/*
 * Supplies the Qt side of the platform services: message boxes, file dialogs and system services
 * (clock ticks, pending input, language, locale formats, work area, beep, clipboard), plus the
 * dialog, font, help, view and sound hosts from other headers. QtPlatform owns one instance of
 * each inside Impl and hands them out by reference through its accessors. Boxes, dialogs, file
 * dialogs and fonts are not given a fixed parent; they call an owner callback each time they open,
 * and that callback asks ownerWindow for the current window. setMainWindow only supplies the last
 * fallback of that choice.
 */
#include "program/qt/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_edit_window.h"
#include "program/qt/qt_fonts.h"
#include "program/qt/qt_help.h"
#include "program/qt/qt_input.h"
#include "program/qt/qt_sound_player.h"
#include "program/qt/qt_text.h"

namespace velk {

namespace {

class QtBoxes : public MessageBoxHost {
 public:
  explicit QtBoxes(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  // Maps the SystemBox icon and buttons onto QMessageBox, runs it modally and maps the pressed
  // button back to a kBox code.
  int show(const SystemBox& box) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.icon) {
      case BoxIcon::None: break;
      case BoxIcon::Hand: icon = QMessageBox::Critical; break;
      case BoxIcon::Exclamation: icon = QMessageBox::Warning; break;
      case BoxIcon::Question: icon = QMessageBox::Question; break;
      case BoxIcon::Information: icon = QMessageBox::Information; break;
    }
    // Only an owned box gets the current owner window as parent; any other box opens without a
    // parent.
    QMessageBox m(icon, qs(box.caption), qs(box.text), QMessageBox::NoButton, box.owned ? owner_() : nullptr);
    m.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // above the clock window
    // Texts laid out in columns (the usage text) keep their lines unwrapped.
    if (box.text.find(u'\t') != std::u16string::npos) {
      // Tabs count as eight spaces. The label's minimum width is the widest line plus 16 pixels,
      // capped at 1000; a widest line of 600 pixels gives 616.
      int longest = 0;
      for (const QString& line : qs(box.text).split('\n'))
        longest = std::max(longest, m.fontMetrics().horizontalAdvance(QString(line).replace('\t', "        ")));
      m.setStyleSheet(QString("QLabel#qt_msgbox_label { min-width: %1px; }").arg(std::min(longest + 16, 1000)));
    }
    switch (box.buttons) {
      case BoxButtons::Ok: m.setStandardButtons(QMessageBox::Ok); break;
      case BoxButtons::YesNo: m.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case BoxButtons::YesNoCancel:
        m.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Escape, the close button and Cancel all fall to the default case and give kBoxCancel.
    switch (m.exec()) {
      case QMessageBox::Ok: return kBoxOk;
      case QMessageBox::Yes: return kBoxYes;
      case QMessageBox::No: return kBoxNo;
      default: return kBoxCancel;
    }
  }

 private:
  std::function<QWidget*()> owner_;
};

class QtFiles : public FileDialogHost {
 public:
  explicit QtFiles(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  // Returns false when cancelled or when no file was chosen. On success it writes the chosen file
  // and the 1-based filter index back into `r`.
  bool run(FileDialogRequest& r) override {
    QFileDialog d(owner_(), qs(r.title), qs(r.directory));
    // Qt's own dialog, so it can carry the Help and options buttons.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = {qs(r.filterName) + " (*." + qs(r.defaultExt) + ")", "* (*)"};
    d.setNameFilters(filters);
    // filterIndex is 1-based, so 1 picks the named filter and 2 picks "* (*)". Any other value,
    // such as 0 or 3, falls back to the first filter.
    d.selectNameFilter(filters.value(r.filterIndex - 1, filters.first()));
    d.setDefaultSuffix(qs(r.defaultExt));
    if (!r.fileName.empty()) d.selectFile(qs(r.fileName));
    // A row below the dialog's own controls: the options button left, Help right.
    auto* grid = qobject_cast<QGridLayout*>(d.layout());
    // The extra row is only added when the dialog's layout is a grid and at least one of the two
    // buttons has something to show.
    if (grid && ((r.helpTopic && onHelp) || (r.onOptions && !r.optionsCaption.empty()))) {
      auto* row = new QHBoxLayout;
      if (r.onOptions && !r.optionsCaption.empty()) {
        auto* options = new QPushButton(qs(r.optionsCaption), &d);
        options->setAutoDefault(false);
        // Capturing `r` by reference holds because the button can only be clicked during the modal
        // exec below, while `r` is still alive.
        QObject::connect(options, &QPushButton::clicked, [&r] { r.onOptions(); });
        row->addWidget(options);
      }
      row->addStretch(1);
      if (r.helpTopic && onHelp) {
        // Qt's own wording of its standard Help button, in the toolkit's language.
        auto* help = new QPushButton(QCoreApplication::translate("QPlatformTheme", "Help"), &d);
        help->setObjectName("help");
        help->setAutoDefault(false);
        const int topic = r.helpTopic;
        QObject::connect(help, &QPushButton::clicked, [this, topic] { onHelp(topic); });
        row->addWidget(help);
      }
      // The row spans every column in a new row below the dialog's existing rows.
      grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    r.fileName = us(d.selectedFiles().first());
    // indexOf gives -1 for an unknown filter, and max turns that into 1; "* (*)" at index 1 gives
    // 2.
    r.filterIndex = std::max<int>(1, static_cast<int>(filters.indexOf(d.selectedNameFilter())) + 1);
    return true;
  }

 private:
  std::function<QWidget*()> owner_;
};

class QtSystem : public SystemServices {
 public:
  QtSystem() { timer_.start(); }
  // Milliseconds since construction, cut to 32 bits, so the value wraps after about 49.7 days.
  uint32_t tickCount() override { return static_cast<uint32_t>(timer_.elapsed()); }
  bool inputPending() override { return takeInputPending(); }
  // A system language not listed here gives 0.
  int userLanguage() override {
    switch (QLocale::system().language()) {
      case QLocale::German: return 1;
      case QLocale::Spanish: return 5;
      case QLocale::French: return 2;
      case QLocale::Dutch: return 3;
      case QLocale::Polish: return 4;
      default: return 0;
    }
  }
  // Each field keeps its default when Qt gives an empty text.
  LocaleInfo locale() override {
    QLocale l = QLocale::system();
    LocaleInfo info;
    QString date = l.dateFormat(QLocale::ShortFormat);
    if (!date.isEmpty()) info.shortDatePattern = us(date.left(50));
    QString time = l.timeFormat(QLocale::LongFormat);
    // The clock counts as 24-hour unless the long time format has an AP marker. The separator is
    // the first character that is neither a letter, a digit nor a space, so "HH:mm:ss" gives ":".
    info.hours24 = !time.contains("AP", Qt::CaseInsensitive);
    info.leadingZero = time.contains("hh") || time.contains("HH");
    for (QChar c : time) {
      if (!c.isLetterOrNumber() && c != ' ') {
        info.timeSeparator = us(QString(c));
        break;
      }
    }
    if (!l.amText().isEmpty()) info.amDesignator = us(l.amText());
    if (!l.pmText().isEmpty()) info.pmDesignator = us(l.pmText());
    return info;
  }
  ScreenRect workArea() override {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed 1024 by 768 area is returned.
    if (!s) return {0, 0, 1024, 768};
    QRect r = s->availableGeometry();
    // QRect's right() and bottom() are inclusive, so +1 turns them into exclusive edges; an area
    // 1920 wide at left 0 gives right 1920.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  }
  void beep() override { QApplication::beep(); }
  std::u16string clipboardText() override { return us(QGuiApplication::clipboard()->text()); }
  // Always reports success; Qt's setText gives no result.
  bool setClipboardText(const std::u16string& text) override {
    QGuiApplication::clipboard()->setText(qs(text));
    return true;
  }

 private:
  QElapsedTimer timer_;
};

}  // namespace

struct QtPlatform::Impl {
  QPointer<QWidget> main;
  QtBoxes boxes;
  QtDialogHost dialogs;
  QtFiles files;
  QtFontChooser fonts;
  QtHelpViewer help;
  QtSystem system;
  QtViewHost views;
  QtSoundPlayer sounds;
  // Only the hosts that need a parent window get the owner callback; the other members are
  // default-constructed.
  explicit Impl(const std::function<QWidget*()>& owner) : boxes(owner), dialogs(owner), files(owner), fonts(owner) {}
};

// The lambda is only called later, when a box or dialog opens, so by then impl_ is already set.
QtPlatform::QtPlatform() : impl_(std::make_unique<Impl>([this] { return ownerWindow(); })) { installInputWatch(); }
QtPlatform::~QtPlatform() = default;

MessageBoxHost& QtPlatform::boxes() { return impl_->boxes; }
DialogHost& QtPlatform::dialogs() { return impl_->dialogs; }
FileDialogHost& QtPlatform::files() { return impl_->files; }
FontChooser& QtPlatform::fonts() { return impl_->fonts; }
HelpViewer& QtPlatform::help() { return impl_->help; }
SystemServices& QtPlatform::system() { return impl_->system; }
ViewHost& QtPlatform::views() { return impl_->views; }
QtViewHost& QtPlatform::viewHost() { return impl_->views; }
SoundPlayer* QtPlatform::soundPlayer() { return &impl_->sounds; }

void QtPlatform::setMainWindow(QWidget* w) { impl_->main = w; }

// The order of preference is an open modal widget, then the active window, then the main window.
// The main window may be null if it was never set or has been deleted.
QWidget* QtPlatform::ownerWindow() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return impl_->main;
}

}  // namespace velk
