/*
 * Builds and runs the named-positions dialog and the go-to dialog. Each run function adds its
 * dialog template to the framework's store on first use, then runs a DialogProcedure subclass. Its
 * onInit fills the labels from the text source, and its onCommand handles the buttons, ending the
 * dialog with 1 on success and 2 on Close or Cancel. MarksDialog edits the marks in the context's
 * layout in place and reports through its result field. GoToDialog checks three typed numbers and
 * leaves the cell in its optional result, which stays empty unless OK passes every check.
 */
#include "program/commands/position_dialogs.h"

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextClose = 8105;
constexpr int kCaptionMarks = 1025, kCaptionGoTo = 1026;
constexpr int kTextNameLabel = 18560, kTextGoTo = 18561, kTextSet = 18562, kTextRename = 18563;
constexpr int kTextColumn = 18565, kTextRow = 18566, kTextLevel = 18567, kTextOutside = 18568;
constexpr int kTextNumberExpected = 8006;

// The list fills the top, with the name field and the three mark buttons under it and Close and
// Help in the bottom row; label 190 is the name field's caption and gets its text in onInit.
DialogTemplate marksTemplate() {
  TemplateBuilder b(kMarksDialog, 300, 224);
  b.listBox(kCtlMarkList, 8, 8, 284, 140, kStyleFixedFont)
      .label(190, 8, 154, 284, 10)
      .edit(kCtlMarkName, 8, 166, 284)
      .button(kCtlMarkGoTo, 8, 184, 90)
      .button(kCtlMarkSet, 104, 184, 90)
      .button(kCtlMarkRename, 200, 184, 92)
      .button(kCtlDialogCancel, 8, 204)
      .button(kCtlDialogHelp, 242, 204);
  return b.build();
}

// Labels 190 to 192 become column, row and level in onInit; addDialogButtons adds the OK, Cancel
// and Help buttons whose texts onInit sets.
DialogTemplate goToTemplate() {
  TemplateBuilder b(kGoToDialog, 180, 88);
  b.label(190, 8, 10, 110, 10)
      .edit(kCtlGoX, 124, 8, 48)
      .label(191, 8, 26, 110, 10)
      .edit(kCtlGoY, 124, 24, 48)
      .label(192, 8, 42, 110, 10)
      .edit(kCtlGoLevel, 124, 40, 48);
  addDialogButtons(b, 180, 88);
  return b.build();
}

// Works directly on ctx_.layout.positions, so Set and Rename take effect at once even when the
// dialog is then closed; result.goTo is filled only by Go to.
class MarksDialog : public DialogProcedure {
 public:
  explicit MarksDialog(PositionDialogContext& ctx) : ctx_(ctx) {}
  MarksDialogResult result;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionMarks)));
    c.setText(190, t.text(kTextNameLabel));
    c.setText(kCtlMarkGoTo, t.text(kTextGoTo));
    c.setText(kCtlMarkSet, t.text(kTextSet));
    c.setText(kCtlMarkRename, t.text(kTextRename));
    c.setText(kCtlDialogCancel, t.text(kTextClose));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setTextLimit(kCtlMarkName, kMaxMarkName);
    // Entry n shows mark n and carries n as its data, so a list index is also a mark index.
    for (int n = 0; n < kNamedPositions; ++n) c.addEntry(kCtlMarkList, line(n), n);
    // Selecting the first entry before showName makes the name field show mark 0 from the start.
    c.select(kCtlMarkList, 0);
    showName(c);
    c.focus(kCtlMarkList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // A negative selection means nothing is selected, and the three mark actions then do nothing.
    const int n = c.selection(kCtlMarkList);
    // Code 1 from the list is a selection change; code 2 from the list is handled like the Go to
    // button.
    if (id == kCtlMarkList && code == 1) {
      showName(c);
    } else if ((id == kCtlMarkList && code == 2) || id == kCtlMarkGoTo) {
      if (n < 0) return;
      // Only the stored cell is copied; the caller moves to it after the dialog ends with 1.
      result.goTo = mark(n).pos;
      c.end(1);
    } else if (id == kCtlMarkSet) {
      if (n < 0) return;
      mark(n).pos = ctx_.cursor;
      mark(n).time = 0;
      result.changed = true;
      // The list line shows the cell, so the list is rebuilt to show the new coordinates.
      refresh(c, n);
    } else if (id == kCtlMarkRename) {
      if (n < 0) return;
      // The field holds at most 64 characters (its text limit).
      const std::u16string name = c.text(kCtlMarkName).substr(0, kMaxMarkName);
      // Renaming to the same name leaves changed false, but the list is still rebuilt.
      if (mark(n).name != name) {
        mark(n).name = name;
        result.changed = true;
      }
      refresh(c, n);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpMarks);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpMarks; }

 private:
  // n must lie in 0..kNamedPositions-1; callers check n >= 0, and the list holds exactly that many
  // entries.
  NamedPosition& mark(int n) { return ctx_.layout.positions[static_cast<size_t>(n)]; }
  std::u16string line(int n) const { return markLine(n, ctx_.layout.positions[static_cast<size_t>(n)]); }
  void showName(DialogControls& c) {
    const int n = c.selection(kCtlMarkList);
    c.setText(kCtlMarkName, n >= 0 ? mark(n).name : std::u16string());
  }
  // The list is built again with the same entry selected.
  void refresh(DialogControls& c, int n) {
    // Cleared first so the list keeps exactly kNamedPositions entries; showName then reloads the
    // name field, which drops any unsaved typing.
    c.clearEntries(kCtlMarkList);
    for (int i = 0; i < kNamedPositions; ++i) c.addEntry(kCtlMarkList, line(i), i);
    c.select(kCtlMarkList, n);
    showName(c);
  }
  PositionDialogContext& ctx_;
};

class GoToDialog : public DialogProcedure {
 public:
  explicit GoToDialog(PositionDialogContext& ctx) : ctx_(ctx) {}
  std::optional<GridPos> result;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionGoTo)));
    c.setText(190, t.text(kTextColumn));
    c.setText(191, t.text(kTextRow));
    c.setText(192, t.text(kTextLevel));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    // The fields start at the cursor's cell, with the column text selected so that typing replaces
    // it.
    c.setText(kCtlGoX, format(u"%d", ctx_.cursor.x));
    c.setText(kCtlGoY, format(u"%d", ctx_.cursor.y));
    c.setText(kCtlGoLevel, format(u"%d", ctx_.cursor.level));
    c.focus(kCtlGoX);
    c.selectAllText(kCtlGoX);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      // All three fields are parsed before any range check. Example: column 40000, row 5, level 1
      // parses fine, then the column is refused as above 32767; the level would be refused only
      // once the column and row pass, since levels run from -4 to 0.
      long v[3] = {0, 0, 0};
      const int ids[3] = {kCtlGoX, kCtlGoY, kCtlGoLevel};
      for (int i = 0; i < 3; ++i) {
        if (!readWholeNumber(c.text(ids[i]), v[i])) return refuse(c, ids[i], 291, kTextNumberExpected);
      }
      if (v[0] < 0 || v[0] > kGridMax) return refuse(c, kCtlGoX, 376, kTextOutside);
      if (v[1] < 0 || v[1] > kGridMax) return refuse(c, kCtlGoY, 376, kTextOutside);
      if (v[2] < -4 || v[2] > 0) return refuse(c, kCtlGoLevel, 376, kTextOutside);
      // The checks above keep each value within int range, so these casts cannot truncate.
      result = GridPos{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpGoTo);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpGoTo; }

 private:
  static constexpr long kGridMax = 32767;
  // Shows the error and puts the focus back on the field with its text selected; the dialog stays
  // open because end is not called.
  void refuse(DialogControls& c, int id, int message, int text) {
    ctx_.messages.error(message, text);
    c.focus(id);
    c.selectAllText(id);
  }
  PositionDialogContext& ctx_;
};

}  // namespace

// The fixed widths keep the columns aligned in the fixed-font list. Example: mark 7 at column 12,
// row 300, level -2 gives "  7:    12   300 -2  " followed by the name; level 0 prints as "+0".
std::u16string markLine(int number, const NamedPosition& mark) {
  return format(u"%3d: %5d %5d %+d  ", number, mark.pos.x, mark.pos.y, mark.pos.level) + mark.name;
}

// The template is added only if it is not stored yet; d.result is read once run returns.
MarksDialogResult runMarksDialog(PositionDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kMarksDialog)) ctx.dialogs.templates().add(marksTemplate());
  MarksDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kMarksDialog, &d);
  return d.result;
}

std::optional<GridPos> runGoToDialog(PositionDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kGoToDialog)) ctx.dialogs.templates().add(goToTemplate());
  GoToDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kGoToDialog, &d);
  return d.result;
}

}  // namespace velk
