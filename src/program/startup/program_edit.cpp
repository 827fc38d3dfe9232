// The program's block commands on the selection (copy, cut, paste, delete)
// and undo and redo of the edits, all through the one recording edit path.
#include "edit/area.h"
#include "edit/edit_log.h"
#include "edit/paste_dialog.h"
#include "program/commands/menu_model.h"
#include "program/startup/program.h"
#include "vehicles/vehicle_data.h"

namespace velk {

namespace {

constexpr int kTextCopying = 3180;      // "Copying to the clipboard..."
constexpr int kTextDeleting = 3183;     // "Deleting the area..."
constexpr int kMessageDeleteAsk = 565;  // delete everything in the selected area?
constexpr int kTextDeleteAsk = 20042;
constexpr int kMessageUndoFailed = 571;  // a cell could not be written back
constexpr int kTextUndoFailed = 20056;
// The lines, depot tracks or trains an edit made are used by another train
// (undo) or their names and numbers are taken (redo).
constexpr int kTextUndoObjects = 20067;
constexpr int kMessageClipboardFailed = 572;  // the clipboard did not take the text
constexpr int kTextClipboardFailed = 20057;

// The refusal of an undo or redo (EditLog::undo's results).
void undoRedoMessage(Messages& messages, int result) {
  if (result == 2) messages.error(kMessageUndoFailed, kTextUndoFailed);
  if (result == 3) messages.error(kMessageUndoFailed, kTextUndoObjects);
}

}  // namespace

void Program::createEditLog() {
  editLog = std::make_unique<EditLog>(world, &trains());
  editLog->redrawCell = [this](int x, int y, int level) {
    if (display) display->RedrawCell(x, y, level, kRedrawAll);
  };
  editLog->changed = [this] { shell.refreshMenus(); };
  views->pasteAtCursor = [this](int) { command(323); };
  views->copySelection = [this](int) { command(322); };
}

// The block commands work on the visible selection; without one (a key
// pressed while the menu item is disabled) they do nothing.
bool Program::selectionBox(CopyBox& box) {
  if (!views || !views->selection().visible) return false;
  GridPos a, b;
  views->getSelection(a, b);
  box = CopyBox{a.x, a.y, a.level, b.x, b.y, b.level};
  return true;
}

// A box that cannot be copied whole (an object the copy cannot carry) is
// refused with its reason; the clipboard keeps what it held, and a cut
// deletes nothing.
bool Program::copySelectionToClipboard(const CopyBox& box) {
  const int info = infoBoxes.open(texts.text(kTextCopying), u"", 8, false);
  const AreaCopy copy = copyArea(world, &trains(), box);
  const bool ok = copy.ok() && platform.system().setClipboardText(copy.text);
  if (info >= 0) infoBoxes.close();
  if (!copy.ok())
    messages.error(copy.message, copyRefusalText(texts, copy));
  else if (!ok)
    messages.error(kMessageClipboardFailed, kTextClipboardFailed);
  return ok;
}

// Deletes the box after the question (delete) or at once (cut); shows the
// refusal of each result.
void Program::deleteSelection(const CopyBox& box, bool cut) {
  if (!cut && messages.question(kMessageDeleteAsk, kTextDeleteAsk) != kAnswerYes) return;
  const int info = infoBoxes.open(texts.text(kTextDeleting), u"", 8, false);
  const int r = deleteArea(*editLog, &trains(), box);
  if (info >= 0) infoBoxes.close();
  if (r == 0) return;
  const AreaMessage m = deleteMessage(r, cut);
  if (m.message) messages.error(m.message, m.text);
}

// Pastes the clipboard's area at the cursor. Lines the layout lacks are
// asked about first; vehicles come from the vehicle library. A refused
// paste shows every refusal in one message; vehicles that placeholders
// stand in for are told after a paste that was made.
void Program::pasteClipboard() {
  if (!views || views->active() < 0) return;
  const View& v = *display->view(views->active());
  const std::u16string text = platform.system().clipboardText();
  PasteVehicles library;
  if (vehicles) {
    VehicleLibrary& lib = vehicles->library;
    library.length = [&lib](uint32_t ref) { return lib.loadVehicle(ref) == 0 ? lib.vehicleLength(ref) : 0; };
    library.flags = [&lib](uint32_t ref) { return lib.vehicleFlags(ref); };
  }
  PasteOptions options;
  options.askLine = [this](const std::u16string& name) { return askNewLine(messages.dialogs(), name); };
  options.vehicles = vehicles ? &library : nullptr;
  const PasteReport r = pasteAreaText(*editLog, &trains(), text, v.cursorX, v.cursorY, v.level, options);
  if (r.code == kPasteRefused) {
    messages.error(r.message, pasteIssuesText(texts, r));
    return;
  }
  if (r.code != kPasteOk) {
    if (r.message) messages.error(r.message, r.text);
    return;
  }
  if (!r.issues.empty()) messages.warning(kPasteIssueVehicles, pasteIssuesText(texts, r));
}

void Program::registerEditCommands() {
  commands_[322] = [this] {
    CopyBox box;
    if (selectionBox(box)) copySelectionToClipboard(box);
  };
  commands_[321] = [this] {
    CopyBox box;
    // The block is deleted only after its copy reached the clipboard.
    if (selectionBox(box) && copySelectionToClipboard(box)) deleteSelection(box, true);
  };
  commands_[324] = [this] {
    CopyBox box;
    if (selectionBox(box)) deleteSelection(box, false);
  };
  commands_[323] = [this] { pasteClipboard(); };
  commands_[509] = [this] { pasteClipboard(); };
  // Copy here (context menu): the cell at the cursor with its objects, as
  // a block of one cell.
  commands_[508] = [this] {
    if (!views || views->active() < 0) return;
    const View* v = display->view(views->active());
    if (v) copySelectionToClipboard(CopyBox{v->cursorX, v->cursorY, v->level, v->cursorX, v->cursorY, v->level});
  };
  commands_[kCommandUndo] = [this] { undoRedoMessage(messages, editLog ? editLog->undo() : 1); };
  commands_[kCommandRedo] = [this] { undoRedoMessage(messages, editLog ? editLog->redo() : 1); };
}

}  // namespace velk
