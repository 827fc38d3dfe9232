/*
 * Three dialogs for signal data: the list of installations, the dialog that creates or edits one
 * installation with its optional timer schedule, and the dialog for one signal element. Each
 * accept handler checks its fields in a fixed order. At the first failure it shows a message,
 * focuses the field and returns with the dialog still open. Only after every check passes does it
 * write through Signals (setInstallation, updateElement) and call changed(). The installation
 * dialog keeps a working copy of the schedule bytes and shows one day at a time. That day's text
 * is read back into the copy before the day switches, before a copy to the clipboard callback and
 * on OK. The element dialog keeps a position, not a pointer, and looks the element up again in
 * onInit and accept.
 */
#include "installations/signals/signal_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/signals/signal_texts.h"
#include "trains/depots.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextClose = 19764;
constexpr int kTextNotNumber = 8006, kTextNoMemory = 8005;
// Day names are read at kTextDayNames + 1 to + 7.
constexpr int kTextDayNames = 17020;
// Texts of the signal dialogs.
constexpr int kTextListCaption = 22040;  // "%u" installations
constexpr int kTextListButtons = 22041;  // 22041..22045: new, edit, delete, set to 0, set to capacity
constexpr int kTextNewCaption = 22046;
constexpr int kTextEditCaption = 22047;  // followed by the name
constexpr int kTextInstLabels = 22048;   // 22048..22056: name, capacity, threshold, count, comment,
                                         // timer, adds, duration, day
constexpr int kTextCopyPaste = 22057;    // 22057, 22058: copy, paste the timer
constexpr int kTextElemCaption = 22059;  // followed by the name
constexpr int kTextElemLabels = 22060;   // 22060..22080, one per element control 200..220
constexpr int kTextInUse = 22081;        // an installation that is referred to cannot be deleted
constexpr int kTextStates = 22082;       // 22082..22084: true, false, neither

// Without OK (the list dialog), the Cancel button is labelled Close.
void setStandardButtons(DialogControls& c, const TextSource& t, bool withOk = true) {
  if (withOk) c.setText(kCtlOk, t.text(kTextOk));
  c.setText(kCtlCancel, t.text(withOk ? kTextCancel : kTextClose));
  c.setText(kCtlHelp, t.text(kTextHelp));
}

void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

DialogTemplate makeList() {
  DialogTemplate t{kSignalListDialog, 380, 236, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlSigList, 8, 8, 364, 180, kStyleFixedFont));
  for (int i = 0; i < 5; ++i)
    t.controls.push_back(dialogControl(ControlKind::Button, kCtlSigNew + i, 8 + 73 * i, 194, 68, 14));
  addButtonRow(t, false);
  return t;
}

DialogTemplate makeInstallation() {
  DialogTemplate t{kSignalInstallationDialog, 320, 330, u"", {}};
  auto& c = t.controls;
  const int edits[4] = {kCtlSigName, kCtlSigCapacity, kCtlSigThreshold, kCtlSigCount};
  for (int i = 0; i < 4; ++i) {
    c.push_back(dialogControl(ControlKind::Label, 230 + i, 8, 10 + 16 * i, 120, 10));
    // Labels 230 to 233 pair with the four edits. The name edit is 100 wide and the number edits
    // are 40 wide.
    c.push_back(dialogControl(ControlKind::Edit, edits[i], 130, 8 + 16 * i, i ? 40 : 100));
  }
  c.push_back(dialogControl(ControlKind::Label, 234, 8, 74, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlSigComment, 130, 72, 182, 36, kStyleMultiline));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlSigTimer, 8, 114, 140, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlSigAdds, 150, 114, 160, 10));
  c.push_back(dialogControl(ControlKind::Label, 237, 8, 130, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlSigDuration, 130, 128, 50));
  c.push_back(dialogControl(ControlKind::Label, 238, 8, 146, 120, 10));
  c.push_back(dialogControl(ControlKind::DropList, kCtlSigDay, 130, 144, 100, 80));
  c.push_back(dialogControl(ControlKind::Edit, kCtlSigSchedule, 8, 162, 304, 120, kStyleMultiline | kStyleFixedFont));
  c.push_back(dialogControl(ControlKind::Button, kCtlSigCopy, 8, 288, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlSigPaste, 94, 288, 80, 14));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeElement() {
  DialogTemplate t{kSignalElementDialog, 340, 330, u"", {}};
  auto& c = t.controls;
  int y = 8;
  // The template gets one row per id from kCtlElemName to kCtlElemDepots, so these ids must be
  // consecutive. A checkbox stands alone. Any other id gets a label at id + 100 and an edit, which
  // is how ElementDialog::onInit tells them apart.
  for (int id = kCtlElemName; id <= kCtlElemDepots; ++id) {
    const bool check = id == kCtlElemLimitOn || id == kCtlElemDelays || id == kCtlElemUnits || id == kCtlElemHidden ||
                       id == kCtlElemOpposite || id == kCtlElemRulesOn || id == kCtlElemRulesNot ||
                       id == kCtlElemDepotsOn || id == kCtlElemDepotsNot;
    if (check) {
      c.push_back(dialogControl(ControlKind::CheckBox, id, 8, y, 324, 10));
    } else {
      c.push_back(dialogControl(ControlKind::Label, id + 100, 8, y + 2, 110, 10));
      c.push_back(dialogControl(ControlKind::Edit, id, 120, y, 212));
    }
    y += 14;
  }
  addButtonRow(t, true);
  return t;
}

void changed(SignalDialogContext& ctx) {
  // The world is marked modified and the optional change callback runs, so every successful edit
  // reaches both.
  ctx.signals.world().markModified();
  if (ctx.changed) ctx.changed();
}

// A whole number from a field; blank gives `blank`.
bool fieldNumber(const std::u16string& s, long& v, long blank) {
  // Empty or all-space input yields `blank`. Callers pass -1 where an empty field must fail their
  // `< 0` check, and 0 where empty means zero.
  if (s.find_first_not_of(u' ') == std::u16string::npos) {
    v = blank;
    return true;
  }
  return readWholeNumber(s, v);
}

// CR is dropped and LF splits the text, so there is always at least one line. "a\r\nb" gives {"a",
// "b"}, and a trailing newline adds an empty last line.
std::vector<std::u16string> splitLines(const std::u16string& s) {
  std::vector<std::u16string> out;
  std::u16string line;
  for (char16_t ch : s) {
    if (ch == u'\r') continue;
    if (ch == u'\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  out.push_back(line);
  return out;
}

std::u16string joinLines(const std::vector<std::u16string>& lines) {
  std::u16string out;
  // Lines are joined with CRLF between them, as the multiline edit shows line breaks.
  for (size_t k = 0; k < lines.size(); ++k) out += (k ? u"\r\n" : u"") + lines[k];
  return out;
}

// The message of a refused name in an expression or list.
void nameMessage(SignalDialogContext& ctx, int code, const std::u16string& bad) {
  const TextSource& t = ctx.dialogs.texts();
  // Messages built with about() append the refused name in quotes after the text. Codes not listed
  // show nothing.
  auto about = [&](int text) { return format(u"%s \"%s\"", t.text(text), bad); };
  switch (code) {
    case 940: ctx.messages.error(940, 22024); break;
    case 950: ctx.messages.error(950, 22010); break;
    case 951: ctx.messages.error(951, about(22011)); break;
    case 954: ctx.messages.error(954, 22000); break;
    case 955: ctx.messages.error(955, about(22001)); break;
    case 956: ctx.messages.error(956, about(22002)); break;
    case 957: ctx.messages.error(957, about(22019)); break;
    case 967: ctx.messages.error(967, 22017); break;
    case 968: ctx.messages.error(968, 22018); break;
    default: break;  // 958: the question was asked already
  }
}

}  // namespace

std::u16string signalListRow(const SignalDialogContext& ctx, const SignalInstallation& i) {
  const TextSource& t = ctx.dialogs.texts();
  // The state text index is 0 for true, 1 for false and 2 for any other value.
  const int state = i.value == kSignalTrue ? 0 : i.value == kSignalFalse ? 1 : 2;
  const Signals::Usage u = ctx.signals.usage(i.number);
  // The row shows count/capacity/threshold, the state, and how many elements and switches use the
  // installation, with " T" added for a timer.
  return format(u"%-20s %3u/%3u/%3u %-8s %4d %4d%s", i.name, i.count, i.capacity, i.threshold,
                t.text(static_cast<uint32_t>(kTextStates + state)), u.elements, u.switches,
                (i.flags & kInstallationTimer) ? u" T" : u"");
}

// ---- installation dialog ----

namespace {

class InstallationDialog : public DialogProcedure {
 public:
  // A number of 0 means a new installation. On success setInstallation writes the new number into
  // created.
  InstallationDialog(SignalDialogContext& ctx, uint32_t number) : ctx_(ctx), number_(number) {}
  bool done = false;
  uint32_t created = 0;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 9; ++i) c.setText(230 + i, t.text(static_cast<uint32_t>(kTextInstLabels + i)));
    c.setText(kCtlSigTimer, t.text(kTextInstLabels + 5));
    c.setText(kCtlSigAdds, t.text(kTextInstLabels + 6));
    c.setText(kCtlSigCopy, t.text(kTextCopyPaste));
    c.setText(kCtlSigPaste, t.text(kTextCopyPaste + 1));
    setStandardButtons(c, t);
    c.setTextLimit(kCtlSigName, static_cast<int>(kSignalNameMax));
    c.setTextLimit(kCtlSigComment, static_cast<int>(kSignalCommentMax));
    // Entry data runs from 1 to 7, but day_ is derived from the row index + 1. Selecting row 0
    // here matches the initial day_ of 1.
    for (int d = 1; d <= 7; ++d) c.addEntry(kCtlSigDay, t.text(static_cast<uint32_t>(kTextDayNames + d)), d);
    c.select(kCtlSigDay, 0);
    const SignalInstallation* i = number_ ? ctx_.signals.installation(number_) : nullptr;
    if (i) {
      c.setCaption(format(u"%s %s", t.text(kTextEditCaption), i->name));
      c.setText(kCtlSigName, i->name);
      c.setText(kCtlSigCapacity, format(u"%u", i->capacity));
      c.setText(kCtlSigThreshold, format(u"%u", i->threshold));
      c.setText(kCtlSigCount, format(u"%u", i->count));
      c.setText(kCtlSigComment, i->comment);
      c.setChecked(kCtlSigTimer, (i->flags & kInstallationTimer) != 0);
      c.setChecked(kCtlSigAdds, (i->timerFlags & kTimerAdds) != 0);
      c.setText(kCtlSigDuration, format(u"%u", i->duration));
      // A stored schedule that fails validSchedule is replaced by an empty one for editing.
      schedule_ = validSchedule(i->schedule) ? i->schedule : emptySchedule();
    } else {
      // With storeLast, a new installation starts from the capacity and threshold of the last one
      // accepted. Otherwise both start at 1.
      const bool last = ctx_.signals.options.storeLast;
      c.setCaption(t.text(kTextNewCaption));
      c.setText(kCtlSigCapacity, format(u"%u", last ? ctx_.signals.last.capacity : 1u));
      c.setText(kCtlSigThreshold, format(u"%u", last ? ctx_.signals.last.threshold : 1u));
      c.setText(kCtlSigCount, u"0");
      c.setText(kCtlSigDuration, u"0");
      schedule_ = emptySchedule();
    }
    showDay(c);
    c.focus(kCtlSigName);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    switch (id) {
      case kCtlOk: accept(c); break;
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpSignalInstallation);
        break;
      case kCtlSigDay:
        // Code 1 is a change of the day selection. takeDay reads the text of the old day_ before
        // day_ moves. On failure it puts the list back on the old day, so the text and the
        // selection stay in step.
        if (code == 1 && takeDay(c)) {
          day_ = c.selection(kCtlSigDay) + 1;
          showDay(c);
        }
        break;
      case kCtlSigCopy: copy(c); break;
      case kCtlSigPaste: paste(c); break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSignalInstallation; }

 private:
  void showDay(DialogControls& c) {
    // Without rules the schedule field is neither filled nor read, so schedule_ stays as loaded.
    if (!ctx_.rules) return;
    c.setText(kCtlSigSchedule, joinLines(scheduleDayLines(schedule_, day_, *ctx_.rules)));
  }
  // The shown day's lines into the schedule: false after a message.
  bool takeDay(DialogControls& c) {
    if (!ctx_.rules) return true;
    std::vector<std::u16string> lines = splitLines(c.text(kCtlSigSchedule));
    // Missing lines are padded with empty ones and any beyond 24 are dropped before the day is
    // read.
    lines.resize(24);
    if (readScheduleDay(schedule_, day_, lines, false, *ctx_.rules) != 0) {
      c.select(kCtlSigDay, day_ - 1);
      c.focus(kCtlSigSchedule);
      return false;
    }
    return true;
  }
  bool readDuration(DialogControls& c, uint32_t& out) {
    long v = 0;
    if (!fieldNumber(c.text(kCtlSigDuration), v, 0)) {
      ctx_.messages.error(971, kTextNotNumber);
      c.focus(kCtlSigDuration);
      return false;
    }
    // A blank field counts as 0. Accepted values run from 0 to kMaxTimerDuration, and any other
    // value gets message 972.
    if (v < 0 || v > static_cast<long>(kMaxTimerDuration)) {
      ctx_.messages.error(972, 22016);
      c.focus(kCtlSigDuration);
      return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
  }
  void copy(DialogControls& c) {
    uint32_t duration = 0;
    // The shown day and the duration are read first, so the copy includes edits not yet accepted.
    if (!ctx_.rules || !ctx_.copyTimer || !takeDay(c) || !readDuration(c, duration)) return;
    ctx_.copyTimer(timerCopyLines(c.text(kCtlSigName), duration, schedule_, *ctx_.rules));
  }
  void paste(DialogControls& c) {
    char type = 0;
    std::vector<std::u16string> lines;
    if (!ctx_.rules || !ctx_.pasteTimer || !ctx_.pasteTimer(type, lines)) return;
    uint32_t duration = 0;
    // If the duration field does not read, its message appears and 0 is passed. pasteTimerLines
    // may replace the duration, which is then written back to the field.
    readDuration(c, duration);
    // Pasting works on a copy, so a failed paste leaves schedule_ and the field untouched.
    ScheduleBytes s = schedule_;
    const int r = pasteTimerLines(type, lines, duration, s, *ctx_.rules);
    if (r == 971) ctx_.messages.error(971, kTextNotNumber);
    if (r == 972) ctx_.messages.error(972, 22016);
    if (r != 0) return;
    schedule_ = s;
    c.setText(kCtlSigDuration, format(u"%u", duration));
    showDay(c);
  }

  void accept(DialogControls& c) {
    const TextSource& t = ctx_.dialogs.texts();
    InstallationData d;
    d.name = c.text(kCtlSigName);
    while (!d.name.empty() && d.name.back() == u' ') d.name.pop_back();
    while (!d.name.empty() && d.name.front() == u' ') d.name.erase(0, 1);
    // An empty name is allowed. Only a non-empty name must pass validSignalName.
    if (!d.name.empty() && !validSignalName(d.name)) {
      ctx_.messages.error(956, format(u"%s \"%s\"", t.text(22002), d.name));
      c.focus(kCtlSigName);
      return;
    }
    const uint32_t other = d.name.empty() ? 0 : ctx_.signals.installationNamed(d.name);
    // The name must not be used by another installation or by any element. Comparing with number_
    // lets an installation keep its own name.
    if ((other && other != number_) || (!d.name.empty() && ctx_.signals.elementNamed(d.name))) {
      ctx_.messages.error(942, format(u"%s \"%s\"", t.text(other ? 22005 : 22019), d.name));
      c.focus(kCtlSigName);
      return;
    }
    long v[3];
    const int fields[3] = {kCtlSigCapacity, kCtlSigThreshold, kCtlSigCount};
    for (int k = 0; k < 3; ++k) {
      // Blank capacity and threshold read as -1 and fail here with message 960 or 961. A blank
      // count reads as 0.
      if (!fieldNumber(c.text(fields[k]), v[k], k == 2 ? 0 : -1) || v[k] < 0) {
        ctx_.messages.error(960 + k, kTextNotNumber);
        c.focus(fields[k]);
        return;
      }
    }
    auto refuse = [&](int number, int text, int field) {
      ctx_.messages.error(number, text);
      c.focus(field);
    };
    // Both limits run from 1 to 500, and the count may not exceed the capacity. For example,
    // capacity 10 with threshold 12 fails with message 965.
    if (v[0] < 1 || v[0] > 500) return refuse(963, 22012, kCtlSigCapacity);
    if (v[1] < 1 || v[1] > 500) return refuse(964, 22013, kCtlSigThreshold);
    if (v[0] < v[1]) return refuse(965, 22014, kCtlSigCapacity);
    if (v[2] > v[0]) return refuse(966, 22015, kCtlSigCount);
    d.capacity = static_cast<uint32_t>(v[0]);
    d.threshold = static_cast<uint32_t>(v[1]);
    d.count = static_cast<uint32_t>(v[2]);
    d.comment = c.text(kCtlSigComment);
    // Timer flags, duration and schedule are filled only when the timer box is checked. The day
    // text is taken last, after the duration.
    if (c.checked(kCtlSigTimer)) {
      d.flags = kInstallationTimer;
      d.timerFlags = c.checked(kCtlSigAdds) ? uint32_t(kTimerAdds) : 0u;
      if (!readDuration(c, d.duration) || !takeDay(c)) return;
      d.schedule = schedule_;
    }
    const int r = ctx_.signals.setInstallation(number_, d, &created);
    // A result of 1 from setInstallation is reported as a name problem. Any other non-zero result
    // is reported as lack of memory.
    if (r == 1) return refuse(953, 22008, kCtlSigName);
    if (r != 0) return refuse(952, kTextNoMemory, kCtlSigName);
    // The values used to start new installations change only after a successful save.
    if (ctx_.signals.options.storeLast) {
      ctx_.signals.last.capacity = d.capacity;
      ctx_.signals.last.threshold = d.threshold;
    }
    done = true;
    changed(ctx_);
    c.end(1);
  }

  SignalDialogContext& ctx_;
  uint32_t number_;
  ScheduleBytes schedule_;
  int day_ = 1;
};

// ---- list ----

class ListDialog : public DialogProcedure {
 public:
  explicit ListDialog(SignalDialogContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 5; ++i) c.setText(kCtlSigNew + i, t.text(static_cast<uint32_t>(kTextListButtons + i)));
    setStandardButtons(c, t, false);
    c.setFont(kCtlSigList, DialogFont::Fixed);
    refill(c, 0);
    c.focus(kCtlSigList);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int code) override {
    // The selected number is read once per command. 0 means no row, and every action that needs an
    // installation skips it.
    const uint32_t n = selected(c);
    switch (id) {
      case kCtlSigList:
        // After an edit, the list is refilled with the selection kept on the edited installation.
        if (code == 2 && n && runSignalInstallation(ctx_, n)) refill(c, n);
        break;
      case kCtlSigNew: {
        uint32_t made = 0;
        if (runSignalInstallation(ctx_, 0, &made)) refill(c, made);
        break;
      }
      case kCtlSigEdit:
        if (n && runSignalInstallation(ctx_, n)) refill(c, n);
        break;
      case kCtlSigDelete:
        if (!n) break;
        // Result 2 means the installation is still referred to. Any other result counts as deleted
        // and refreshes the list.
        if (ctx_.signals.deleteInstallation(n) == 2) {
          ctx_.messages.error(943, kTextInUse);
        } else {
          changed(ctx_);
          refill(c, 0);
        }
        break;
      case kCtlSigEmpty:
      case kCtlSigFill:
        // The second argument is 0 for the Empty button and 1 for the Fill button. The list
        // changes only when the call returns 0.
        if (n && ctx_.signals.setInstallations(n, id == kCtlSigEmpty ? 0 : 1) == 0) {
          changed(ctx_);
          refill(c, n);
        }
        break;
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpSignalList);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSignalList; }

 private:
  uint32_t selected(DialogControls& c) const {
    const int sel = c.selection(kCtlSigList);
    if (sel < 0 || sel >= c.entryCount(kCtlSigList)) return 0;
    return static_cast<uint32_t>(c.entryData(kCtlSigList, sel));
  }
  void refill(DialogControls& c, uint32_t keep) {
    const int old = c.selection(kCtlSigList);
    c.setCaption(format(ctx_.dialogs.texts().text(kTextListCaption),
                        static_cast<unsigned>(ctx_.signals.installations().size())));
    c.clearEntries(kCtlSigList);
    int select = -1;
    for (const auto& i : ctx_.signals.installations()) {
      const int row = c.addEntry(kCtlSigList, signalListRow(ctx_, *i), i->number);
      if (i->number == keep) select = row;
    }
    const int n = c.entryCount(kCtlSigList);
    // The selection follows keep if it is present. Otherwise the old index is kept, clamped to the
    // new count.
    if (select < 0) select = std::clamp(old, 0, std::max(n - 1, 0));
    if (n) c.select(kCtlSigList, select);
    // On an empty list every button from Edit to Fill is disabled, and New stays enabled.
    for (int b = kCtlSigEdit; b <= kCtlSigFill; ++b) c.setEnabled(b, n > 0);
  }

  SignalDialogContext& ctx_;
};

// ---- element dialog ----

class ElementDialog : public DialogProcedure {
 public:
  // Only the position and the kind are kept. The element is found again by position, so the dialog
  // never holds a pointer into the element storage.
  ElementDialog(SignalDialogContext& ctx, const SignalElement& e)
      : ctx_(ctx), x_(e.x), y_(e.y), level_(e.level), kind_(e.kind) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    const SignalElement* e = ctx_.signals.elementAt(x_, y_, level_);
    // If the element has gone, the fields stay unfilled. accept then ends the dialog with 2.
    if (!e) return 0;
    for (int id = kCtlElemName; id <= kCtlElemDepots; ++id) {
      // The label texts follow the control order. An edit's text goes to its label at id + 100,
      // and a checkbox gets its text directly.
      const std::u16string label = t.text(static_cast<uint32_t>(kTextElemLabels + id - kCtlElemName));
      if (c.has(id + 100))
        c.setText(id + 100, label);
      else
        c.setText(id, label);
    }
    setStandardButtons(c, t);
    c.setCaption(format(u"%s %s", t.text(kTextElemCaption), e->name));
    const Signals& s = ctx_.signals;
    c.setTextLimit(kCtlElemName, static_cast<int>(kSignalNameMax));
    c.setText(kCtlElemName, e->name);
    c.setText(kCtlElemForm, format(u"%u", e->form));
    c.setText(kCtlElemExpression, expressionText(s, e->expression));
    const SignalElement* l = e->link ? s.element(e->link) : nullptr;
    c.setText(kCtlElemLink, l ? l->name : std::u16string());
    // Speeds are stored multiplied by 1000 and shown in whole units, so 80000 shows as "80". A
    // caution speed of 0 shows as blank.
    c.setText(kCtlElemCaution, e->cautionSpeed > 0 ? format(u"%d", e->cautionSpeed / 1000) : std::u16string());
    c.setChecked(kCtlElemLimitOn, (e->flags & kElemSpeedLimit) != 0);
    c.setText(kCtlElemLimit, (e->flags & kElemSpeedLimit) ? format(u"%d", e->speedLimit / 1000) : std::u16string());
    c.setText(kCtlElemListA, listText(s, e->listA));
    c.setText(kCtlElemListB, listText(s, e->listB));
    c.setChecked(kCtlElemDelays, (e->flags & kElemDelays) != 0);
    c.setText(kCtlElemDelayA, format(u"%u", e->delayA));
    c.setText(kCtlElemDelayB, format(u"%u", e->delayB));
    c.setChecked(kCtlElemUnits, (e->flags & kElemCountUnits) != 0);
    c.setChecked(kCtlElemHidden, (e->flags & kElemHidden) != 0);
    c.setChecked(kCtlElemOpposite, (e->flags & kElemBlinkOpposite) != 0);
    c.setChecked(kCtlElemRulesOn, (e->flags & kElemRules) != 0);
    c.setChecked(kCtlElemRulesNot, (e->flags & kElemRulesNegated) != 0);
    c.setText(kCtlElemRules, ctx_.rules && !e->rules.empty() ? rulesText(e->rules, *ctx_.rules) : std::u16string());
    c.setEnabled(kCtlElemRules, ctx_.rules != nullptr);
    c.setChecked(kCtlElemDepotsOn, (e->flags & kElemDepots) != 0);
    c.setChecked(kCtlElemDepotsNot, (e->flags & kElemDepotsNegated) != 0);
    c.setText(kCtlElemDepots, depotTargetsText(e->depots, s.depots));
    // What the kind offers.
    const bool linked = kind_ == kSignalDistant || kind_ == kSignalCombined;
    c.setEnabled(kCtlElemLink, linked);
    c.setEnabled(kCtlElemCaution, linked);
    c.setEnabled(kCtlElemHidden, kind_ == kSignalMain || kind_ == kSignalDistant || kind_ == kSignalCombined);
    c.setEnabled(kCtlElemOpposite, kind_ == kSignalCrossing);
    // Distant signals and contacts cannot edit the expression. accept then keeps the stored one
    // from dataOf.
    c.setEnabled(kCtlElemExpression, kind_ != kSignalDistant && kind_ != kSignalContact);
    c.focus(kCtlElemName);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      accept(c);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpSignalElement);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSignalElement; }

 private:
  // The question of an unknown name: creates the installation on yes.
  uint32_t askCreate(const std::u16string& name) {
    const TextSource& t = ctx_.dialogs.texts();
    // Only the answer yes creates the installation, with the given name and, under storeLast, the
    // last capacity and threshold. The result is the new number, or 0 when declined or when
    // creation fails.
    if (ctx_.messages.question(958, format(u"%s \"%s\"\r\n%s", t.text(22003), name, t.text(22023))) != kAnswerYes)
      return 0;
    InstallationData d;
    d.name = name;
    if (ctx_.signals.options.storeLast) {
      d.capacity = ctx_.signals.last.capacity;
      d.threshold = ctx_.signals.last.threshold;
    }
    uint32_t n = 0;
    if (ctx_.signals.setInstallation(0, d, &n) != 0) {
      ctx_.messages.error(959, kTextNoMemory);
      return 0;
    }
    return n;
  }

  void accept(DialogControls& c) {
    const TextSource& t = ctx_.dialogs.texts();
    Signals& s = ctx_.signals;
    const SignalElement* e = s.elementAt(x_, y_, level_);
    if (!e) {
      c.end(2);
      return;
    }
    // Editing starts from the stored data, so every field the dialog does not set keeps its value.
    ElementData d = Signals::dataOf(*e);
    std::u16string name = c.text(kCtlElemName);
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (!validSignalName(name)) {
      ctx_.messages.error(975, 22020);
      return c.focus(kCtlElemName);
    }
    if (s.installationNamed(name)) {
      ctx_.messages.error(976, format(u"%s \"%s\"", t.text(22005), name));
      return c.focus(kCtlElemName);
    }
    if (const uint32_t other = s.elementNamed(name); other && other != e->number) {
      ctx_.messages.error(977, format(u"%s \"%s\"", t.text(22019), name));
      return c.focus(kCtlElemName);
    }
    d.name = name;
    long form = 0;
    // A blank form reads as 0. A negative form is refused.
    if (!fieldNumber(c.text(kCtlElemForm), form, 0) || form < 0) {
      ctx_.messages.error(960, kTextNotNumber);
      return c.focus(kCtlElemForm);
    }
    d.form = static_cast<uint32_t>(form);
    // Link and caution speed are reset first, so kinds that have no link store none.
    d.link = 0;
    d.cautionSpeed = 0;
    if (kind_ == kSignalDistant || kind_ == kSignalCombined) {
      std::u16string link = c.text(kCtlElemLink);
      while (!link.empty() && link.back() == u' ') link.pop_back();
      while (!link.empty() && link.front() == u' ') link.erase(0, 1);
      if (!link.empty()) {
        const uint32_t n = s.elementNamed(link);
        const SignalElement* l = n ? s.element(n) : nullptr;
        // The link must name an existing element other than this one, and its kind must be main,
        // combined or crossing.
        if (!l || l == e) {
          ctx_.messages.error(978, format(u"%s \"%s\"", t.text(22021), link));
          return c.focus(kCtlElemLink);
        }
        if (!(l->kind == kSignalMain || l->kind == kSignalCombined || l->kind == kSignalCrossing)) {
          ctx_.messages.error(979, format(u"%s \"%s\"", t.text(22022), link));
          return c.focus(kCtlElemLink);
        }
        d.link = n;
      }
      long v = 0;
      // The caution speed runs from 0 to 600, and blank counts as 0. It is stored multiplied by
      // 1000.
      if (!fieldNumber(c.text(kCtlElemCaution), v, 0) || v < 0 || v > 600) {
        ctx_.messages.error(949, 22007);
        return c.focus(kCtlElemCaution);
      }
      d.cautionSpeed = static_cast<int32_t>(v * 1000);
    }
    NameReading names;
    // One NameReading serves the expression and both lists. An unknown installation name triggers
    // askCreate, and names.bad holds the name that was last refused.
    names.missing = [this](const std::u16string& n) { return askCreate(n); };
    if (c.enabled(kCtlElemExpression)) {
      if (int r = readExpressionText(s, c.text(kCtlElemExpression), d.expression, names)) {
        nameMessage(ctx_, r, names.bad);
        return c.focus(kCtlElemExpression);
      }
    }
    const int listFields[2] = {kCtlElemListA, kCtlElemListB};
    std::vector<int32_t>* lists[2] = {&d.listA, &d.listB};
    for (int k = 0; k < 2; ++k) {
      if (int r = readListText(s, c.text(listFields[k]), *lists[k], names)) {
        nameMessage(ctx_, r, names.bad);
        return c.focus(listFields[k]);
      }
    }
    // All known flag bits are cleared and unknown ones are kept. Hidden and opposite count only
    // when their box is enabled for the kind, so a checked but disabled box adds nothing.
    uint32_t flags = d.flags & ~(kElemFlagsKnown);
    auto on = [&](int id, uint32_t bit) {
      if (c.checked(id)) flags |= bit;
    };
    on(kCtlElemUnits, kElemCountUnits);
    if (c.enabled(kCtlElemHidden)) on(kCtlElemHidden, kElemHidden);
    if (c.enabled(kCtlElemOpposite)) on(kCtlElemOpposite, kElemBlinkOpposite);
    on(kCtlElemRulesOn, kElemRules);
    on(kCtlElemRulesNot, kElemRulesNegated);
    on(kCtlElemDepotsOn, kElemDepots);
    on(kCtlElemDepotsNot, kElemDepotsNegated);
    // Values that are out of range are dropped with a notice.
    d.speedLimit = 0;
    if (c.checked(kCtlElemLimitOn)) {
      long v = 0;
      // An out-of-range limit only warns. The flag and the value are dropped and saving continues.
      if (!fieldNumber(c.text(kCtlElemLimit), v, 0) || v < 1 || v > 600) {
        ctx_.messages.warning(939, 22025);
      } else {
        flags |= kElemSpeedLimit;
        d.speedLimit = static_cast<int32_t>(v * 1000);
      }
    }
    d.delayA = d.delayB = 0;
    if (c.checked(kCtlElemDelays)) {
      const int fields[2] = {kCtlElemDelayA, kCtlElemDelayB};
      uint32_t* delays[2] = {&d.delayA, &d.delayB};
      for (int k = 0; k < 2; ++k) {
        long v = 0;
        // A blank or zero delay is skipped silently. Each delay needs its own list (A with list A)
        // to be non-empty. The delays flag is set only if at least one delay survives.
        if (!fieldNumber(c.text(fields[k]), v, 0) || v == 0) continue;
        if (v < 1 || v > static_cast<long>(kMaxTimerDuration)) {
          ctx_.messages.warning(973, 22004);
          continue;
        }
        if (lists[k]->empty()) {
          ctx_.messages.warning(974, 22009);
          continue;
        }
        *delays[k] = static_cast<uint32_t>(v);
      }
      if (d.delayA || d.delayB) flags |= kElemDelays;
    }
    // Without rules, or with the field disabled, the stored rules stay. A blank field clears them,
    // and a refused text keeps the dialog open.
    if (ctx_.rules && c.enabled(kCtlElemRules)) {
      d.rules.clear();
      const std::u16string text = c.text(kCtlElemRules);
      if (text.find_first_not_of(u' ') != std::u16string::npos &&
          readRulesText(text, kRulesCondition, *ctx_.rules, d.rules) != 0)
        return c.focus(kCtlElemRules);
    }
    // The list is always cleared. When no depot data exists, the field text is not read and the
    // element saves without targets.
    d.depots.clear();
    const std::u16string depots = c.text(kCtlElemDepots);
    if (s.depots && depots.find_first_not_of(u' ') != std::u16string::npos) {
      std::u16string bad;
      // The read is strict, so an unknown item or a repeated pair refuses the save. The item shown
      // in the message is cut to 19 characters.
      const int r = readDepotTargetsText(depots, *s.depots, false, d.depots, &bad);
      if (r == -1) {
        ctx_.messages.error(824, 21077);
        return c.focus(kCtlElemDepots);
      }
      if (r == -2) {
        ctx_.messages.error(832, format(u"%s \"%s\"", t.text(21029), bad.substr(0, 19)));
        return c.focus(kCtlElemDepots);
      }
    }
    // Flags are written last, after every field has passed, and are then saved together with the
    // other data in one update.
    d.flags = flags;
    if (s.updateElement(x_, y_, level_, d) != 0) {
      ctx_.messages.error(941, kTextNoMemory);
      return;
    }
    done = true;
    changed(ctx_);
    c.end(1);
  }

  SignalDialogContext& ctx_;
  int x_, y_, level_;
  SignalKind kind_;
};

}  // namespace

void runSignalInstallationList(SignalDialogContext& ctx) {
  ensure(ctx.dialogs, kSignalListDialog, makeList);
  ListDialog dlg(ctx);
  ctx.dialogs.run(DialogOwner::Default, kSignalListDialog, &dlg);
}

bool runSignalInstallation(SignalDialogContext& ctx, uint32_t number, uint32_t* created) {
  ensure(ctx.dialogs, kSignalInstallationDialog, makeInstallation);
  InstallationDialog dlg(ctx, number);
  ctx.dialogs.run(DialogOwner::Default, kSignalInstallationDialog, &dlg);
  // created is written only when the dialog saved, so the caller's variable keeps its value on
  // Cancel.
  if (dlg.done && created) *created = dlg.created;
  return dlg.done;
}

bool runSignalElement(SignalDialogContext& ctx, int x, int y, int level) {
  const SignalElement* e = ctx.signals.elementAt(x, y, level);
  // With no element at the position, no dialog opens and the result is false.
  if (!e) return false;
  ensure(ctx.dialogs, kSignalElementDialog, makeElement);
  ElementDialog dlg(ctx, *e);
  ctx.dialogs.run(DialogOwner::Default, kSignalElementDialog, &dlg);
  return dlg.done;
}

}  // namespace velk
