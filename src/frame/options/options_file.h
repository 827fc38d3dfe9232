// Finding, reading and writing the options file "velk.ini".
//
// The file lives in the program directory, or in the settings folder
// ($XDG_CONFIG_HOME/velk/) when the program directory is not writable, or
// where switch I= says. The settings folder's "paths" file remembers the
// program directory of each installed version, so a new version can offer
// to take over the options of an earlier one.
#pragma once
#include <string>

#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "frame/options/paths.h"

namespace velk {

class OptionsFile {
 public:
  OptionsFile(Options& options, PathTable& paths, Messages& messages, const TextSource& texts)
      : options_(options), paths_(paths), messages_(messages), texts_(texts) {}

  // The folder of the "paths" settings file (default: configDirectory()).
  void setSettingsDirectory(std::u16string dir) { settingsDir_ = std::move(dir); }

  // Decides where the options file is read from and written to (fills
  // paths.optionsDir when switch I= did not), offers to copy the file of an
  // earlier installation (question 214) and records this program directory
  // (not when this is a second instance, which writes no settings).
  void locate(bool secondInstance = false);

  // Reads the located file into the options. On an invalid file (or one
  // that cannot be read) error 212 names it; on any failure the language and
  // help file names go back to their defaults and the file is written at
  // once (an invalid file is first kept as "<name>.bak"). Returns
  // kOptionsOk, kOptionsNotFound, kOptionsReadError or kOptionsInvalid.
  int read(bool secondInstance);

  // Both of the above, as start-up runs them.
  int locateAndRead(bool secondInstance) {
    locate(secondInstance);
    return read(secondInstance);
  }

  // Writes the whole file (UTF-16 LE with byte-order mark) through a
  // temporary file. 0, 3 (second instance: nothing written) or 2 (write
  // error; the old file stays).
  int write(bool secondInstance);

  // Exit: when option O is set, writes the file; a second instance shows
  // warning 211, a failed write error 213.
  void saveAtExit(bool secondInstance);
  // Writes the options now (command "write the options file"), with the
  // same messages as at exit.
  void saveNow(bool secondInstance);

  // Where the file is written, and where it was read from (these differ
  // when the file of an earlier installation is read in place).
  std::u16string path() const { return paths_.optionsPath(); }
  const std::u16string& readPath() const { return readPath_; }

 private:
  Options& options_;
  PathTable& paths_;
  Messages& messages_;
  const TextSource& texts_;
  std::u16string settingsDir_ = configDirectory();
  std::u16string readPath_;
};

// Takes the working directories of the options into the path table (an
// empty option keeps the table's entry; logs and vxa files default to the
// layouts directory) and back.
void applyOptionPaths(const Options& options, PathTable& paths);
void storeOptionPaths(const PathTable& paths, Options& options);

}  // namespace velk
