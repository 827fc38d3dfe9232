// Info boxes on screen: small borderless notices over the current window.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "program/startup/info_boxes.h"

namespace velk {

// Qt side of InfoBoxView: one top-level widget per box index, owned by windows_ and deleted by
// destroy() or the destructor.
class QtInfoBoxView : public InfoBoxView {
 public:
  QtInfoBoxView(InfoBoxes& boxes, const TextSource& texts) : boxes_(boxes), texts_(texts) {}
  ~QtInfoBoxView() override;
  bool create(int index, const InfoBox& box) override;
  void update(int index, const InfoBox& box) override;
  void destroy(int index) override;
  void repaint(int index, const InfoBox& box) override { update(index, box); }
  // Does nothing unless the owner has set focusBack.
  void restoreFocus() override {
    if (focusBack) focusBack();
  }
  std::function<void()> focusBack;

 private:
  InfoBoxes& boxes_;
  const TextSource& texts_;
  // Indexed by box index; an entry is null where the box has been destroyed or never created.
  std::vector<QWidget*> windows_;
};

}  // namespace velk
