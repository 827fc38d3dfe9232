// The Qt 6 backend of the platform seam.
#pragma once
#include <memory>

#include "frame/platform/platform.h"

class QWidget;

namespace velk {

class QtViewHost;

class QtPlatform : public Platform {
 public:
  QtPlatform();
  ~QtPlatform() override;

  MessageBoxHost& boxes() override;
  DialogHost& dialogs() override;
  FileDialogHost& files() override;
  FontChooser& fonts() override;
  HelpViewer& help() override;
  SystemServices& system() override;
  ViewHost& views() override;
  bool headless() const override { return false; }
  SoundPlayer* soundPlayer() override;
  QtViewHost& viewHost();

  // The window that owns boxes and dialogs when no dialog is open.
  void setMainWindow(QWidget* w);
  QWidget* ownerWindow() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velk
