// What an edit window (a view of the layout) needs of the desktop: a window
// per view slot with its client size, presenting the view's buffer, the
// scroll bars and the window title. The Qt backend makes each a main window
// with the menu bar; the headless backend keeps the sizes in memory.
#pragma once
#include <string>

namespace velk {

// A window rectangle in screen coordinates (right and bottom exclusive).
struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // Creates the window of a view slot, at `rect` unless it is empty (the
  // desktop places it). False when the window cannot be made.
  virtual bool createView(int slot, const WindowRect& rect) = 0;
  virtual void destroyView(int slot) = 0;
  // The client area of the view's window in pixels.
  virtual void clientSize(int slot, int& width, int& height) = 0;
  // Device pixels per window pixel of the screen the view's window is on.
  virtual double devicePixelRatio(int slot) {
    (void)slot;
    return 1.0;
  }
  // The window's restored rectangle, for the options file.
  virtual WindowRect normalRect(int slot) = 0;
  // The view's buffer changed: show it (soon, at the frame rate).
  virtual void present(int slot) = 0;
  virtual void setScrollBars(int slot, bool shown, int x, int y) = 0;
  virtual void setTitle(int slot, const std::u16string& title) = 0;
  virtual void activate(int slot) = 0;
  // Restores the window and gives it this rectangle (arranging windows).
  virtual void setRect(int slot, const WindowRect& rect) = 0;
};

}  // namespace velk
