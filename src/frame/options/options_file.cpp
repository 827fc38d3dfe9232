/*
 * Decides where the options file is read from, reads it into the options, writes it back, and
 * moves the working directories between the options and the path table. locate must run before
 * read so that readPath_ can point at the installation's own copy or at an earlier version's file;
 * read falls back to paths_.optionsPath() when locate was not called. Writing always goes to
 * path(), which can differ from readPath_. With secondInstance set, write returns 3 without
 * writing and locate records no program directory.
 */
#include "frame/options/options_file.h"

#include <filesystem>

#include "base/format.h"
#include "base/subject_text.h"
#include "base/utf.h"
#include "frame/options/file_util.h"

namespace velk {

namespace {

// The per-version directory values, newest first.
constexpr const char* kVersionKeys[] = {"V386_PFAD", "V385_PFAD", "V384_PFAD", "V383_PFAD",
                                        "V381_PFAD", "V380_PFAD", "V375_PFAD"};
// Remembered directories of this length or longer are skipped when looking for an earlier
// installation's file.
constexpr size_t kMaxRememberedDir = 240;

}  // namespace

void OptionsFile::locate(bool secondInstance) {
  const std::u16string name = paths_.optionsFileName;
  // A directory from switch I= ends the search: nothing is copied and the settings file is not
  // touched.
  if (!paths_.optionsDir.empty()) {  // switch I=
    readPath_ = paths_.optionsPath();
    return;
  }
  const std::u16string& programDir = paths_.programDir;
  std::u16string home = programDir;
  // Example: a read-only program directory with HOME=/home/u and no XDG_CONFIG_HOME gives home
  // "/home/u/.config/velk/"; with no settings folder, home stays the program directory.
  if (!directoryWritable(programDir) && !configDirectory().empty()) home = configDirectory();
  paths_.optionsDir = home;
  readPath_ = home + name;

  PrivateSettings settings(settingsDir_);
  settings.load();
  // Taken before anything changes, so the settings file is rewritten at the end only when the
  // recorded directory differs.
  const std::u16string remembered = withSlash(settings.value(kVersionKeys[0]));

  if (!fileExists(readPath_)) {
    // A copy beside a read-only program is the installation's own file: read
    // it in place, the user's copy is then written to the settings folder.
    if (home != programDir && fileExists(programDir + name)) {
      readPath_ = programDir + name;
    } else {
      std::u16string earlier;
      for (const char* key : kVersionKeys) {
        std::u16string dir = withSlash(settings.value(key));
        // The program and home directories are skipped because the file was already found missing
        // there; the earlier file is looked for under the fixed name "velk.ini", not
        // optionsFileName.
        if (dir.empty() || dir.size() >= kMaxRememberedDir || dir == programDir || dir == home) continue;
        if (fileExists(dir + u"velk.ini")) {
          earlier = dir + u"velk.ini";
          break;
        }
      }
      if (!earlier.empty()) {
        std::u16string text = format(u"%s (\"%s\")", texts_.text(11801), earlier);
        // Only a yes copies the file; any other answer leaves readPath_ at the missing file.
        int answer =
            messages_.box(texts_.text(11800), text, 214, kQuestionNoNumber | 1, {MessageKind::Question, 214, 11801});
        if (answer == kAnswerYes) {
          std::error_code ec;
          // The settings folder may not exist yet, and the copy needs it.
          std::filesystem::create_directories(nativePath(home), ec);
          if (copyFileReplacing(earlier, readPath_) != 0) {
            messages_.warning(215, 11802);
            // path() still names home, so the next write creates the user's own copy there.
            readPath_ = earlier;  // read it where it is; ours is written at exit
          }
        }
      }
    }
  }
  // A second instance (and velk-cli) writes no settings of the user's.
  if (remembered != programDir && !secondInstance) settings.setValue(kVersionKeys[0], programDir);
}

int OptionsFile::read(bool secondInstance) {
  // Empty when locate was not called.
  if (readPath_.empty()) readPath_ = paths_.optionsPath();
  // Checked before loading so that a missing file can be told apart from one that is present but
  // unreadable or invalid.
  const bool exists = fileExists(readPath_);
  IniFile ini;
  int result = IniFile::load(readPath_, ini);
  if (result == 0) result = options_.read(ini);
  if (result == kOptionsOk) return result;

  // A missing file that has no section is silent, so a first start just gets defaults written;
  // every other failure shows error 212.
  if ((result != kOptionsNotFound) || exists) {
    std::u16string text = subjectText(texts_.text(11119), readPath_);
    messages_.box(texts_.text(8000), text, 212, 0, {MessageKind::Error, 212, 11119});
  }
  Options defaults;
  // Only these three fields go back to their defaults; the other fields keep their current values.
  options_.primaryLanguageFile = defaults.primaryLanguageFile;
  options_.secondaryLanguageFile = defaults.secondaryLanguageFile;
  options_.helpFile = defaults.helpFile;
  // Rewriting replaces the user's file: keep what could not be read.
  if (exists && readPath_ == path()) copyFileReplacing(readPath_, readPath_ + u".bak");
  write(secondInstance);
  return result;
}

int OptionsFile::write(bool secondInstance) {
  if (secondInstance) return 3;
  std::u16string target = path();
  // A bare file name gives an empty directory, and then nothing is created.
  std::u16string dir = directoryOf(target);
  if (!dir.empty()) {
    std::error_code ec;
    // Errors are ignored here; a directory that cannot be made shows up as a failed write.
    std::filesystem::create_directories(nativePath(dir), ec);
  }
  return writeFileReplacing(target, encodeOptionsFile(options_.fileText(texts_)));
}

void OptionsFile::saveAtExit(bool secondInstance) {
  if (options_.writeAtExit) saveNow(secondInstance);
}

void OptionsFile::saveNow(bool secondInstance) {
  if (secondInstance) {
    messages_.warning(211, 11143);
    return;
  }
  if (write(false) != 0) {
    // Names the same directory that optionsPath() uses, with programDir standing in for an empty
    // optionsDir.
    std::u16string dir = paths_.optionsDir.empty() ? paths_.programDir : paths_.optionsDir;
    std::u16string text = format(texts_.text(11120), dir, paths_.optionsFileName);
    messages_.box(texts_.text(8000), text, 213, 0, {MessageKind::Error, 213, 11120});
  }
}

void applyOptionPaths(const Options& o, PathTable& p) {
  if (!o.pathLayouts.empty()) p.layouts = withSlash(o.pathLayouts);
  if (!o.pathPictures.empty()) p.pictures = withSlash(o.pathPictures);
  if (!o.pathData.empty()) p.dataExport = withSlash(o.pathData);
  // Falls back to the already updated layouts entry: pathLayouts "/data/nt" with an empty pathLogs
  // gives logs "/data/nt/".
  p.logs = o.pathLogs.empty() ? p.layouts : withSlash(o.pathLogs);
  p.vxa = o.pathVxa.empty() ? p.layouts : withSlash(o.pathVxa);
}

void storeOptionPaths(const PathTable& p, Options& o) {
  // The table's entries are stored as they are, with their trailing '/', so an option that was
  // empty comes back filled, for example logs equal to layouts.
  o.pathLayouts = p.layouts;
  o.pathPictures = p.pictures;
  o.pathData = p.dataExport;
  o.pathLogs = p.logs;
  o.pathVxa = p.vxa;
}

}  // namespace velk
