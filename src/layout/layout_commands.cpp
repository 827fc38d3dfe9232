/*
 * Carries out the layout file commands: it turns reader and writer results into message and text
 * numbers, and runs Open, Save, Save as, the automatic backup and New layout, guarded by the close
 * question and the protection code. Both flows that replace the layout, openFile and newLayout,
 * call closeRequest first, and openFile reads that call's No answer from discardedChanges_. Saves
 * run saveGuard, then the backups, then writeAndReport, which keeps the modified mark and the
 * stored version in step with the result. Hooks reach the simulation, drawing, title and dialogs;
 * an empty hook is skipped.
 */
#include "layout/layout_commands.h"

#include <algorithm>
#include <cerrno>

#include "base/format.h"
#include "base/utf.h"
#include "layout/safe_files.h"

namespace velk {

namespace {

// One row per section error base; a memory of 0 marks a section that has no out-of-memory message
// of its own.
struct SectionMessages {
  int base, invalid, invalidText, memory, memoryText;
};
// Messages for section code 3 (invalid) and 4 (out of memory) by base.
constexpr SectionMessages kSectionMessages[] = {
    {20, 112, 11113, 0, 0},       {30, 115, 11113, 116, 8005},  {40, 121, 11113, 122, 11114},
    {50, 126, 11113, 165, 8005},  {60, 129, 11113, 150, 8005},  {70, 132, 11113, 155, 11115},
    {80, 135, 11113, 160, 8005},  {90, 138, 11113, 172, 8005},  {100, 141, 11113, 170, 8005},
    {110, 144, 11113, 171, 8005}, {120, 147, 11113, 198, 8005}, {130, 153, 11113, 154, 8005},
    {140, 158, 11113, 159, 8005}, {150, 168, 11113, 169, 8005}, {160, 163, 11113, 164, 8005},
    {170, 173, 11113, 174, 8005}, {180, 118, 11113, 0, 0},      {190, 179, 11113, 180, 8005},
    {200, 181, 11113, 182, 8005}, {210, 183, 11113, 184, 8005}, {220, 178, 11113, 0, 0},
};

}  // namespace

// Fixed results come from the switch; a result from base+1 to base+4 of a table row is a section
// result whose code is result minus base. Example: 73 gives code 3 of base 70, so {132, 11113}; 74
// gives {155, 11115}.
ResultMessage openResultMessage(int result) {
  switch (result) {
    case 0: return {};
    case 1: return {105, 11103};
    case 2: return {106, 11102};
    case 3: return {103, 11104};
    case 4: return {107, 11111};
    case 5: return {108, 11112};
    case 6: return {104, 11132, true};
    case 11: return {148, 11102};
    case 12: return {149, 11105};
    case 14: return {199, 11116};
    case 15: return {109, 11131};
    case 17: return {185, 11102};
    case 18: return {186, 11102};
    default: break;
  }
  for (const SectionMessages& s : kSectionMessages) {
    // The bounds exclude the base itself, so 25 through 29 and 30 match no row and end as an
    // incorrect file.
    if (result <= s.base || result > s.base + 4) continue;
    int code = result - s.base;
    // The code pieces of base 180 have their own messages for codes 1 and 2; every other section
    // shares {110, 11100} and {111, 11101}.
    if (s.base == 180) {
      if (code == 1) return {177, 11100};
      if (code == 2) return {117, 11101};
    }
    if (code == 1) return {110, 11100};
    if (code == 2) return {111, 11101};
    if (code == 3) return {s.invalid, s.invalidText};
    // Example: 184 is code 4 of base 180, whose memory is 0, so it falls through to {118, 11113}.
    if (code == 4 && s.memory) return {s.memory, s.memoryText};
    // A section without an out-of-memory message: report it as invalid.
    return {s.invalid, s.invalidText};
  }
  // Results no table names (13, 16 and others): an incorrect file.
  return {103, 11104};
}

// Only result 8 is a warning, and writeAndReport still counts it as saved; every unlisted result,
// 2 and 6 among them, gets {245, 11110}.
ResultMessage saveResultMessage(int result) {
  switch (result) {
    case 0: return {};
    case 1: return {244, 11109};
    case 3: return {242, 11108};
    case 4: return {248, 11105};
    case 5: return {249, 11106};
    case 7: return {246, 11150};
    case 8: return {247, 11151, true};
    default: return {245, 11110};
  }
}

// Removes every earlier copy of the path, puts it first and keeps at most 32 entries; reopening
// the third entry makes it the first and shifts the two before it down by one.
void LayoutCommands::addRecent(const std::u16string& path) {
  auto& list = io_.settings.recentFiles;
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  list.insert(list.begin(), path);
  if (list.size() > 32) list.resize(32);
}

void LayoutCommands::setUnnamed() {
  // Text 11060 stands in for the name, and named false sends the next save to saveAs.
  world_.file.name = messages_.texts().text(11060);
  world_.file.named = false;
}

// Empty when there are no repairs; otherwise one "text count" line per repair, joined by newlines
// with no newline at the end.
std::u16string repairText(const TextSource& texts, const std::vector<LoadRepair>& repairs) {
  std::u16string out;
  for (const LoadRepair& r : repairs) {
    if (!out.empty()) out += u"\n";
    out += format(u"%s %i", texts.text(r.text), r.count);
  }
  return out;
}

void LayoutCommands::reportOpen(int result, const std::u16string& path) {
  ResultMessage m = openResultMessage(result);
  if (!m.number) return;
  // Every load message names the file it is about.
  if (m.warning) {
    messages_.warning(m.number, m.text, path);
  } else {
    messages_.error(m.number, m.text, path);
  }
}

// The layouts folder and the nt3 default apply to both dialogs, but the warning about a blank in
// the name comes only from the plain dialog, not from the hook.
int LayoutCommands::chooseLayoutFile(FileChoice& choice) {
  choice.pathKind = kPathLayouts;
  choice.defaultExt = u"nt3";
  if (hooks.chooseFile) return hooks.chooseFile(choice);
  const int r = chooseFilePlain(messages_.platform(), messages_.texts(), choice, u16(io_.dirs.dirs[kPathLayouts]));
  if (r == kFileChosen && io_.settings.warnBlankName && choice.fileName.find(u' ') != std::u16string::npos)
    messages_.warning(210, 11144);
  return r;
}

int LayoutCommands::open() {
  FileChoice choice;
  choice.titleText = 11200;
  choice.filterText = 11201;
  choice.helpTopic = 42001;
  // A cancelled dialog or a missing file returns -1, which is never a reader result.
  if (chooseLayoutFile(choice) != kFileChosen) return -1;
  if (!choice.exists) {
    messages_.error(101, messages_.texts().text(11107) + choice.fileName + u"\"");
    return -1;
  }
  return openFile(choice.fileName);
}

int LayoutCommands::openFile(const std::u16string& path) {
  // A refused close leaves everything as it was; note that closeRequest has already cleared the
  // modified mark when it agrees.
  if (!closeRequest()) return -1;
  // Changes the user chose not to save stay unsaved when the open layout is
  // kept after all (the file fails to load).
  const bool unsavedChanges = discardedChanges_;
  // A missing file returns 1 and records it as the last result without touching the layout.
  if (!fileExists(u8(path))) {
    messages_.error(101, messages_.texts().text(11107) + path + u"\"");
    lastResult_ = 1;
    return 1;
  }
  // The simulation is stopped for the read and restarted only further down, when no conversion
  // warning is shown.
  bool wasRunning = hooks.stopSimulation ? hooks.stopSimulation() : false;
  if (hooks.suspendDrawing) hooks.suspendDrawing(true);
  if (hooks.reloadBackupCountdown) hooks.reloadBackupCountdown();
  // The open layout is kept in memory: a file that fails to load leaves it
  // as it was, under its own name.
  std::vector<uint8_t> keep;
  // The file state is copied apart because readLayout overwrites it and its in-memory round trip
  // does not carry the name.
  const LayoutFileState keptFile = world_.file;
  const bool kept = writeLayoutMemory(world_, keep) == 0;
  int result = readLayout(world_, io_, u8(path), lastLoad_);
  // Result 6 means loaded with warnings, so it counts as loaded just as 0 does.
  const bool loaded = result == 0 || result == 6;
  bool restored = false;
  // The snapshot is read back only when it was written without error; otherwise the half-read
  // layout stays.
  if (!loaded && kept) {
    LoadReport ignored;
    int back = readLayoutMemory(world_, keep.data(), keep.size(), ignored);
    restored = back == 0 || back == 6;
    world_.file = keptFile;
    // Restores the kept name and state, and marks the layout modified only if the user answered No
    // to saving it.
    world_.file.modified = unsavedChanges;
  }
  if (hooks.suspendDrawing) hooks.suspendDrawing(false);
  lastResult_ = result;
  if (loaded) {
    world_.file.modified = false;
    world_.file.damaged = false;
    world_.file.name = path;
    world_.file.named = true;
    addRecent(path);
    if (hooks.updateTitle) hooks.updateTitle();
  }
  const TextSource& t = messages_.texts();
  // After converted levels or changed trains the user reads a warning and the simulation stays
  // stopped.
  if (lastLoad_.converted || lastLoad_.trainsChanged) {
    messages_.warning(296, format(u"%s %i  %s %i\n\r%s", t.text(11147), lastLoad_.converted, t.text(11148),
                                  lastLoad_.trainsChanged, t.text(11149)));
  } else if (wasRunning && hooks.startSimulation) {
    hooks.startSimulation();
  }
  if (loaded && !world_.file.repairs.empty()) messages_.warning(297, repairText(t, world_.file.repairs));
  reportOpen(result, path);
  // Results up to 5 come from opening the file or reading its header, before any section is
  // cleared, so only larger results leave a half-read layout that has to be reset.
  if (!loaded && !restored && result > 10) {
    // A layout broken this badly is not kept half-read (only when the one
    // open before could not be kept either).
    world_.reset();
    world_.file.damaged = true;
  }
  if (hooks.redraw) hooks.redraw(true);
  return result;
}

bool LayoutCommands::codeGuard() {
  // Asked at most once per layout: codeEntered stays set after a right entry.
  if (world_.file.protectionCode.empty() || world_.file.codeEntered) return true;
  for (;;) {
    std::optional<std::u16string> typed = hooks.askCode ? hooks.askCode() : std::nullopt;
    if (!typed) return false;
    std::u16string code;
    // checkCodeEntry gives 3 for a character outside 0-9 and A-Z (lowercase letters are raised
    // first), 1 for fewer than 8 characters and 2 for more than 16.
    switch (checkCodeEntry(*typed, code)) {
      case 1: messages_.error(271, 11140); continue;
      case 2: messages_.error(272, 11140); continue;
      case 3: messages_.error(273, 11140); continue;
      default: break;
    }
    // Only the scrambled form is stored, so the entry is scrambled before it is compared; each
    // position is shifted by its own key, so the same code always scrambles the same way.
    if (scrambleCode(code) != world_.file.protectionCode) {
      messages_.error(274, 11140);
      continue;
    }
    world_.file.codeEntered = true;
    return true;
  }
}

bool LayoutCommands::setProtectionCode(const std::u16string& typed) {
  if (!codeGuard()) return false;
  // An empty entry removes the code and marks the layout modified only if it had one.
  if (typed.empty()) {
    if (!world_.file.protectionCode.empty()) world_.markModified();
    world_.file.protectionCode.clear();
    return true;
  }
  std::u16string code;
  switch (checkCodeEntry(typed, code)) {
    case 1: messages_.error(275, 11140); return false;
    case 2: messages_.error(276, 11140); return false;
    case 3: messages_.error(277, 11140); return false;
    default: break;
  }
  // Example: a code starting with "0" stores "N" first, since the key at position 0 is 23 and (23
  // - 0) mod 36 picks the 24th alphabet sign.
  world_.file.protectionCode = scrambleCode(code);
  world_.file.codeEntered = true;
  world_.markModified();
  return true;
}

bool LayoutCommands::saveGuard() {
  if (!codeGuard()) return false;
  // Version 0 skips the question; an older file that the user agrees to convert gets the current
  // version 14432 at once.
  if (world_.file.version != 0 && world_.file.version < 14424) {
    if (messages_.question(241, 11480) != kAnswerYes) return false;
    world_.file.version = kCurrentFileVersion;
  }
  if (hooks.trainEditsPending && hooks.trainEditsPending() && messages_.question(243, 11485) != kAnswerYes) {
    return false;
  }
  return true;
}

// Numbered backups before a save: the oldest is deleted, the others move up
// one number, and the layout file gets a second name as backup 000 (a hard
// link, or a copy where the file system has no links). The layout file
// itself never moves: only the rename of the complete new file replaces it,
// so at every moment it holds the complete old or the complete new layout.
bool LayoutCommands::makeBackups(const std::u16string& name, int count) {
  std::u16string base = stripExtension(name);
  // Example with count 3 and "a.nt3": a.002.nt2 is deleted, a.001 becomes a.002, a.000 becomes
  // a.001, and a.nt3 gets the name a.000.nt2.
  auto backup = [&](int k) { return u8(format(u"%s.%03u.%s", base, k, u"nt2")); };
  // Only a delete result of 2 stops the save; the results of the renames below are not checked.
  if (deleteFile(backup(count - 1)) == 2) {
    messages_.error(231, 11133);
    return false;
  }
  for (int k = count - 1; k >= 1; --k) renameFile(backup(k - 1), backup(k));
  std::string current = u8(name);
  // On the first save to a name there is nothing to back up as 000.
  if (!fileExists(current)) return true;
  int e = linkOrCopy(current, backup(0));
  if (e == 0) return true;
  if (e == EACCES || e == EPERM || e == EROFS) {
    // The folder takes no new files: the save itself could not be written.
    messages_.error(242, 11108, name);
    return false;
  }
  // Any other link or copy failure asks whether to save without the newest backup.
  return messages_.questionWithCaption(232, 11134, messages_.texts().text(11135), kQuestionNoNumber) == kAnswerYes;
}

bool LayoutCommands::confirmReplaceReadOnly(const std::u16string& path) {
  if (!isReadOnlyFile(u8(path))) return true;
  return messages_.question(254, format(u"%s\n\"%s\"", messages_.texts().text(11152), path)) == kAnswerYes;
}

bool LayoutCommands::writeAndReport(const std::u16string& path) {
  int result = writeLayout(world_, io_, u8(path));
  lastResult_ = result;
  ResultMessage m = saveResultMessage(result);
  if (m.number) {
    // Every save message names the file it is about.
    if (m.warning) {
      messages_.warning(m.number, m.text, path);
    } else {
      messages_.error(m.number, m.text, path);
    }
  }
  // Result 8 (an embedded file was missing) still leaves a complete file, so it clears the mark
  // like 0; a failed write sets the mark so the close question asks again.
  if (result == 0 || result == 8) {
    world_.file.modified = false;
    world_.file.version = kCurrentFileVersion;
    return true;
  }
  world_.file.modified = true;
  return false;
}

bool LayoutCommands::save() {
  if (!world_.file.named) return saveAs();
  if (!saveGuard()) return false;
  if (!confirmReplaceReadOnly(world_.file.name)) return false;
  int count = io_.settings.backupCount;
  if (count >= 1) {
    // A backup name is 4 characters longer than the layout name: "x.nt3" becomes "x.000.nt2". A
    // name too long for that is saved after a warning, but without backups.
    if (world_.file.name.size() + 4 > kMaxPathLength) {
      messages_.warning(230, 11126);
    } else if (!makeBackups(world_.file.name, count)) {
      return false;
    }
  }
  return writeAndReport(world_.file.name);
}

bool LayoutCommands::saveTo(const std::u16string& path) {
  // The name is set before writing so the title shows it; on failure the layout becomes unnamed,
  // and the next save goes through the dialog.
  world_.file.name = path;
  world_.file.named = true;
  addRecent(path);
  if (hooks.updateTitle) hooks.updateTitle();
  if (writeAndReport(path)) return true;
  setUnnamed();
  if (hooks.updateTitle) hooks.updateTitle();
  return false;
}

bool LayoutCommands::saveAs() {
  if (!saveGuard()) return false;
  const TextSource& t = messages_.texts();
  FileChoice choice;
  choice.titleText = 11220;
  choice.filterText = 11021;
  choice.helpTopic = 42002;
  choice.save = true;
  choice.fileName = world_.file.named ? world_.file.name : std::u16string();
  if (chooseLayoutFile(choice) != kFileChosen) return false;
  // The overwrite and read-only questions use the path with its extension added, the name that is
  // written.
  std::u16string path = addExtensionIfNone(choice.fileName, u"nt3");
  if (fileExists(u8(path)) && messages_.question(253, t.text(11022) + path + t.text(11023)) != kAnswerYes) {
    return false;
  }
  if (!confirmReplaceReadOnly(path)) return false;
  return saveTo(path);
}

void LayoutCommands::autoBackup() {
  if (io_.settings.autoBackupSeconds <= 0) return;
  if (hooks.reloadBackupCountdown) hooks.reloadBackupCountdown();
  // Only a named layout is saved, through the full save path with its guards and backups; with
  // modifiedOnly set an unchanged layout is skipped.
  if ((!io_.settings.autoBackupModifiedOnly || world_.file.modified) && world_.file.named) save();
}

bool LayoutCommands::closeRequest() {
  discardedChanges_ = false;
  if (hooks.hasUnreadMessages && hooks.hasUnreadMessages()) {
    int answer = hooks.askCloseWithMessages ? hooks.askCloseWithMessages() : 0;
    // Answer 2 shows the list and still refuses the close; only 1 goes on.
    if (answer == 2 && hooks.showMessageList) hooks.showMessageList();
    if (answer != 1) return false;
  }
  if (world_.file.modified) {
    int answer = messages_.question(299, messages_.texts().text(11240) + world_.file.name, kQuestionCancel);
    if (answer == kAnswerYes) {
      if (!save()) return false;
    } else if (answer != kAnswerNo) {
      return false;
    } else {
      discardedChanges_ = true;
    }
  }
  // Every agreed close clears the mark, so after a No the flag is the only record that changes
  // were dropped.
  world_.file.modified = false;
  return true;
}

bool LayoutCommands::newLayout() {
  if (!closeRequest()) return false;
  if (hooks.stopFollowing) hooks.stopFollowing();
  world_.reset();
  if (hooks.redraw) hooks.redraw(true);
  if (hooks.updateTitle) hooks.updateTitle();
  return true;
}

}  // namespace velk
