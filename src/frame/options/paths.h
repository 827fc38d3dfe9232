// The path table of the running program and the small private settings
// file that remembers where earlier installations kept their options.
#pragma once
#include <map>
#include <string>

namespace velk {

// Every directory ends in '/'. Start-up fills it; the options file keeps
// the five working directories (Pfad_nt3 ... Pfad_vxa).
struct PathTable {
  std::u16string programDir;  // the executable's directory (the data files live there)
  std::u16string optionsDir;  // empty: search (see OptionsFile::locate)
  std::u16string layouts;     // Pfad_nt3
  std::u16string pictures;    // Pfad_pcx
  std::u16string dataExport;  // Pfad_dat
  std::u16string logs;        // Pfad_log
  std::u16string vxa;         // Pfad_vxa
  std::u16string exeName;
  std::u16string optionsFileName = u"velk.ini";

  // Sets the five working directories to one directory (start-up: the
  // current directory).
  void setWorkingDirectories(const std::u16string& dir);
  // Splits the path of the executable into programDir and exeName.
  void setProgram(const std::u16string& executablePath);
  // Switch I=: the directory of the path (programDir when it has none) and
  // its name ("velk.ini" when it has none).
  void setOptionsFile(const std::u16string& path);
  // The options file: optionsDir (or programDir when empty) plus the name.
  std::u16string optionsPath() const;
};

// The directory with a trailing '/' (an empty text stays empty).
std::u16string withSlash(std::u16string dir);
// The directory part of a path including its '/', empty when it has none.
std::u16string directoryOf(const std::u16string& path);
// The part after the last '/'.
std::u16string fileNameOf(const std::u16string& path);

// The program's own settings folder: $XDG_CONFIG_HOME/velk/ (or
// ~/.config/velk/), with a trailing '/'. Empty when neither variable is set.
std::u16string configDirectory();

// The private settings file "paths" in the settings folder: one line
// "NAME=value" per remembered directory (V386_PFAD, V385_PFAD, ...). It
// takes the place of a per-version registry value.
class PrivateSettings {
 public:
  explicit PrivateSettings(std::u16string directory);
  // Reads the file; a missing file gives no values.
  void load();
  std::u16string value(const std::string& name) const;
  // Stores the value and rewrites the file (creating the folder); false on failure.
  bool setValue(const std::string& name, const std::u16string& value);
  const std::u16string& directory() const { return directory_; }

 private:
  std::u16string directory_;
  std::map<std::string, std::u16string> values_;
};

}  // namespace velk
