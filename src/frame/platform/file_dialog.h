// The system's open and save file dialogs.
#pragma once
#include <functional>
#include <string>

namespace velk {

struct FileDialogRequest {
  std::u16string title;
  std::u16string filterName;  // description shown for the filter
  std::u16string defaultExt;  // without the point, e.g. u"nt3"
  std::u16string directory;   // start directory
  std::u16string fileName;    // in: proposed name; out: chosen full path
  bool save = false;
  int helpTopic = 0;    // the Help button opens this topic (0: no button)
  int filterIndex = 1;  // in/out: 1 the extension's filter, 2 all files
  // Optional extra button with its caption; called when pressed.
  std::u16string optionsCaption;
  std::function<void()> onOptions;
};

class FileDialogHost {
 public:
  virtual ~FileDialogHost() = default;
  // Opens a help topic for the dialog's Help button.
  std::function<void(int topic)> onHelp;
  // True when the user chose a file; fileName then holds its full path.
  virtual bool run(FileDialogRequest& request) = 0;
};

}  // namespace velk
