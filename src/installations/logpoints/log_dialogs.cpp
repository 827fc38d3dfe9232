/*
 * Builds and runs three dialogs over a World's log points: one that creates, changes or deletes
 * the point at one cell, one for the log options, and a list of all points with edit, go-to and
 * on/off buttons. Each run function adds its dialog's template, built in code, to the dialog store
 * the first time it is needed. Each procedure fills its controls from the current points or
 * options in onInit. On OK it checks the fields and writes through the context's points object,
 * and only a successful write sets its result flag and calls the context's changed callback. The
 * list opens the point dialog for its edit button and rebuilds its rows after every change.
 */
#include "installations/logpoints/log_dialogs.h"

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/grid.h"
#include "trains/names.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
// Direction checkbox i is labelled with the text kTextDirections + i and stands for bit i of a
// point's directions, for bits 0..7.
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextCaption = 6140, kTextNewCaption = 6141, kTextName = 6142, kTextDirectionsLabel = 6143;
constexpr int kTextFlags = 6144;  // 6144..6148: enter, leave, arrivals, departures, switched off
constexpr int kTextEmptyDeletes = 6149;
constexpr int kTextOptionsCaption = 6150, kTextLogged = 6151, kTextContents = 6152;  // 6152..6154
constexpr int kTextEncoding = 6155, kTextEncodings = 6156;                           // 6156..6158
constexpr int kTextSeparator = 6159, kTextComment = 6160, kTextEndsLog = 6161;
constexpr int kTextBadSeparator = 6162, kTextBadComment = 6163;
constexpr int kTextListCaption = 6164, kTextListHeading = 6165, kTextListEdit = 6166, kTextListGoTo = 6167,
              kTextListOnOff = 6168, kTextOn = 6169, kTextOff = 6170, kTextClose = 19764;

// One index ties together the label kTextFlags + i, the checkbox kCtlLogEnter + i and this bit,
// both when the dialog is filled and when it is read back.
constexpr uint32_t kFlagBits[5] = {kLogPointEnter, kLogPointLeave, kLogPointArrivals, kLogPointDepartures,
                                   kLogPointOff};

// The eight direction checkboxes sit in two rows of four: i = 5 lands at x 8 + 1*72 = 80, y 38 +
// 14 = 52. The five flag checkboxes sit below them, and the last label holds the note about empty
// names.
DialogTemplate makeLogPointDialog() {
  DialogTemplate t{kLogPointDialog, 300, 196, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlLogLabel, 8, 8, 80, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlLogName, 90, 6, 150));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogLabel + 1, 8, 26, 280, 10));
  for (int i = 0; i < 8; ++i)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlLogDirFirst + i, 8 + (i % 4) * 72, 38 + (i / 4) * 14, 70, 10));
  for (int i = 0; i < 5; ++i)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlLogEnter + i, 8, 72 + i * 14, 280, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogLabel + 2, 8, 146, 280, 10));
  addButtonRow(t, true);
  return t;
}

// The last label stays empty unless a log is running when the dialog opens.
DialogTemplate makeLogOptionsDialog() {
  DialogTemplate t{kLogOptionsDialog, 300, 170, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlLogOptLabel, 8, 8, 280, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLogOptPoints, 16, 20, 270, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLogOptStatus, 16, 34, 270, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLogOptInstallations, 16, 48, 270, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogOptLabel + 1, 8, 68, 120, 10));
  c.push_back(dialogControl(ControlKind::DropList, kCtlLogOptEncoding, 130, 66, 160, 60));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogOptLabel + 2, 8, 88, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlLogOptSeparator, 130, 86, 24));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogOptLabel + 3, 8, 106, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlLogOptComment, 130, 104, 24));
  c.push_back(dialogControl(ControlKind::Label, kCtlLogOptLabel + 4, 8, 124, 280, 10));
  addButtonRow(t, true);
  return t;
}

// Used by the point and options dialogs; the list sets its own button texts, with a close text on
// cancel.
void buttonTexts(DialogControls& c, const TextSource& t) {
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

class LogPointDialog : public DialogProcedure {
 public:
  // The dialog is bound to one cell. onInit chooses between the caption for an existing point and
  // the caption for a new one.
  LogPointDialog(LogDialogContext& ctx, int x, int y, int level) : ctx_(ctx), x_(x), y_(y), level_(level) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const LogPoint* p = ctx_.points.at(x_, y_, level_);
    c.setCaption(format(text(p ? kTextCaption : kTextNewCaption), x_, y_, level_));
    c.setText(kCtlLogLabel, text(kTextName));
    c.setText(kCtlLogLabel + 1, text(kTextDirectionsLabel));
    c.setText(kCtlLogLabel + 2, text(kTextEmptyDeletes));
    // A cell without a point shows a default LogPoint, so the boxes and the name start from its
    // default values.
    const LogPoint shown = p ? *p : LogPoint{};
    for (int i = 0; i < 8; ++i) {
      c.setText(kCtlLogDirFirst + i, text(kTextDirections + i));
      c.setChecked(kCtlLogDirFirst + i, shown.directions & (1u << i));
    }
    for (int i = 0; i < 5; ++i) {
      c.setText(kCtlLogEnter + i, text(kTextFlags + i));
      c.setChecked(kCtlLogEnter + i, shown.flags & kFlagBits[i]);
    }
    buttonTexts(c, t);
    c.setTextLimit(kCtlLogName, 40);
    c.setText(kCtlLogName, shown.name);
    c.focus(kCtlLogName);
    return 0;
  }

  // Cancel ends with 2. OK ends with 1 only through finish. Help does nothing without a handler in
  // the context.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk)
      accept(c);
    else if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp && ctx_.help)
      ctx_.help(kHelpLogPoint);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLogPoint; }

 private:
  // Checks run in this order: an empty name deletes, then the name, then the directions, then the
  // kinds, then the write. Each refusal except a failed write keeps the dialog open with focus on
  // the field at fault.
  void accept(DialogControls& c) {
    const std::u16string name = trimmedField(c.text(kCtlLogName));
    if (name.empty()) {
      // An empty name deletes the point at the cell.
      if (ctx_.points.remove(x_, y_, level_) == 0)
        finish(c);
      else
        c.end(2);
      return;
    }
    // A result of 2 passes the first character that fails isNameChar along with the message. Any
    // other non-zero result gets the same message without a character.
    const int check = checkName(name, kMaxLogPointName);
    if (check == 2) {
      std::u16string bad;
      for (char16_t ch : name) {
        if (!isNameChar(ch)) {
          bad = std::u16string(1, ch);
          break;
        }
      }
      ctx_.messages.error(362, 18002, bad);
      c.focus(kCtlLogName);
      return;
    }
    if (check != 0) {
      ctx_.messages.error(362, 18002);
      c.focus(kCtlLogName);
      return;
    }
    LogPoint p;
    p.x = x_;
    p.y = y_;
    p.level = level_;
    p.name = name;
    p.directions = 0;
    p.flags = 0;
    for (int i = 0; i < 8; ++i) {
      if (c.checked(kCtlLogDirFirst + i)) p.directions |= 1u << i;
    }
    for (int i = 0; i < 5; ++i) {
      if (c.checked(kCtlLogEnter + i)) p.flags |= kFlagBits[i];
    }
    // At least one direction box must be checked.
    if (!p.directions) {
      ctx_.messages.error(360, 18040);
      c.focus(kCtlLogDirFirst);
      return;
    }
    // At least one bit of kLogPointKinds must be among the checked flags.
    if (!(p.flags & kLogPointKinds)) {
      ctx_.messages.error(365, 18010);
      c.focus(kCtlLogEnter);
      return;
    }
    // create is used for new and existing points alike; the list rewrites a point through it the
    // same way to switch it on or off.
    if (ctx_.points.create(p) != 0) {
      ctx_.messages.error(363, 8005);
      c.end(2);
      return;
    }
    finish(c);
  }

  // This is the only place that sets done, so runLogPointDialog returns true only after a create
  // or delete succeeded.
  void finish(DialogControls& c) {
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  LogDialogContext& ctx_;
  int x_, y_, level_;
};

class LogOptionsDialog : public DialogProcedure {
 public:
  explicit LogOptionsDialog(LogDialogContext& ctx) : ctx_(ctx) {}
  bool done = false;

  // The encoding list has three entries. The UTF-16 bit is tested before the ANSI bit, so a word
  // with both selects entry 1, and a word with neither selects entry 0.
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const LogOptions& o = ctx_.points.options();
    c.setCaption(text(kTextOptionsCaption));
    c.setText(kCtlLogOptLabel, text(kTextLogged));
    c.setText(kCtlLogOptLabel + 1, text(kTextEncoding));
    c.setText(kCtlLogOptLabel + 2, text(kTextSeparator));
    c.setText(kCtlLogOptLabel + 3, text(kTextComment));
    c.setText(kCtlLogOptLabel + 4, ctx_.points.logging() ? text(kTextEndsLog) : std::u16string());
    c.setText(kCtlLogOptPoints, text(kTextContents));
    c.setText(kCtlLogOptStatus, text(kTextContents + 1));
    c.setText(kCtlLogOptInstallations, text(kTextContents + 2));
    c.setChecked(kCtlLogOptPoints, o.word & kLogPoints);
    c.setChecked(kCtlLogOptStatus, o.word & kLogStatusEvents);
    c.setChecked(kCtlLogOptInstallations, o.word & kLogInstallations);
    c.clearEntries(kCtlLogOptEncoding);
    for (int i = 0; i < 3; ++i) c.addEntry(kCtlLogOptEncoding, text(kTextEncodings + i), i);
    c.select(kCtlLogOptEncoding, o.word & kLogUtf16 ? 1 : o.word & kLogAnsi ? 2 : 0);
    // The separator and comment edits take one character each.
    c.setTextLimit(kCtlLogOptSeparator, 1);
    c.setTextLimit(kCtlLogOptComment, 1);
    c.setText(kCtlLogOptSeparator, std::u16string(1, o.separator));
    c.setText(kCtlLogOptComment, std::u16string(1, o.comment));
    buttonTexts(c, t);
    c.focus(kCtlLogOptPoints);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk)
      accept(c);
    else if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp && ctx_.help)
      ctx_.help(kHelpLogOptions);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLogOptions; }

 private:
  // The option word is rebuilt from the checkboxes rather than edited. At least one content bit is
  // required, and exactly one encoding bit is added from the drop-list selection.
  void accept(DialogControls& c) {
    LogOptions o;
    o.word = 0;
    if (c.checked(kCtlLogOptPoints)) o.word |= kLogPoints;
    if (c.checked(kCtlLogOptStatus)) o.word |= kLogStatusEvents;
    if (c.checked(kCtlLogOptInstallations)) o.word |= kLogInstallations;
    if (!o.word) {
      ctx_.messages.error(365, 18010);
      c.focus(kCtlLogOptPoints);
      return;
    }
    const int encoding = c.selection(kCtlLogOptEncoding);
    if (encoding == 1)
      o.word |= kLogUtf16;
    else if (encoding == 2)
      o.word |= kLogAnsi;
    else
      o.word |= kLogUtf8;
    const std::u16string sep = c.text(kCtlLogOptSeparator);
    const std::u16string comm = c.text(kCtlLogOptComment);
    // The one-character limit does not stop a field from being left empty, so the size is checked
    // here.
    if (sep.size() != 1) return refuse(c, kMsgLogSeparator, kTextBadSeparator, kCtlLogOptSeparator);
    if (comm.size() != 1) return refuse(c, kMsgLogComment, kTextBadComment, kCtlLogOptComment);
    o.separator = sep[0];
    o.comment = comm[0];
    // Unchanged options close the dialog with 1 but leave done false, so runLogOptionsDialog
    // reports no change and changed is not called.
    if (o == ctx_.points.options()) {
      c.end(1);
      return;
    }
    // A result of 2 or 3 from setOptions points at the separator or comment field. Any other
    // non-zero result shows the general error and keeps the dialog open.
    switch (ctx_.points.setOptions(o)) {
      case 0: break;
      case 2: return refuse(c, kMsgLogSeparator, kTextBadSeparator, kCtlLogOptSeparator);
      case 3: return refuse(c, kMsgLogComment, kTextBadComment, kCtlLogOptComment);
      default: ctx_.messages.error(365, 18010); return;
    }
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  // refuse returns void, so "return refuse(...)" shows the message, moves focus and leaves accept.
  void refuse(DialogControls& c, int message, int text, int control) {
    ctx_.messages.error(message, text);
    c.focus(control);
  }

  LogDialogContext& ctx_;
};

DialogTemplate makeLogPointList() {
  DialogTemplate t{kLogPointListDialog, 400, 250, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlLogListHeading, 10, 6, 380, 10, kStyleFixedFont));
  c.push_back(dialogControl(ControlKind::ListBox, kCtlLogListRows, 8, 18, 384, 180, kStyleFixedFont));
  c.push_back(dialogControl(ControlKind::Button, kCtlLogListEdit, 8, 204, 86, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlLogListGoTo, 100, 204, 86, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlLogListOnOff, 192, 204, 86, 14));
  addButtonRow(t, false);
  return t;
}

// Edit and go-to act on the selected row; go-to ends the list only if the view moved.
class LogPointList : public DialogProcedure {
 public:
  LogPointList(LogDialogContext& ctx, const std::function<bool(int, int, int)>& goTo) : ctx_(ctx), goTo_(goTo) {}
  bool wentTo = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setText(kCtlLogListHeading, t.text(kTextListHeading));
    c.setText(kCtlLogListEdit, t.text(kTextListEdit));
    c.setText(kCtlLogListGoTo, t.text(kTextListGoTo));
    c.setText(kCtlLogListOnOff, t.text(kTextListOnOff));
    c.setText(kCtlDialogCancel, t.text(kTextClose));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setFont(kCtlLogListRows, DialogFont::Fixed);
    c.setFont(kCtlLogListHeading, DialogFont::Fixed);
    refill(c, nullptr);
    c.focus(kCtlLogListRows);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // A copy is taken first because editing or toggling rewrites the points list, which can move
    // or drop the element p points at. The copy's cell is used to find the row again.
    const LogPoint* p = selected(c);
    const LogPoint copy = p ? *p : LogPoint{};
    switch (id) {
      case kCtlLogListRows:
        // A rows notification with code 2 goes to the point, just as the go-to button does.
        if (code == 2 && p) goTo(c, copy);
        break;
      case kCtlLogListEdit:
        if (p) {
          // After the point dialog closes, refill selects the row of the same cell. If that point
          // was deleted, the old row index is used instead, clamped to the list.
          runLogPointDialog(ctx_, copy.x, copy.y, copy.level);
          refill(c, &copy);
        }
        break;
      case kCtlLogListGoTo:
        if (p) goTo(c, copy);
        break;
      case kCtlLogListOnOff:
        if (p) {
          LogPoint changed = copy;
          // The point is rewritten with its off flag flipped. The rows are rebuilt even when
          // create fails.
          changed.flags ^= kLogPointOff;
          if (ctx_.points.create(changed) == 0 && ctx_.changed) ctx_.changed();
          refill(c, &copy);
        }
        break;
      case kCtlDialogCancel: c.end(2); break;
      case kCtlDialogHelp:
        if (ctx_.help) ctx_.help(kHelpLogPointList);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpLogPointList; }

 private:
  // Rows carry their place in the list, which is read again after every
  // change, so the place is always current.
  const LogPoint* selected(DialogControls& c) const {
    // Each entry's data is the point's index in points() at the last refill.
    const int sel = c.selection(kCtlLogListRows);
    if (sel < 0 || sel >= c.entryCount(kCtlLogListRows)) return nullptr;
    const int64_t at = c.entryData(kCtlLogListRows, sel);
    const auto& list = ctx_.points.points();
    return at >= 0 && static_cast<size_t>(at) < list.size() ? &list[static_cast<size_t>(at)] : nullptr;
  }
  void refill(DialogControls& c, const LogPoint* keep) {
    const int old = c.selection(kCtlLogListRows);
    const TextSource& t = ctx_.dialogs.texts();
    const auto& list = ctx_.points.points();
    c.setCaption(format(t.text(kTextListCaption), static_cast<unsigned>(list.size())));
    c.clearEntries(kCtlLogListRows);
    int select = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      const LogPoint& p = list[i];
      const int row = c.addEntry(kCtlLogListRows, logPointRow(t, p), static_cast<int64_t>(i));
      if (keep && p.x == keep->x && p.y == keep->y && p.level == keep->level) select = row;
    }
    const int n = c.entryCount(kCtlLogListRows);
    // Fallback when the kept cell is gone: with old 5 and 3 rows, select = min(max(5, 0), 2) = 2.
    // With no rows nothing is selected and the three action buttons are disabled.
    if (select < 0) select = std::min(std::max(old, 0), std::max(n - 1, 0));
    if (n) c.select(kCtlLogListRows, select);
    for (int id : {kCtlLogListEdit, kCtlLogListGoTo, kCtlLogListOnOff}) c.setEnabled(id, n > 0);
  }
  // The list stays open when goTo_ is empty or reports that it could not go to the cell.
  void goTo(DialogControls& c, const LogPoint& p) {
    if (goTo_ && goTo_(p.x, p.y, p.level)) {
      wentTo = true;
      c.end(1);
    }
  }

  LogDialogContext& ctx_;
  const std::function<bool(int, int, int)>& goTo_;
};

}  // namespace

// The name is left-aligned in 32 columns, x and y take 5 columns each, the level is printed with
// its sign, and the on/off text comes last. The fixed fonts keep these columns under the heading.
std::u16string logPointRow(const TextSource& texts, const LogPoint& p) {
  return format(u"%-32s %5i,%5i,%+i  %s", p.name, p.x, p.y, p.level,
                texts.text(p.flags & kLogPointOff ? kTextOff : kTextOn));
}

// Returns whether the view went to a point, not whether anything was changed.
bool runLogPointList(LogDialogContext& ctx, const std::function<bool(int, int, int)>& goTo) {
  if (!ctx.dialogs.templates().find(kLogPointListDialog)) ctx.dialogs.templates().add(makeLogPointList());
  LogPointList d(ctx, goTo);
  ctx.dialogs.run(DialogOwner::Default, kLogPointListDialog, &d);
  return d.wentTo;
}

bool runLogPointDialog(LogDialogContext& ctx, int x, int y, int level) {
  // A cell outside the grid returns false without opening the dialog.
  if (!inGridRange(x, y, level)) return false;
  if (!ctx.dialogs.templates().find(kLogPointDialog)) ctx.dialogs.templates().add(makeLogPointDialog());
  LogPointDialog d(ctx, x, y, level);
  ctx.dialogs.run(DialogOwner::Default, kLogPointDialog, &d);
  return d.done;
}

// Returns true only when new options were accepted by setOptions.
bool runLogOptionsDialog(LogDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kLogOptionsDialog)) ctx.dialogs.templates().add(makeLogOptionsDialog());
  LogOptionsDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kLogOptionsDialog, &d);
  return d.done;
}

}  // namespace velk
