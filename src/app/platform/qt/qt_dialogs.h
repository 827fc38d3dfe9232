// Builds a QDialog from a dialog template and lets a core procedure run it.
#pragma once
#include <functional>
#include <vector>

#include "app/platform/platform.h"

class QWidget;

namespace velk {

class QtDialogHost : public DialogHost {
 public:
  explicit QtDialogHost(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  int run(DialogRun& run) override;

  // Called with each dialog right after it was built and filled (tests use
  // it to take pictures of dialogs on the offscreen platform).
  std::function<void(QWidget*)> onShown;

 private:
  std::function<QWidget*()> owner_;
};

}  // namespace velk
