// The window side of start-up, the main loop and shutdown: the status,
// title and clock windows, the info boxes and the pacer timers of the
// desktop program.
#pragma once
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "program/startup/program.h"

namespace velk {

// Property of a popup menu that pauses the simulation while it is open.
inline constexpr const char* kPausesSimulation = "velkPausesSimulation";

class QtPlatform;
class QtStatusWindow;
class QtTitleWindow;
class QtClockWindow;
class QtGraphWindow;
class QtLoopTimers;
class QtInfoBoxView;

class QtShell : public Shell {
 public:
  explicit QtShell(QtPlatform& platform);
  ~QtShell() override;

  void attach(Program& program);

  bool createStatusWindow() override;
  bool startTimers() override;
  void stopTimers() override;
  bool createTitleWindow(const TitlePicture& picture) override;
  void showStatusWindow() override;
  void openFirstEditWindow(int zoom) override;
  void updateTitle() override;
  void refreshMenus() override;
  void languageChanged() override;
  void redrawClock(unsigned what) override;
  void closeWindowsAtExit() override;
  bool modalOpen() const override;
  void toggleClockWindow() override;
  void showGraphicTimetable() override;
  bool clockWindowShown() const override;
  void requestClose() override;
  void arrangeStatusWindow(bool toWorkAreaTop = false) override;
  void redrawAll() override;
  int statusWindowBottom() const override;
  bool statusWindowPlace(int& left, int& top) const override;
  void showNote(const std::u16string& caption, const std::u16string& text) override;
  // The note windows open now (info points reached by trains).
  int notesOpen() const;

  // Called after the close request agreed and the program shut down, with
  // its exit code (the desktop program ends its event loop there).
  std::function<void(int exitCode)> onEnded;
  // Called when an info box gives the focus back.
  std::function<void()> onFocusBack;

  QtStatusWindow* status() const;
  QtTitleWindow* title() const;
  QtClockWindow* clock() const;
  void destroyWindows();

 private:
  // Qt's own texts in the language of text 798 ("de"); none for English.
  std::unique_ptr<QTranslator> toolkitTexts_;
  QString toolkitLanguage_;
  void showClock();
  bool closeRequested();

  QtPlatform& platform_;
  Program* program_ = nullptr;
  std::unique_ptr<QtLoopTimers> loop_;
  std::unique_ptr<QtInfoBoxView> boxes_;
  QPointer<QtStatusWindow> status_;
  QPointer<QtTitleWindow> title_;
  QPointer<QtClockWindow> clock_;
  QPointer<QtGraphWindow> graph_;
  std::vector<QPointer<QWidget>> notes_;
};

}  // namespace velk
