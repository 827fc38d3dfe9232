// A window system with no windows, for running the program without a
// screen (velk-cli start, tests): every window "opens", nothing is shown.
#pragma once
#include "program/startup/program.h"

namespace velk {

class HeadlessShell : public Shell {
 public:
  bool createStatusWindow() override { return true; }
  bool startTimers() override { return true; }
  void stopTimers() override {}
  bool createTitleWindow(const TitlePicture&) override { return true; }
  void showStatusWindow() override {}
  void openFirstEditWindow(int) override {}
  void updateTitle() override {}
  void refreshMenus() override {}
  void redrawClock(unsigned) override {}
  void closeWindowsAtExit() override {}
  bool modalOpen() const override { return false; }
};

}  // namespace velk
