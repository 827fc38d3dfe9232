#include "program/commands/file_dialog.h"

#include <filesystem>
#include <system_error>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/options/file_util.h"

namespace velk {

namespace {

// The folders of path kinds 20..31 inside the program directory.
constexpr const char16_t* kZoomFolders[] = {u"zoom1",  u"zoom1m", u"zoom1f", u"zoom1g", u"zoom2",  u"zoom2m",
                                            u"zoom2f", u"zoom2g", u"zoom4",  u"zoom4m", u"zoom4f", u"zoom4g"};
constexpr int kKindZoomFirst = 20;
constexpr int kKindSound = 40;

// The path table's field of a working kind (2..6), or null.
std::u16string PathTable::*workingDirectory(int kind) {
  switch (kind) {
    case 2: return &PathTable::layouts;
    case 3: return &PathTable::pictures;
    case 4: return &PathTable::dataExport;
    case 5: return &PathTable::logs;
    case 6: return &PathTable::vxa;
    default: return nullptr;
  }
}

std::u16string withoutSlash(std::u16string dir) {
  while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
  return dir;
}

// The same folder, seen through links and "..", or the same text when a
// path cannot be resolved.
bool sameDirectory(const std::u16string& a, const std::u16string& b) {
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(nativePath(withoutSlash(a)), ea);
  const fs::path pb = fs::weakly_canonical(nativePath(withoutSlash(b)), eb);
  if (ea || eb) return withSlash(a) == withSlash(b);
  return pa.lexically_normal() == pb.lexically_normal();
}

bool isDirectory(const std::u16string& dir) {
  std::error_code e;
  return !dir.empty() && std::filesystem::is_directory(nativePath(dir), e);
}

}  // namespace

std::u16string pathKindDirectory(const PathTable& paths, int kind) {
  const std::u16string program = withSlash(paths.programDir);
  if (kind == 0) return program;
  if (kind == 1) return paths.optionsDir.empty() ? program : withSlash(paths.optionsDir);
  if (auto field = workingDirectory(kind)) return withSlash(paths.*field);
  if (kind >= kKindZoomFirst && kind < kKindZoomFirst + 12) return program + kZoomFolders[kind - kKindZoomFirst] + u"/";
  if (kind == kKindSound) return program + u"sound/";
  return {};
}

bool setPathKindDirectory(PathTable& paths, int kind, const std::u16string& dir) {
  auto field = workingDirectory(kind);
  if (!field || dir.empty()) return false;
  const std::u16string value = withSlash(dir);
  if (paths.*field == value) return false;
  paths.*field = value;
  return true;
}

int FileDialogProcedure::run(FileChoice& c) {
  // The system dialog counts as one more open dialog.
  if (messages_.dialogs().depth() + 1 >= DialogFramework::kMaxOpen) return kFileCancelled;
  const TextSource& texts = messages_.texts();

  // 1. The system dialog, started in the kind's directory (a full path
  // starts in its own directory).
  const std::u16string kindDir = pathKindDirectory(paths_, c.pathKind);
  const std::u16string startDir = kindDir.empty() ? directoryOf(c.fileName) : kindDir;
  FileDialogRequest request;
  request.title = texts.text(c.titleText);
  request.filterName = texts.text(c.filterText);
  request.defaultExt = c.defaultExt;
  request.directory = startDir;
  request.fileName = fileNameOf(c.fileName);
  request.save = c.save;
  request.helpTopic = c.helpTopic;
  request.filterIndex = c.filterIndex;
  if (c.onOptions && c.optionsCaptionText) {
    request.optionsCaption = texts.text(c.optionsCaptionText);
    request.onOptions = c.onOptions;
  }
  if (!messages_.platform().files().run(request)) return kFileCancelled;

  std::u16string chosen = request.fileName;
  if (!chosen.empty() && chosen.front() != u'/') chosen = withSlash(startDir) + chosen;
  if (fileNameOf(chosen).empty()) return kFileCancelled;  // a folder, not a file
  if (!c.defaultExt.empty() && fileNameOf(chosen).find(u'.') == std::u16string::npos) chosen += u"." + c.defaultExt;
  const std::u16string dir = directoryOf(chosen);

  // 2. Blanks trouble some other programs; the user may keep them.
  if (options_.warnBlankInFileName && chosen.find(u' ') != std::u16string::npos)
    messages_.warning(kWarnBlankInPath, kTextBlankInPath);

  // 3. A command that needs its files in one folder refuses any other.
  if (c.foreignDirError != 0 && !kindDir.empty() && !sameDirectory(dir, kindDir)) {
    messages_.error(c.foreignDirError, kTextForeignFolder);
    return kFileCancelled;
  }

  // 4. A typed folder that does not exist can neither hold nor receive the
  // file; the remembered folder stays.
  if (!isDirectory(dir)) {
    messages_.error(kErrorFolderMissing, subjectText(texts.text(kTextFolderMissing), withoutSlash(dir)));
    return kFileCancelled;
  }
  if (setPathKindDirectory(paths_, c.pathKind, dir) && directoryChanged) directoryChanged(c.pathKind);

  // 5. The name, and whether the file is there.
  c.fileName = chosen;
  c.exists = fileReadable(chosen);
  c.filterIndex = request.filterIndex;
  return kFileChosen;
}

}  // namespace velk
