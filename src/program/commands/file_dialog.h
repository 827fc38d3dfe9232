// The program's file dialog procedure, used by every command that asks for a
// file name. It starts the system dialog in the directory of the request's
// path kind, warns about blanks in the chosen path, refuses a file outside
// the kind's directory when the command demands it, refuses a folder that
// does not exist, remembers the chosen folder for the next dialog of that
// kind and tells whether the chosen file exists.
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "frame/options/paths.h"
#include "frame/texts/file_choice.h"

namespace velk {

// Messages of the procedure.
enum : int {
  kWarnBlankInPath = 210,     // text 11144
  kErrorFolderMissing = 192,  // text 11118, ": " and the quoted folder
  kTextBlankInPath = 11144,
  kTextFolderMissing = 11118,
  kTextForeignFolder = 11127,  // with the request's own error number
};

// The start directory of a path kind from the path table, with a trailing
// '/': 0 program, 1 options file (the program directory when none is set),
// 2 layouts, 3 pictures, 4 data export, 5 logs, 6 vxa files, 20..31 the zoom
// folders of the program directory, 40 its sound folder. Empty for kind 100
// (a full path) and unknown kinds.
std::u16string pathKindDirectory(const PathTable& paths, int kind);

// Stores a chosen directory for a working kind (2..6). The program,
// options, zoom and sound folders are fixed: they hold the program's own
// files and never move. True when the table changed.
bool setPathKindDirectory(PathTable& paths, int kind, const std::u16string& dir);

class FileDialogProcedure {
 public:
  FileDialogProcedure(Messages& messages, PathTable& paths, const Options& options)
      : messages_(messages), paths_(paths), options_(options) {}

  // Runs the dialog for the request. kFileChosen with choice.fileName the
  // full path (the default extension added to a name without one),
  // choice.exists and choice.filterIndex set; kFileCancelled when the user
  // cancelled, a check refused the name, or ten dialogs are open already.
  int run(FileChoice& choice);

  // A ChooseFile function that runs this procedure.
  ChooseFile chooser() {
    return [this](FileChoice& c) { return run(c); };
  }

  // Called after the directory of a path kind changed.
  std::function<void(int kind)> directoryChanged;

 private:
  Messages& messages_;
  PathTable& paths_;
  const Options& options_;
};

}  // namespace velk
