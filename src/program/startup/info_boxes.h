// Info boxes: small borderless notices shown during long operations, at
// most three stacked. The core decides their size, place and text; a
// backend shows them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "frame/platform/system_services.h"

namespace velk {

struct InfoBox {
  std::u16string label, title, variable;
  int extraWidth = 0;
  bool cancelLine = false;
  ScreenRect rect;
  bool cancelled = false;  // the user pressed Escape on a box with a cancel line
  // Positions inside the box.
  int labelX = 16, labelY = 24;
  int cancelX = 16, cancelY = 44;  // text 8060, with the cancel line
  int variableX = 0, variableWidth = 0;
};

// What a backend does with the boxes.
class InfoBoxView {
 public:
  virtual ~InfoBoxView() = default;
  virtual bool create(int index, const InfoBox& box) = 0;  // false: could not be created
  virtual void update(int index, const InfoBox& box) = 0;
  virtual void destroy(int index) = 0;
  virtual void repaint(int index, const InfoBox& box) = 0;
  virtual void restoreFocus() = 0;  // to the current edit window or the status window
};

class InfoBoxes {
 public:
  static constexpr int kMax = 3;
  static constexpr int kCancelText = 8060;

  InfoBoxes(const TextSource& texts) : texts_(texts) {}
  void setView(InfoBoxView* view) { view_ = view; }
  // The rectangle the boxes centre over (current edit window or status window).
  std::function<ScreenRect()> ownerRect;
  std::function<ScreenRect()> screenRect;

  // Index of the new box, -1 when three are open, -2 when it could not be created.
  int open(const std::u16string& label, const std::u16string& title, int extraWidth, bool cancelLine);
  // Writes the variable text of the topmost box.
  void update(const std::u16string& text);
  // Destroys the topmost box.
  void close();
  // Escape on the topmost box.
  void cancel();
  bool cancelled() const { return !boxes_.empty() && boxes_.back().cancelled; }

  int count() const { return static_cast<int>(boxes_.size()); }
  const InfoBox& box(int index) const { return boxes_[index]; }

 private:
  const TextSource& texts_;
  InfoBoxView* view_ = nullptr;
  std::vector<InfoBox> boxes_;
};

}  // namespace velk
