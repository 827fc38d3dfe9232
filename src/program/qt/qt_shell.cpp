#include "program/qt/qt_shell.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "display/edit_views.h"
#include "program/qt/qt_clock_window.h"
#include "program/qt/qt_edit_window.h"
#include "program/qt/qt_graph_window.h"
#include "program/qt/qt_infobox_view.h"
#include "program/qt/qt_loop_timers.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_status_window.h"
#include "program/qt/qt_text.h"
#include "program/qt/qt_title_window.h"
#include "program/startup/program.h"

namespace velk {

QtShell::QtShell(QtPlatform& platform) : platform_(platform) {}

QtShell::~QtShell() { destroyWindows(); }

void QtShell::attach(Program& program) {
  program_ = &program;
  platform_.viewHost().attach(&program);
  loop_ = std::make_unique<QtLoopTimers>(program);
  boxes_ = std::make_unique<QtInfoBoxView>(program.infoBoxes, program.texts);
  boxes_->focusBack = [this] {
    if (onFocusBack) onFocusBack();
    if (status_) status_->activateWindow();
  };
  program.infoBoxes.setView(boxes_.get());
  program.infoBoxes.screenRect = [this] { return platform_.system().workArea(); };
  program.infoBoxes.ownerRect = [this] {
    if (status_ && status_->isVisible()) {
      const QRect r = status_->frameGeometry();
      return ScreenRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    return platform_.system().workArea();
  };
}

bool QtShell::createStatusWindow() {
  status_ = new QtStatusWindow(*program_);
  status_->setAttribute(Qt::WA_DeleteOnClose, false);
  status_->onClose = [this] { return closeRequested(); };
  platform_.setMainWindow(status_);
  status_->setWindowTitle(qs(program_->windowTitle()));
  return true;
}

bool QtShell::startTimers() {
  loop_->start();
  return true;
}

void QtShell::stopTimers() {
  if (loop_) loop_->stop();
}

bool QtShell::createTitleWindow(const TitlePicture& picture) {
  title_ = new QtTitleWindow(picture, status_);
  title_->onDismiss = [this] {
    // Deferred: the program opens windows, which must not happen inside the
    // title window's own event handler.
    QTimer::singleShot(0, status_, [this] {
      program_->titleClosed();
      loop_->wake();
    });
  };
  title_->show();
  title_->placeCentred();
  return true;
}

void QtShell::showStatusWindow() {
  const bool first = !status_->isVisible();
  // Where it was last time (kept on the screen), or on a first start at the
  // top of the work area, centred: the edit windows open below it, so the
  // clock, the speed and the symbol bar are in sight. Placed again once
  // shown, where the platform frames windows at once.
  if (first) status_->placeAt(program_->options.statusLeft, program_->options.statusTop);
  status_->show();
  if (first) status_->placeAt(program_->options.statusLeft, program_->options.statusTop);
  status_->raise();
  status_->activateWindow();
  if (program_->views) program_->views->deactivate();
  if (program_->options.clockOpen) showClock();
}

void QtShell::openFirstEditWindow(int) {
  // The edit windows module opens the first view here.
}

void QtShell::updateTitle() {
  const QString title = qs(program_->windowTitle());
  if (status_) status_->setWindowTitle(title);
  // The edit windows name the layout too, with their number.
  for (int s = 0; s < 6; ++s)
    if (QtEditWindow* w = platform_.viewHost().window(s)) w->setWindowTitle(title + QString(" [%1]").arg(s + 1));
}

void QtShell::refreshMenus() {
  if (loop_) loop_->wake();
  platform_.viewHost().rebuildMenus();
  if (status_) status_->update();
}

void QtShell::languageChanged() {
  // Qt's translations of its own texts lie in its translations folder
  // (package qt6-translations-l10n); without them those texts stay English.
  const char16_t* code = program_ ? program_->texts.find(kTextToolkitLanguage) : nullptr;
  const QString language = code ? qs(code).trimmed() : QString();
  if (language == toolkitLanguage_) return;
  toolkitLanguage_ = language;
  if (toolkitTexts_) {
    QCoreApplication::removeTranslator(toolkitTexts_.get());
    toolkitTexts_.reset();
  }
  if (language.isEmpty() || language == "en") return;
  auto translator = std::make_unique<QTranslator>();
  if (translator->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.get());
    toolkitTexts_ = std::move(translator);
  }
}

void QtShell::redrawClock(unsigned what) {
  if (status_) status_->update();
  if (clock_ && (what & (kShowClockWindow | kShowSpeed))) clock_->update();
  if (loop_ && (what & kShowSpeed)) loop_->wake();
}

// A window of its own that stays open while the layout runs on; at most
// the last ten stay open.
void QtShell::showNote(const std::u16string& caption, const std::u16string& text) {
  std::erase_if(notes_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  while (notes_.size() >= 10) {
    notes_.front()->close();
    notes_.erase(notes_.begin());
  }
  auto* w = new QDialog(status_);
  w->setObjectName("note");
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setModal(false);
  w->setWindowTitle(qs(caption));
  auto* layout = new QVBoxLayout(w);
  auto* view = new QPlainTextEdit(qs(text), w);
  view->setReadOnly(true);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, w);
  QObject::connect(buttons, &QDialogButtonBox::rejected, w, &QWidget::close);
  layout->addWidget(buttons);
  w->resize(420, 220);
  w->show();
  notes_.push_back(w);
}

int QtShell::notesOpen() const {
  return static_cast<int>(
      std::count_if(notes_.begin(), notes_.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}

void QtShell::closeWindowsAtExit() {
  for (const QPointer<QWidget>& w : notes_)
    if (w) w->close();
  if (clock_) clock_->closeAtExit();
  if (title_) title_->close();
  platform_.viewHost().closeAll();
}

bool QtShell::modalOpen() const {
  // Dialogs pause the simulation; of the popup menus only those marked so
  // (an edit window's context menu), not the status window's main menu.
  if (QApplication::activeModalWidget()) return true;
  const QWidget* popup = QApplication::activePopupWidget();
  return popup && popup->property(kPausesSimulation).toBool();
}

void QtShell::toggleClockWindow() {
  if (clockWindowShown())
    clock_->close();
  else
    showClock();
}

void QtShell::showGraphicTimetable() {
  if (!program_) return;
  if (!graph_) graph_ = new QtGraphWindow(*program_, status_);
  graph_->show();
  graph_->raise();
  graph_->activateWindow();
}

bool QtShell::clockWindowShown() const { return clock_ && clock_->isVisible(); }

void QtShell::arrangeStatusWindow(bool toWorkAreaTop) {
  if (status_) status_->arrange(toWorkAreaTop);
}

int QtShell::statusWindowBottom() const {
  if (!status_ || !status_->isVisible()) return -1;
  // Before the window manager has framed it, its frame is estimated.
  // The frame's top is where the window was put (its frame's corner).
  const QMargins m = windowFrameMargins(status_);
  return status_->frameGeometry().top() + m.top() + status_->height() + m.bottom();
}

bool QtShell::statusWindowPlace(int& left, int& top) const {
  if (!status_ || !status_->isVisible()) return false;
  const QRect r = status_->frameGeometry();
  left = r.left();
  top = r.top();
  return true;
}

void QtShell::redrawAll() {
  if (status_) status_->update();
}

void QtShell::requestClose() {
  if (status_) status_->close();
}

QtStatusWindow* QtShell::status() const { return status_; }
QtTitleWindow* QtShell::title() const { return title_; }
QtClockWindow* QtShell::clock() const { return clock_; }

void QtShell::destroyWindows() {
  delete clock_;
  delete status_;
}

void QtShell::showClock() {
  if (!clock_) clock_ = new QtClockWindow(*program_, status_);
  clock_->showRemembered();
}

bool QtShell::closeRequested() {
  if (!program_->closeRequest()) return false;
  const int code = program_->shutdown();
  if (onEnded) onEnded(code);
  return true;
}

}  // namespace velk
