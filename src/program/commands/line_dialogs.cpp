/*
 * Runs the modal dialogs that list, create, rename or move, annotate and delete lines of the train
 * system. Each run function first registers its dialog template with the framework if it is
 * missing, then runs a DialogProcedure subclass whose public field (made, done or stored) carries
 * the outcome back to the caller. The list dialog calls the other run functions itself and refills
 * its rows after each success, choosing the row by the line's new table index. Every successful
 * edit goes through changed, which marks the world modified and then calls the context's optional
 * changed callback.
 */
#include "program/commands/line_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/dialog_fields.h"
#include "trains/names.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextListTitle = 18660;
constexpr int kTextListButtons = 19760;  // 19760..19763: rename/move, new, delete, text
constexpr int kTextClose = 19764;
constexpr int kTextNewCaption = 19765;
constexpr int kTextName = 19766;
constexpr int kTextBehind = 19767;
constexpr int kTextRenameCaption = 19768;
constexpr int kTextNewName = 19769;
constexpr int kTextPositions = 19771;  // 19771..19774: stay, up, down, behind
constexpr int kTextTextCaption = 19775;
constexpr int kTextInUse = 19776;
constexpr int kTextHeader = 19779;

// The four action buttons sit in one row 76 units apart, at x = 8, 84, 160 and 236, each 70 wide,
// below the 170-high list.
DialogTemplate makeList() {
  DialogTemplate t{kLineListDialog, 320, 236, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlLinHeader, 8, 6, 304, 10, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlLinList, 8, 18, 304, 170, kStyleFixedFont));
  for (int i = 0; i < 4; ++i)
    t.controls.push_back(dialogControl(ControlKind::Button, kCtlLinRename + i, 8 + 76 * i, 194, 70, 14));
  addButtonRow(t, false);
  return t;
}

DialogTemplate makeNew() {
  DialogTemplate t{kLineNewDialog, 240, 74, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, 190, 8, 10, 140, 10),
                dialogControl(ControlKind::Edit, kCtlLinName, 150, 8, 82),
                dialogControl(ControlKind::Label, 191, 8, 26, 140, 10),
                dialogControl(ControlKind::Edit, kCtlLinBehind, 150, 24, 82)};
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeRename() {
  DialogTemplate t{kLineRenameDialog, 240, 126, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, 190, 8, 10, 140, 10),
                dialogControl(ControlKind::Edit, kCtlLinName, 150, 8, 82)};
  // Only the first radio carries kStyleGroupStart, so all four form one group in the order stay,
  // up, down, behind, matching kCtlLinStay + i.
  for (int i = 0; i < 4; ++i)
    t.controls.push_back(dialogControl(ControlKind::RadioButton, kCtlLinStay + i, 8, 28 + 14 * i, 140, 10,
                                       i == 0 ? kStyleGroupStart : 0u));
  t.controls.push_back(dialogControl(ControlKind::Edit, kCtlLinBehind, 150, 68, 82));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeText() {
  DialogTemplate t{kLineTextDialog, 300, 150, u"", {}};
  t.controls = {dialogControl(ControlKind::Edit, kCtlLinTextEdit, 8, 8, 284, 112, kStyleMultiline)};
  addButtonRow(t, true);
  return t;
}

// Adds the template only when none with that number is registered yet, so each template is built
// once per framework and later runs reuse it.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

// Strips only blanks (u' '), not tabs or other whitespace, and a field of blanks alone yields an
// empty string. Example: u"  Ab " gives u"Ab".
std::u16string trimmed(std::u16string_view s) {
  const size_t a = s.find_first_not_of(u' ');
  if (a == std::u16string_view::npos) return {};
  const size_t b = s.find_last_not_of(u' ');
  return std::u16string(s.substr(a, b - a + 1));
}

// The messages of a name with bad syntax (checkName result 1..3).
void nameMessage(LineDialogContext& ctx, const std::u16string& name, int check) {
  // A check value outside 1..3, including 0, shows no message at all.
  const TextSource& t = ctx.dialogs.texts();
  if (check == 1) {
    ctx.messages.error(663, 12003);
  } else if (check == 2) {
    // Shows the first character that isNameChar rejects, or '?' when none is found, followed by
    // the first three units of the name.
    char16_t bad = u'?';
    for (char16_t c : name)
      if (!isNameChar(c)) {
        bad = c;
        break;
      }
    ctx.messages.error(664, format(u"%s \"%c\": \"%s..\"", t.text(12004), bad, name.substr(0, 3)));
  } else if (check == 3) {
    ctx.messages.error(665, format(u"%s: \"%s...\"", t.text(12005), name.substr(0, 12)));
  }
}

// A line named in a field: its id, or 0 after a message.
uint32_t lineOfField(LineDialogContext& ctx, const std::u16string& field) {
  // The field is trimmed before the syntax check, so surrounding blanks never make a name invalid,
  // and checkName must return 0 before the table is searched.
  const std::u16string name = trimmed(field);
  if (const int check = checkName(name, kLineNameMax)) {
    nameMessage(ctx, name, check);
    return 0;
  }
  // find gives a positive id for a known name; zero or less means not found and leads to message
  // 662 with the name as subject.
  const int32_t id = ctx.trains.lines.find(name);
  if (id > 0) return static_cast<uint32_t>(id);
  ctx.messages.error(662, subjectText(ctx.dialogs.texts().text(12002), name));
  return 0;
}

void setStandardButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlOk, t.text(kTextOk));
  c.setText(kCtlCancel, t.text(kTextCancel));
  c.setText(kCtlHelp, t.text(kTextHelp));
}

// Marks the world modified first, then calls the changed callback only when one is set.
void changed(LineDialogContext& ctx) {
  ctx.trains.world.markModified();
  if (ctx.changed) ctx.changed();
}

// Drives the list dialog: rows are the lines in table order, each row's entry data is its line id,
// and the buttons act on the selected row.
class ListDialog : public DialogProcedure {
 public:
  explicit ListDialog(LineDialogContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 4; ++i) c.setText(kCtlLinRename + i, t.text(static_cast<uint32_t>(kTextListButtons + i)));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setText(kCtlLinHeader, t.text(kTextHeader));
    c.setFont(kCtlLinList, DialogFont::Fixed);
    c.setFont(kCtlLinHeader, DialogFont::Fixed);
    // Fills the rows and selects the first one; refill also sets the enabled state of the buttons.
    refill(c, 0);
    c.focus(kCtlLinList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    const uint32_t line = selected(c);
    switch (id) {
      case kCtlLinList:
        // Notification 1 only updates the buttons; notification 2 opens the rename dialog for the
        // selected line just as the rename button does.
        if (code == 1) enable(c);
        if (code == 2 && line && runRenameLine(ctx_, line)) refill(c, ctx_.trains.lines.indexOf(line));
        break;
      case kCtlLinRename:
        // After a rename or move the row is chosen by the line's new index, since a move can
        // change its place in the table.
        if (line && runRenameLine(ctx_, line)) refill(c, ctx_.trains.lines.indexOf(line));
        break;
      case kCtlLinNew:
        // The selected line, or 0 when none, is passed as the insert-behind preset; a cancelled
        // dialog returns 0 and the list is left as it is.
        if (const uint32_t made = runNewLine(ctx_, line)) refill(c, ctx_.trains.lines.indexOf(made));
        break;
      case kCtlLinDelete: remove(c); break;
      case kCtlLinText:
        if (line) runLineText(ctx_, line);
        break;
      // Cancel, labelled with the close text, ends the dialog with 2.
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpLineList);
        break;
      default: break;
    }
  }

  bool onKey(DialogControls& c, int message, int key) override {
    // Returning true consumes the key; remove does nothing when no line is selected.
    if (message == kMessageKey && key == 0x2E) {  // Delete
      remove(c);
      return true;
    }
    return false;
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLineList; }

 private:
  uint32_t selected(DialogControls& c) const {
    const int sel = c.selection(kCtlLinList);
    // A negative or out-of-range selection gives 0, which every caller treats as no line.
    return sel >= 0 && sel < c.entryCount(kCtlLinList) ? static_cast<uint32_t>(c.entryData(kCtlLinList, sel)) : 0;
  }
  void refill(DialogControls& c, int select) {
    const LineTable& lines = ctx_.trains.lines;
    // The caption is the list title formatted with the current line count.
    c.setCaption(format(ctx_.dialogs.texts().text(kTextListTitle), static_cast<unsigned>(lines.count())));
    c.clearEntries(kCtlLinList);
    for (const Line& l : lines.lines()) c.addEntry(kCtlLinList, lineListRow(ctx_.trains, l.id), l.id);
    // The wanted index is clamped to the new row count. Example: with 5 lines and the last one
    // (index 4) deleted, refill(c, 4) selects index 3. An empty table selects nothing.
    if (lines.count()) c.select(kCtlLinList, std::clamp(select, 0, lines.count() - 1));
    enable(c);
  }
  // Rename, text and delete need a selected line; delete is offered only
  // for a line that no train uses.
  void enable(DialogControls& c) {
    const uint32_t line = selected(c);
    c.setEnabled(kCtlLinRename, line != 0);
    c.setEnabled(kCtlLinText, line != 0);
    c.setEnabled(kCtlLinDelete, line != 0 && !inUse(line));
  }
  // The check uses home, othersRunningThis and homeRunningOther; storedAsHome does not count here.
  bool inUse(uint32_t line) const {
    const LineUsage u = ctx_.trains.lineUsage(line);
    return u.home || u.othersRunningThis || u.homeRunningOther;
  }
  void remove(DialogControls& c) {
    // The index is read before deleting so the refilled list keeps the cursor at the same
    // position, now on the next line, or on the last one when the deleted line was last.
    const int sel = c.selection(kCtlLinList);
    const uint32_t line = selected(c);
    if (line && deleteLineChecked(ctx_, line)) refill(c, sel);
  }

  LineDialogContext& ctx_;
};

// Collects a new name and an optional behind line; on success made holds the new id, otherwise it
// stays 0.
class NewDialog : public DialogProcedure {
 public:
  NewDialog(LineDialogContext& ctx, uint32_t behind) : ctx_(ctx), behind_(behind) {}
  uint32_t made = 0;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextNewCaption));
    c.setText(190, t.text(kTextName));
    c.setText(191, t.text(kTextBehind));
    setStandardButtons(c, t);
    // The field accepts 4 units more than kLineNameMax; the trimmed text is then judged by create
    // and the name check.
    c.setTextLimit(kCtlLinName, static_cast<int>(kLineNameMax) + 4);
    std::u16string behind;
    // name returns nonzero when the preset id has no name, and the field is then left empty.
    if (behind_ && ctx_.trains.lines.name(behind_, behind) != 0) behind.clear();
    c.setText(kCtlLinBehind, behind);
    c.focus(kCtlLinName);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      accept(c);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpLineNew);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLineNew; }

 private:
  void accept(DialogControls& c) {
    const std::u16string name = trimmed(c.text(kCtlLinName));
    uint32_t behind = 0;
    // A blank behind field means no behind line (0); a non-blank one must name an existing line,
    // or the dialog stays open with focus on that field.
    if (!trimmed(c.text(kCtlLinBehind)).empty()) {
      behind = lineOfField(ctx_, c.text(kCtlLinBehind));
      if (!behind) {
        c.focus(kCtlLinBehind);
        return;
      }
    }
    uint32_t id = 0;
    // Result 0 stores the id and closes with 1; results 1 and 2 show messages 380 and 381; any
    // other result is reported through the name syntax check.
    switch (ctx_.trains.lines.create(name, behind, &id)) {
      case 0:
        made = id;
        changed(ctx_);
        c.end(1);
        return;
      case 1: ctx_.messages.error(380, 18029); break;
      case 2: ctx_.messages.error(381, subjectText(ctx_.dialogs.texts().text(18032), name)); break;
      default: nameMessage(ctx_, name, checkName(name, kLineNameMax)); break;
    }
    // After any refusal the dialog stays open with focus on the name field.
    c.focus(kCtlLinName);
  }

  LineDialogContext& ctx_;
  uint32_t behind_;
};

// Renames a line and optionally moves it; done becomes true only when renameMoveLine returns 0.
class RenameDialog : public DialogProcedure {
 public:
  RenameDialog(LineDialogContext& ctx, uint32_t id) : ctx_(ctx), id_(id) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    std::u16string name;
    ctx_.trains.lines.name(id_, name);
    // The current name appears in the caption and prefills the field, and the stay radio is
    // checked, so keeping the position is the default.
    c.setCaption(format(u"%s: %s", t.text(kTextRenameCaption), name));
    c.setText(190, t.text(kTextNewName));
    for (int i = 0; i < 4; ++i) c.setText(kCtlLinStay + i, t.text(static_cast<uint32_t>(kTextPositions + i)));
    setStandardButtons(c, t);
    c.setText(kCtlLinName, name);
    c.setChecked(kCtlLinStay, true);
    c.focus(kCtlLinName);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      accept(c);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpLineRename);
    } else if (id == kCtlLinBehind) {
      // Typing a line into the field chooses "behind".
      if (!trimmed(c.text(kCtlLinBehind)).empty())
        for (int r = kCtlLinStay; r <= kCtlLinBehindChoice; ++r) c.setChecked(r, r == kCtlLinBehindChoice);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLineRename; }

 private:
  void accept(DialogControls& c) {
    int64_t position = 0;
    if (c.checked(kCtlLinUp)) position = -1;
    if (c.checked(kCtlLinDown)) position = -2;
    if (c.checked(kCtlLinBehindChoice)) {
      // The behind field is read only when that radio is checked; an unknown or malformed name
      // keeps the dialog open.
      const uint32_t behind = lineOfField(ctx_, c.text(kCtlLinBehind));
      if (!behind) {
        c.focus(kCtlLinBehind);
        return;
      }
      position = behind;
    }
    const std::u16string name = trimmed(c.text(kCtlLinName));
    std::u16string old;
    // The old name is read before the call so message 384 can show both the old and the typed
    // name.
    ctx_.trains.lines.name(id_, old);
    // Results 3 and 4 reuse the messages of checkName results 2 and 3; any result other than 0, 2,
    // 3 or 4 ends the dialog with 2, so done stays false.
    switch (ctx_.trains.renameMoveLine(id_, name, position)) {
      case 0:
        done = true;
        changed(ctx_);
        c.end(1);
        return;
      case 2:
        ctx_.messages.error(384, format(u"%s: \"%s\" = \"%s\"", ctx_.dialogs.texts().text(18032), old, name));
        break;
      case 3: nameMessage(ctx_, name, 2); break;
      case 4: nameMessage(ctx_, name, 3); break;
      default: c.end(2); return;  // the line is gone
    }
    c.focus(kCtlLinName);
  }

  LineDialogContext& ctx_;
  uint32_t id_;
};

// Edits a line's free text; stored is true when setText returned 0, even when the text did not
// change.
class TextDialog : public DialogProcedure {
 public:
  TextDialog(LineDialogContext& ctx, uint32_t id) : ctx_(ctx), id_(id) {}
  bool stored = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    std::u16string name, text;
    ctx_.trains.lines.name(id_, name);
    ctx_.trains.lines.text(id_, text);
    c.setCaption(format(t.text(kTextTextCaption), name));
    setStandardButtons(c, t);
    // The field limit and the cut on OK both keep the text to kMaxLineTextUnits - 1 units.
    c.setTextLimit(kCtlLinTextEdit, static_cast<int>(kMaxLineTextUnits) - 1);
    c.setText(kCtlLinTextEdit, text);
    c.focus(kCtlLinTextEdit);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      std::u16string text = c.text(kCtlLinTextEdit);
      // Text beyond the limit is cut, not refused.
      if (text.size() > kMaxLineTextUnits - 1) text.resize(kMaxLineTextUnits - 1);
      std::u16string before;
      ctx_.trains.lines.text(id_, before);
      // The text is read before and after storing, and changed runs only when they differ, so OK
      // without edits leaves the world unmodified.
      if (ctx_.trains.lines.setText(id_, text) == 0) {
        std::u16string after;
        ctx_.trains.lines.text(id_, after);
        stored = true;
        if (after != before) changed(ctx_);
      }
      // The dialog closes with 1 whether or not setText succeeded.
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpLineText);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLineText; }

 private:
  LineDialogContext& ctx_;
  uint32_t id_;
};

}  // namespace

// The row is the name and five counts, each right-aligned in 6 columns, then "  +" when the line
// has free text. onLayout is home + othersRunningThis - homeRunningOther - storedAsHome; example:
// 5 home, 1 stored, 1 running another line and 2 others running this give 5 + 2 - 1 - 1 = 5.
std::u16string lineListRow(const TrainSystem& trains, uint32_t id) {
  std::u16string name;
  trains.lines.name(id, name, true);
  const LineUsage u = trains.lineUsage(id);
  const int onLayout = u.home + u.othersRunningThis - u.homeRunningOther - u.storedAsHome;
  std::u16string text;
  trains.lines.text(id, text);
  return format(u"%s %6d %6d %6d %6d %6d%s", name, u.home, u.storedAsHome, u.homeRunningOther, u.othersRunningThis,
                onLayout, std::u16string(text.empty() ? u"" : u"  +"));
}

void runLineList(LineDialogContext& ctx) {
  ensure(ctx.dialogs, kLineListDialog, makeList);
  ListDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kLineListDialog, &d);
}

uint32_t runNewLine(LineDialogContext& ctx, uint32_t behind) {
  ensure(ctx.dialogs, kLineNewDialog, makeNew);
  NewDialog d(ctx, behind);
  ctx.dialogs.run(DialogOwner::Default, kLineNewDialog, &d);
  // The procedure lives on the stack for the modal run, so made is read after run returns.
  return d.made;
}

bool runRenameLine(LineDialogContext& ctx, uint32_t id) {
  // A missing line returns false without showing the dialog.
  if (!ctx.trains.lines.exists(id)) return false;
  ensure(ctx.dialogs, kLineRenameDialog, makeRename);
  RenameDialog d(ctx, id);
  ctx.dialogs.run(DialogOwner::Default, kLineRenameDialog, &d);
  return d.done;
}

bool runLineText(LineDialogContext& ctx, uint32_t id) {
  if (!ctx.trains.lines.exists(id)) return false;
  ensure(ctx.dialogs, kLineTextDialog, makeText);
  TextDialog d(ctx, id);
  ctx.dialogs.run(DialogOwner::Default, kLineTextDialog, &d);
  return d.stored;
}

bool deleteLineChecked(LineDialogContext& ctx, uint32_t id) {
  std::u16string name;
  // The name is fetched before deleting so the refusal message can still show it.
  ctx.trains.lines.name(id, name);
  const int r = ctx.trains.deleteLine(id);
  if (r == 0) {
    changed(ctx);
    return true;
  }
  // Only results 2 and 3 produce message 382; other nonzero results return false without a
  // message.
  if (r == 2 || r == 3) ctx.messages.error(382, subjectText(ctx.dialogs.texts().text(kTextInUse), name));
  return false;
}

}  // namespace velk
