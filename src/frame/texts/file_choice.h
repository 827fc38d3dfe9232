// Choosing a file: what a command asks of the program's common file dialog
// procedure. Modules below the program (texts, layout) take a ChooseFile
// function; the program connects it to the procedure, which remembers the
// directory of every path kind and checks the chosen name. Used on their own
// (tests, tools), the modules fall back to the bare system dialog.
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/text_source.h"
#include "base/utf.h"
#include "frame/platform/platform.h"

namespace velk {

// Results of a file choice.
enum : int { kFileCancelled = 1, kFileChosen = 2 };

struct FileChoice {
  int titleText = 0;   // text number of the dialog's title
  int filterText = 0;  // text number of the filter's description
  int helpTopic = 0;
  bool save = false;  // the save dialog, else the open dialog
  // Error message number for a file outside the path kind's directory;
  // 0 allows any directory.
  int foreignDirError = 0;
  // With onOptions: a button with this caption that opens the command's
  // options without closing the dialog.
  int optionsCaptionText = 0;
  std::function<void()> onOptions;
  // The directory kind to start in (2 layouts, 3 pictures, 4 data export,
  // 5 logs, 6 vxa files, 0 program directory, 20..31 zoom folders, 40 sound
  // folder, 100: fileName is a full path, start in its directory).
  int pathKind = 2;
  std::u16string defaultExt;  // without the point
  std::u16string fileName;    // in: the proposed name; out: the chosen full path
  int filterIndex = 1;        // in/out: 1 the extension's filter, 2 all files
  bool exists = false;        // out: the chosen file can be opened for reading
};

// Runs a file choice; kFileChosen or kFileCancelled.
using ChooseFile = std::function<int(FileChoice&)>;

// True when the file can be opened for reading.
inline bool fileReadable(const std::u16string& path) {
  const std::filesystem::path native(utf16ToUtf8(path));
  std::error_code ec;
  if (path.empty() || std::filesystem::is_directory(native, ec)) return false;
  return std::ifstream(native, std::ios::binary).is_open();
}

// The bare system dialog started in startDir, without directory memory or
// checks; sets the exists flag.
inline int chooseFilePlain(Platform& platform, const TextSource& texts, FileChoice& choice,
                           const std::u16string& startDir) {
  FileDialogRequest request;
  request.title = texts.text(choice.titleText);
  request.filterName = texts.text(choice.filterText);
  request.defaultExt = choice.defaultExt;
  request.directory = startDir;
  const size_t slash = choice.fileName.rfind(u'/');
  request.fileName = slash == std::u16string::npos ? choice.fileName : choice.fileName.substr(slash + 1);
  request.save = choice.save;
  request.helpTopic = choice.helpTopic;
  if (choice.onOptions && choice.optionsCaptionText) {
    request.optionsCaption = texts.text(choice.optionsCaptionText);
    request.onOptions = choice.onOptions;
  }
  if (!platform.files().run(request)) return kFileCancelled;
  choice.fileName = request.fileName;
  choice.exists = fileReadable(choice.fileName);
  return kFileChosen;
}

// Asks through `chooser` when the program gave one; otherwise with the bare
// system dialog, started in the folder of choice.fileName.
inline int chooseFileWith(const ChooseFile& chooser, Platform& platform, const TextSource& texts, FileChoice& choice) {
  if (chooser) return chooser(choice);
  const size_t slash = choice.fileName.rfind(u'/');
  return chooseFilePlain(platform, texts, choice,
                         slash == std::u16string::npos ? std::u16string() : choice.fileName.substr(0, slash));
}

}  // namespace velk
