// The edit windows of the desktop program: each a main window with the menu
// bar of the main menu, the view of the layout and two scroll bars. The
// view's pixels come from the core's buffer, wrapped without a copy and
// presented by a timer at the options' frame rate; keys, clicks, drags,
// the wheel and the scroll bars go to the core's view model.
#pragma once
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <array>

#include "frame/platform/view_host.h"

class QScrollBar;

namespace velk {

class Program;
class QtViewWidget;

// The frame a window manager puts round a top-level window: the window's
// own once it is framed, else that of another framed window of the
// program, else a usual caption and border (none on the offscreen
// platform).
QMargins windowFrameMargins(const QWidget* w);

class QtEditWindow : public QMainWindow {
 public:
  QtEditWindow(Program& program, int slot);

  int slot() const { return slot_; }
  QtViewWidget* view() const { return view_; }
  // The view as a widget (for grabbing and sending input).
  QWidget* viewWidget() const;
  void setScrollBars(bool shown, int x, int y);
  void present() { dirty_ = true; }
  // The menus' captions and states are taken anew (a hot key or the
  // language changed).
  void rebuildMenus();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void frame();
  Program& program_;
  int slot_;
  QtViewWidget* view_;
  QScrollBar* horizontal_;
  QScrollBar* vertical_;
  QTimer frames_;
  bool dirty_ = true;
  bool settingBars_ = false;
};

class QtViewHost : public ViewHost {
 public:
  void attach(Program* program) { program_ = program; }

  bool createView(int slot, const WindowRect& rect) override;
  void destroyView(int slot) override;
  void clientSize(int slot, int& width, int& height) override;
  double devicePixelRatio(int slot) override;
  WindowRect normalRect(int slot) override;
  void present(int slot) override;
  void setScrollBars(int slot, bool shown, int x, int y) override;
  void setTitle(int slot, const std::u16string& title) override;
  void activate(int slot) override;
  void setRect(int slot, const WindowRect& rect) override;

  QtEditWindow* window(int slot) const;
  void rebuildMenus();
  void closeAll();

 private:
  Program* program_ = nullptr;
  std::array<QPointer<QtEditWindow>, 6> windows_{};
};

}  // namespace velk
