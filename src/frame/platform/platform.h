// The services the core asks of a desktop. Two backends implement them: the
// Qt front end (platform/qt) and the scripted headless backend
// (platform/headless) for tests and velk-cli.
#pragma once
#include "frame/platform/dialog_host.h"
#include "frame/platform/file_dialog.h"
#include "frame/platform/font_chooser.h"
#include "frame/platform/help_viewer.h"
#include "frame/platform/message_box.h"
#include "frame/platform/system_services.h"
#include "frame/platform/view_host.h"

namespace velk {

class SoundPlayer;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual MessageBoxHost& boxes() = 0;
  virtual DialogHost& dialogs() = 0;
  virtual FileDialogHost& files() = 0;
  virtual FontChooser& fonts() = 0;
  virtual HelpViewer& help() = 0;
  virtual SystemServices& system() = 0;
  // The windows of the views of the layout (edit windows).
  virtual ViewHost& views() = 0;
  // True for a backend that has no screen (velk-cli, tests).
  virtual bool headless() const = 0;
  // The player of the sound requests; null when the backend has none (the
  // program then records the requests instead of playing them).
  virtual SoundPlayer* soundPlayer() { return nullptr; }
};

}  // namespace velk
