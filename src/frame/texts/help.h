// The help system: the help file (a CHM file in the program directory,
// "velk.chm" unless the options name another), its index, topics by number
// through the redirection table, and the command that chooses another help
// file. The pages are shown by the desktop through Platform::help().
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "base/text_source.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/platform.h"
#include "frame/texts/file_choice.h"

namespace velk {

// Help requests of the F1 handling.
enum : int {
  kHelpRequestIndex = 1,
  kHelpRequestInternalError = 3,
  kHelpRequestContextMenu = 5,
  kHelpRequestCloseAll = 6,
};

// Topic shown for F1 in a menu when no context menu is open.
constexpr int kHelpTopicMenus = 40050;
// The warnings for a help file that cannot be found (text 11138) and for
// one that is no readable help file (text 11139).
constexpr int kWarnHelpMissing = 197;
constexpr int kWarnHelpDamaged = 196;

struct HelpRedirection {
  uint16_t from, to;
};
// The redirection table: old topic numbers and the topic shown instead,
// ended by a pair of zeros.
std::span<const HelpRedirection> helpRedirections();
// The topic shown for topic n.
int redirectHelpTopic(int n);
// The page inside the help file for topic n (after redirection),
// "html/%05i.htm".
std::u16string helpTopicPage(int n);

class HelpSystem {
 public:
  HelpSystem(Platform& platform, Messages& messages, std::u16string programDir)
      : platform_(platform), messages_(messages), programDir_(std::move(programDir)) {}

  // The help file name (option Hilfe); a bare name lies in the program directory.
  const std::u16string& fileName() const { return fileName_; }
  void setFileName(std::u16string name);
  std::u16string filePath() const;

  bool showIndex();
  bool showTopic(int n);
  void closeAll();
  // Lets the dialogs' Help buttons and F1 keys show their topics here.
  void attach(DialogFramework& dialogs);
  // F1 requests: 1 index, 5 the topic of the open context menu (40050 when
  // contextTopic is 0), 6 close all, 3 the internal error box "HLP F11?",
  // any other number that topic.
  void request(int code, int contextTopic = 0);

  // The command that chooses another help file. True when one was chosen;
  // open help windows are closed. The dialog is chooseFile (the program's
  // file dialog procedure) when given, else the bare system dialog; it
  // starts in the folder of the current help file.
  bool chooseFile(const TextSource& texts, const ChooseFile& chooseFile = {});

 private:
  // Shows the warning when the help file is missing or cannot be read.
  bool fileMissing();
  void warn(int number, int text);

  Platform& platform_;
  Messages& messages_;
  std::u16string programDir_;
  std::u16string fileName_ = u"velk.chm";
  bool warning_ = false;  // a help-file warning is open
};

}  // namespace velk
