// Builds a QDialog from a dialog template and lets a core procedure run it.
#pragma once
#include <functional>
#include <vector>

#include "frame/platform/platform.h"

class QWidget;

namespace velk {

class QtDialogHost : public DialogHost {
 public:
  // owner: the window that owns a dialog when no dialog of this host is open
  // (the current edit window or the status window).
  explicit QtDialogHost(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  int run(DialogRun& run) override;

  // Called with each dialog right after it was built, filled and shown
  // (tests use it to take pictures and press buttons on the offscreen
  // platform). The dialog still runs modally afterwards unless it ended.
  std::function<void(QWidget*)> onShown;

  // Optional: the window for an owner kind (edit window slot, status window).
  // Unset, or when it answers null, the owner function above decides.
  std::function<QWidget*(const DialogRun&)> ownerFor;

  // The open dialogs of this host, innermost last.
  const std::vector<QWidget*>& openDialogs() const { return open_; }

 private:
  QWidget* ownerOf(const DialogRun& run) const;

  std::function<QWidget*()> owner_;
  std::vector<QWidget*> open_;
};

}  // namespace velk
