// Layout texts and info points in the program: the text and info dialogs
// at the cursor (edit menu, hot keys and context menu), the next info
// point, the texts over the track views, and the info text shown when a
// manually driven train reaches its cell. Every edit is one undo step.
#include "base/format.h"
#include "edit/area.h"
#include "edit/edit_log.h"
#include "installations/texts/text_dialogs.h"
#include "program/startup/program.h"

namespace velk {

namespace {

constexpr int kTextTrainInfoCaption = 23213;  // "Info point: %s %d."

}  // namespace

LayoutNotes& Program::notes() { return *notesOf(world); }
const LayoutNotes& Program::notes() const { return *notesOf(world); }

void Program::installNotes() {
  LayoutNotes& n = notes();
  auto redraw = [this](int x, int y, int level) {
    if (display) display->RedrawCell(x, y, level, kRedrawEveryView);
  };
  n.texts.redraw = redraw;
  n.info.redraw = redraw;
  n.infoReached = [this](const InfoReached& r) {
    std::u16string line;
    trains().lines.name(r.line, line);
    shell.showNote(format(texts.text(kTextTrainInfoCaption), line, r.number), r.text);
  };
}

void Program::attachNoteCells() { display->addCellObjects(&notes().info); }

std::vector<TextCellLabel> Program::textLabels(int slot) const {
  const View* v = display ? display->view(slot) : nullptr;
  if (!v || options.raw("Txte") == u"N") return {};
  return textCellLabels(notes().texts, *v, display->settings);
}

void Program::editTextAtCursor() {
  if (!views || !editLog || views->active() < 0) return;
  const View* v = display->view(views->active());
  if (!v) return;
  const int x = v->cursorX, y = v->cursorY, level = v->level;
  EditStepGuard step(*editLog);
  for (const std::string& tag : notes().editSections()) editLog->recordSection(tag);
  TextDialogContext ctx{messages.dialogs(), messages, notes().texts, {}, {}, {}, {}, copyHeader(u'X')};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  ctx.copy = [this](const std::vector<std::u16string>& lines) {
    std::u16string text = copyHeader(u'X');
    for (const std::u16string& l : lines) text += u"\r\n" + l;
    platform.system().setClipboardText(text + u"\r\n");
  };
  ctx.paste = [this] { return splitPasteLines(platform.system().clipboardText()); };
  runTextDialog(ctx, x, y, level);
}

void Program::editInfoAtCursor() {
  if (!views || !editLog || views->active() < 0) return;
  const View* v = display->view(views->active());
  if (!v) return;
  EditStepGuard step(*editLog);
  for (const std::string& tag : notes().editSections()) editLog->recordSection(tag);
  InfoDialogContext ctx{messages.dialogs(), messages, notes().info, {}, {}};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  runInfoDialog(ctx, v->cursorX, v->cursorY, v->level);
}

void Program::registerNoteCommands() {
  commands_[308] = [this] { editTextAtCursor(); };
  commands_[498] = [this] { editTextAtCursor(); };
  commands_[309] = [this] { editInfoAtCursor(); };
  commands_[499] = [this] { editInfoAtCursor(); };
  // 330: the cursor of the current edit window goes to the next info point
  // (after the cursor cell, wrapping round).
  commands_[330] = [this] {
    if (!views) return;
    const int slot = views->active() >= 0 ? views->active() : views->previousActive();
    const View* v = slot >= 0 && views->isOpen(slot) ? display->view(slot) : nullptr;
    if (!v) return;
    const InfoPoint* p = notes().info.next(v->cursorX, v->cursorY, v->level);
    if (!p) {
      platform.system().beep();
      return;
    }
    views->activate(slot);
    views->setViewCursor(slot, p->x, p->y, p->level);
    shell.redrawAll();
  };
}

}  // namespace velk
