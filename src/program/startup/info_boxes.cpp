/*
 * Keeps a stack of at most kMax info boxes and computes each box's rectangle and text positions.
 * Every change is mirrored to an optional InfoBoxView by index, and an index always equals the
 * box's position in the stack. update, close and cancel act only on the topmost box.
 */
#include "program/startup/info_boxes.h"

#include <algorithm>

namespace velk {

int InfoBoxes::open(const std::u16string& label, const std::u16string& title, int extraWidth, bool cancelLine) {
  if (count() >= kMax) return -1;
  InfoBox b;
  b.label = label;
  b.title = title;
  b.extraWidth = extraWidth;
  b.cancelLine = cancelLine;
  const ScreenRect screen = screenRect ? screenRect() : ScreenRect{0, 0, 1024, 768};
  // Eight pixels per character plus 11 characters of margin. For example, a 20-character label
  // with extraWidth 10 gives (20 + 10 + 11) * 8 = 328 pixels, which is then capped at the screen
  // width minus 48.
  int width = (static_cast<int>(label.size()) + extraWidth + 11) * 8;
  if (cancelLine) width = std::max(width, static_cast<int>(texts_.text(kCancelText).size()) * 8 + 64);
  width = std::min(width, screen.width() - 48);
  const int height = 96;
  const ScreenRect owner = ownerRect ? ownerRect() : screen;
  int left = owner.left + (owner.width() - width) / 2;
  const int top = owner.top + (owner.height() - height) / 2;
  // Only the left edge is clamped, keeping a box that is wider than its owner from starting left
  // of the screen.
  if (left < 0) left = 0;
  b.rect = {left, top, left + width, top + height};
  if (cancelLine) b.labelY = 16;
  b.variableX = static_cast<int>(label.size()) * 8 + 48;
  b.variableWidth = extraWidth * 8;
  boxes_.push_back(b);
  // When the view cannot create the box, it is popped again, so the stack and the view keep the
  // same count.
  if (view_ && !view_->create(count() - 1, boxes_.back())) {
    boxes_.pop_back();
    return -2;
  }
  return count() - 1;
}

void InfoBoxes::update(const std::u16string& text) {
  if (boxes_.empty()) return;
  boxes_.back().variable = text;
  if (view_) view_->update(count() - 1, boxes_.back());
}

void InfoBoxes::close() {
  if (boxes_.empty()) return;
  boxes_.pop_back();
  if (view_) {
    // After the pop, count() equals the index the removed box had. The box that is now topmost is
    // repainted, and focus goes back.
    view_->destroy(count());
    if (!boxes_.empty()) view_->repaint(count() - 1, boxes_.back());
    view_->restoreFocus();
  }
}

void InfoBoxes::cancel() {
  if (!boxes_.empty() && boxes_.back().cancelLine) boxes_.back().cancelled = true;
}

}  // namespace velk
