// The file commands of a layout: Open, Save (with numbered backups), Save
// as, the automatic backup, New layout, the close request, the save guard
// and the protection code. They ask the user through the platform (file
// dialog) and report with the program's messages.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "frame/dialogs/messages.h"
#include "frame/texts/file_choice.h"
#include "layout/layout_file.h"
#include "layout/world.h"

namespace velk {

// Services of other modules the commands call; each may stay empty.
struct LayoutCommandHooks {
  // Stops the simulation; returns whether it was running.
  std::function<bool()> stopSimulation;
  std::function<void()> startSimulation;
  std::function<void(bool suspend)> suspendDrawing;
  // Unread dispatcher messages: the close question of the dispatcher list
  // (1 = continue, 2 = show the list, other = refuse).
  std::function<bool()> hasUnreadMessages;
  std::function<int()> askCloseWithMessages;
  std::function<void()> showMessageList;
  // Train edits not yet saved.
  std::function<bool()> trainEditsPending;
  // Asks for the protection code; empty when cancelled.
  std::function<std::optional<std::u16string>()> askCode;
  std::function<void()> stopFollowing;
  std::function<void()> reloadBackupCountdown;
  std::function<void()> updateTitle;
  std::function<void(bool allViews)> redraw;  // after open and new layout
  // The program's file dialog procedure (folder memory, checks of the
  // chosen path). Empty: the bare system dialog in the layouts folder.
  ChooseFile chooseFile;
};

// Message number and text number for a result of the layout reader;
// number 0 for results without a message (0). `warning` for result 6.
struct ResultMessage {
  int number = 0;
  int text = 0;
  bool warning = false;
};
ResultMessage openResultMessage(int result);
// The lines of the warning after a load that repaired the layout: each
// repair's text and count.
std::u16string repairText(const TextSource& texts, const std::vector<LoadRepair>& repairs);
ResultMessage saveResultMessage(int result);

class LayoutCommands {
 public:
  LayoutCommands(World& world, Messages& messages, LayoutIo& io) : world_(world), messages_(messages), io_(io) {}

  LayoutCommandHooks hooks;

  // Open: the file dialog, then openFile. Returns the reader's result, or -1
  // when nothing was opened (cancelled, refused).
  int open();
  // Opens a named file (recent files, command line, velk-cli).
  int openFile(const std::u16string& path);
  bool save();
  bool saveAs();
  // Save as to a given name without the dialog (velk-cli convert).
  bool saveTo(const std::u16string& path);
  void autoBackup();
  bool newLayout();
  bool closeRequest();
  bool saveGuard();
  // Asks for the code of a protected layout unless given already.
  bool codeGuard();
  // The protection command: an empty entry removes the protection.
  bool setProtectionCode(const std::u16string& typed);

  const LoadReport& lastLoad() const { return lastLoad_; }
  int lastResult() const { return lastResult_; }

 private:
  bool writeAndReport(const std::u16string& path);
  bool makeBackups(const std::u16string& name, int count);
  // A read-only layout file is replaced only when the user agrees.
  bool confirmReplaceReadOnly(const std::u16string& path);
  void addRecent(const std::u16string& path);
  void setUnnamed();
  void reportOpen(int result, const std::u16string& path);
  int chooseLayoutFile(FileChoice& choice);

  World& world_;
  Messages& messages_;
  LayoutIo& io_;
  LoadReport lastLoad_;
  int lastResult_ = 0;
  // The last close request agreed to drop unsaved changes (answer No).
  bool discardedChanges_ = false;
};

}  // namespace velk
