/*
 * Edits the time point at one grid cell in a modal dialog: name, queue capacity and length, speed
 * limit, departure signal, six reset times, rules, pass behaviour, flags, the track directions it
 * applies to and a week of departure times. runTimePointDialog checks the cell, registers the
 * template from makeTimePointDialog once, and runs a TimePointDialog on it. onInit fills the
 * controls from the point and the place found at the cell. The departures are edited one day at a
 * time in a working copy, schedule_, which gets the shown day's text back before every day switch,
 * copy and accept. On OK, read checks every field into a TpPlaceValues, rename settles a changed
 * name, and createPlace applies the values.
 */
#include "installations/timepoints/timepoint_dialog.h"

#include <algorithm>
#include <cwctype>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "sim/time_text.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextDirections = 19800;  // + direction code
constexpr int kTextCaption = 15200, kTextNewCaption = 15201;
// Labels: name, capacity, limit, signal, rules, resets, trains not held,
// queue length.
constexpr int kLabelTexts[8] = {15202, 15203, 15204, 15205, 15206, 15207, 15208, 15219};
constexpr int kTextCopy = 15152, kTextPaste = 15153;
// Trains not held: pass, halt, close up behind halted trains, behind all.
constexpr int kPassTexts[4] = {15209, 15210, 15211, 15212};
// The check boxes in control order.
constexpr int kCheckTexts[5] = {15213, 15214, 15215, 15216, 15217};
constexpr int kTextSchedule = 15218;  // the label of the departure times
constexpr int kTextDayNames = 17020;  // + day 1..7

// The 24 hour lines of a day in the edit field and back (CR LF between).
std::vector<std::u16string> splitHourLines(const std::u16string& s) {
  // Starts with one line so that an empty text still gives one; each LF starts a new line and CRs
  // are dropped. resize(24) pads with empty hours or cuts extra lines: "7\r\n\r\n15" gives "7",
  // "", "15" and 21 empty lines.
  std::vector<std::u16string> out(1);
  for (char16_t ch : s) {
    if (ch == u'\n')
      out.emplace_back();
    else if (ch != u'\r')
      out.back().push_back(ch);
  }
  out.resize(24);
  return out;
}
std::u16string joinHourLines(const std::vector<std::u16string>& lines) {
  std::u16string s;
  // CR LF goes only between lines, none after the last, so splitting the joined text gives back
  // the same 24 lines.
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? u"\r\n" : u"") + lines[i];
  return s;
}

// The direction codes for which the cell's track is a time point.
std::vector<int> placeDirections(uint16_t word) {
  std::vector<int> out;
  // All eight direction codes of the track form are checked; only exits of kind 8 or 9 are kept,
  // and the dialog enables and reads just these directions.
  for (int d = 0; d < 8; ++d) {
    const int k = Exit(static_cast<uint16_t>(trackForm(word)), d).kind;
    if (k == 8 || k == 9) out.push_back(d);
  }
  return out;
}

DialogTemplate makeTimePointDialog() {
  // The first seven labels form the left column; the eighth, for the queue length, sits beside the
  // capacity field.
  DialogTemplate t{kTimePointDialog, 340, 470, u"", {}};
  auto& c = t.controls;
  for (int i = 0; i < 7; ++i) c.push_back(dialogControl(ControlKind::Label, kCtlTpLabel + i, 8, 8 + 16 * i, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpName, 130, 6, 120));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpCapacity, 130, 22, 40));
  c.push_back(dialogControl(ControlKind::Label, kCtlTpLabel + 7, 180, 24, 100, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpQueueLength, 284, 22, 40));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpLimit, 130, 38, 40));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpSignal, 130, 54, 120));
  for (int i = 0; i < 6; ++i) c.push_back(dialogControl(ControlKind::Edit, kCtlTpReset + i, 130 + 34 * i, 102, 32));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpRules, 8, 120, 324, 60, kStyleMultiline));
  // Only the first radio button starts a group, so the four pass choices act as one group.
  for (int i = 0; i < 4; ++i)
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlTpPass + i, 8 + 82 * i, 186, 80, 10,
                              i == 0 ? uint32_t{kStyleGroupStart} : 0u));
  for (int i = 0; i < 5; ++i)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlTpNoMissed + i, 8, 202 + 12 * i, 324, 10));
  for (int i = 0; i < 8; ++i)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlTpDirection + i, 8 + 40 * i, 266, 38, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlTpScheduleLabel, 8, 284, 120, 10));
  c.push_back(dialogControl(ControlKind::DropList, kCtlTpDay, 130, 282, 100, 80));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTpSchedule, 8, 300, 324, 130, kStyleMultiline | kStyleFixedFont));
  c.push_back(dialogControl(ControlKind::Button, kCtlTpCopy, 130, 450, 64, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlTpPaste, 198, 450, 64, 14));
  addButtonRow(t, true);
  return t;
}

class TimePointDialog : public DialogProcedure {
 public:
  TimePointDialog(TimePointDialogContext& ctx, int x, int y, int level, std::vector<int> dirs)
      : ctx_(ctx), x_(x), y_(y), level_(level), dirs_(std::move(dirs)) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const TimePoint* p = ctx_.points.pointAt(x_, y_, level_);
    // p is the named point the cell belongs to and q the place at this cell; both may be null for
    // a new time point, and every field below then shows its empty or zero value.
    const TpPlace* q = ctx_.points.placeAt(x_, y_, level_);
    c.setCaption(format(text(p ? kTextCaption : kTextNewCaption), x_, y_, level_));
    for (int i = 0; i < 8; ++i) c.setText(kCtlTpLabel + i, text(kLabelTexts[i]));
    c.setText(kCtlTpCopy, text(kTextCopy));
    c.setText(kCtlTpPaste, text(kTextPaste));
    // Copy and paste are only enabled when the context supplies the matching clipboard callback.
    c.setEnabled(kCtlTpCopy, static_cast<bool>(ctx_.clipboard.copy));
    c.setEnabled(kCtlTpPaste, static_cast<bool>(ctx_.clipboard.paste));
    for (int i = 0; i < 4; ++i) c.setText(kCtlTpPass + i, text(kPassTexts[i]));
    for (int i = 0; i < 5; ++i) c.setText(kCtlTpNoMissed + i, text(kCheckTexts[i]));
    for (int d = 0; d < 8; ++d) c.setText(kCtlTpDirection + d, text(kTextDirections + d));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    c.setText(kCtlTpName, p ? p->name : std::u16string());
    c.setText(kCtlTpCapacity, format(u"%u", p ? static_cast<unsigned>(p->capacity) : 0u));
    c.setText(kCtlTpQueueLength, format(u"%u", p ? static_cast<unsigned>(p->queue.size()) : 0u));
    // The limit is kept times 1000 (read multiplies the typed value), so a stored 80000 shows as
    // 80; without the limit flag the field stays empty.
    c.setText(kCtlTpLimit, p && (p->flags & kTpHasLimit) ? format(u"%d", p->limit / 1000) : std::u16string());
    std::u16string signal;
    // Without a naming callback the signal is shown by its number.
    if (q && q->departureSignal)
      signal = ctx_.signalName ? ctx_.signalName(q->departureSignal) : format(u"%u", q->departureSignal);
    c.setText(kCtlTpSignal, signal);
    for (int i = 0; i < 6; ++i)
      c.setText(kCtlTpReset + i, p && p->resets[static_cast<size_t>(i)]
                                     ? ctx_.time.time_text(p->resets[static_cast<size_t>(i)])
                                     : std::u16string());
    c.setText(kCtlTpRules, p ? rulesText(p->rules, ctx_.rules, true) : std::u16string());
    const uint32_t flags = p ? p->flags : 0;
    // Only one pass choice is checked: halt outranks close up, which outranks close up behind all;
    // with none of these flags the plain pass button is checked.
    c.setChecked((flags & kTpPassHalt)         ? kCtlTpPass + 1
                 : (flags & kTpPassCloseUp)    ? kCtlTpPass + 2
                 : (flags & kTpPassCloseUpAll) ? kCtlTpPass + 3
                                               : kCtlTpPass,
                 true);
    c.setChecked(kCtlTpNoMissed, flags & kTpNoMissedEvent);
    c.setChecked(kCtlTpNoLate, flags & kTpNoEvent26);
    c.setChecked(kCtlTpQueuedPass, flags & kTpQueuedPass);
    c.setChecked(kCtlTpDwellArrival, flags & kTpDwellFromArrival);
    c.setChecked(kCtlTpMark, flags & kTpMarkReleased);
    // A new place (no q) starts with every direction bit, so each offered direction is checked;
    // directions the track does not offer are disabled and stay unchecked.
    const uint32_t directions = q ? q->directions : 0xFF;
    for (int d = 0; d < 8; ++d) {
      const bool offered = std::find(dirs_.begin(), dirs_.end(), d) != dirs_.end();
      c.setEnabled(kCtlTpDirection + d, offered);
      c.setChecked(kCtlTpDirection + d, offered && (directions & directionBit(d)));
    }
    // The departures, one day at a time.
    c.setText(kCtlTpScheduleLabel, text(kTextSchedule));
    for (int d = 1; d <= 7; ++d) c.addEntry(kCtlTpDay, text(kTextDayNames + d), d);
    // Entry 0 is day 1; day_ and this selection must agree, since takeDay re-selects day_ - 1 when
    // it refuses the text.
    c.select(kCtlTpDay, 0);
    // A stored schedule that fails validSchedule is replaced by an empty one rather than shown.
    schedule_ = p && validSchedule(p->schedule) ? p->schedule : emptySchedule();
    day_ = 1;
    showDay(c);
    c.focus(kCtlTpName);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    if (id == kCtlTpDay) {
      // On a day change (code 1) the text is first stored into schedule_ under the old day_; only
      // then does day_ move to the new selection, so typed departures are neither lost nor written
      // into the wrong day.
      if (code == 1 && takeDay(c)) {
        day_ = c.selection(kCtlTpDay) + 1;
        showDay(c);
      }
    } else if (id == kCtlDialogOk) {
      accept(c);
    } else if (id == kCtlTpCopy) {
      copy(c);
    } else if (id == kCtlTpPaste) {
      paste(c);
    } else if (id == kCtlDialogCancel) {
      // Cancel ends with 2 and leaves done false; only accept ends with 1.
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpTimePoint);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTimePoint; }

 private:
  void showDay(DialogControls& c) {
    c.setText(kCtlTpSchedule, joinHourLines(scheduleDayLines(schedule_, day_, ctx_.rules)));
  }
  // The shown day's lines into the schedule (both sorts of times): false
  // after a message.
  bool takeDay(DialogControls& c) {
    // On refusal the drop list goes back to the day still shown and the edit field keeps the text
    // to be corrected, so schedule_ and the shown day stay in step.
    if (readScheduleDay(schedule_, day_, splitHourLines(c.text(kCtlTpSchedule)), true, ctx_.rules) != 0) {
      c.select(kCtlTpDay, day_ - 1);
      c.focus(kCtlTpSchedule);
      return false;
    }
    return true;
  }

  // Reads and checks the fields; 0 when right, else the control to focus.
  int read(DialogControls& c, TpPlaceValues& v) {
    const TimePoint* p = ctx_.points.pointAt(x_, y_, level_);
    const TpPlace* q = ctx_.points.placeAt(x_, y_, level_);
    v.x = x_;
    v.y = y_;
    v.level = level_;
    v.form = q ? q->form : ctx_.points.buildForm;
    // The schedule is taken before the other fields, so its errors come first and v.schedule
    // includes the text of the shown day.
    if (!takeDay(c)) return kCtlTpSchedule;
    v.schedule = schedule_;
    v.name = trimmedField(c.text(kCtlTpName));
    const int nameCheck = checkTimePointName(v.name);
    if (v.name.empty()) {
      ctx_.messages.error(882, 21040);
      return kCtlTpName;
    }
    if (nameCheck == 3) {
      ctx_.messages.error(884, 21042);
      return kCtlTpName;
    }
    // For any other name refusal the first control character, quotation mark or DEL is named in
    // the message; without one a general message is shown.
    if (nameCheck) {
      for (char16_t ch : v.name) {
        if (ch < 0x20 || ch == u'"' || ch == 0x7F) {
          ctx_.messages.error(883, 21041, std::u16string(1, ch));
          return kCtlTpName;
        }
      }
      ctx_.messages.error(885, 21043);
      return kCtlTpName;
    }
    long queueLength = 0;
    if (!unsignedField(trimmedField(c.text(kCtlTpQueueLength)), queueLength)) {
      ctx_.messages.error(877, 21060);
      return kCtlTpQueueLength;
    }
    // The queue is never made longer than it is: its entries are missed
    // departures, not something to type in.
    const size_t queued = p && p->name == v.name ? p->queue.size() : 0;
    // With an unchanged name the typed length is capped at the current queue: with 3 queued, 5
    // becomes 3 and 1 stays 1. After a rename queued is 0, so the length becomes 0 and
    // v.queueLength is left as it was.
    queueLength = std::min(queueLength, static_cast<long>(queued));
    long capacity = 0;
    if (!unsignedField(trimmedField(c.text(kCtlTpCapacity)), capacity) || capacity > static_cast<long>(kMaxTpQueue)) {
      ctx_.messages.error(878, 21061);
      return kCtlTpCapacity;
    }
    // Capacity must hold the queue that is kept: capacity 2 with queue length 3 is refused.
    if (capacity < queueLength) {
      ctx_.messages.error(877, 21060);
      return kCtlTpCapacity;
    }
    if (p && p->name == v.name) v.queueLength = static_cast<int32_t>(queueLength);
    v.capacity = static_cast<uint16_t>(capacity);
    const std::u16string limit = trimmedField(c.text(kCtlTpLimit));
    if (!limit.empty()) {
      long kmh = 0;
      if (!unsignedField(limit, kmh) || kmh < 1 || kmh > kMaxTpLimit / 1000) {
        ctx_.messages.error(786, 18038);
        return kCtlTpLimit;
      }
      // Whole values from 1 to kMaxTpLimit / 1000 are stored times 1000: 80 becomes 80000.
      v.limit = static_cast<int32_t>(kmh * 1000);
      v.flags |= kTpHasLimit;
    }
    const std::u16string signal = trimmedField(c.text(kCtlTpSignal));
    if (!signal.empty()) {
      // Without a lookup callback every signal name counts as unknown, so the error is shown.
      v.departureSignal = ctx_.findDepartureSignal ? ctx_.findDepartureSignal(signal) : 0;
      if (!v.departureSignal) {
        ctx_.messages.error(881, 21039, signal);
        return kCtlTpSignal;
      }
    }
    for (int i = 0; i < 6; ++i) {
      const std::u16string r = trimmedField(c.text(kCtlTpReset + i));
      if (r.empty()) continue;
      const TimeRead t = ctx_.time.read_time(r, true, true);
      // A refused reset time or rule text only returns the control to focus; read itself shows no
      // message for it.
      if (t.result != 0) return kCtlTpReset + i;
      v.resets[static_cast<size_t>(i)] = t.time;
    }
    const std::u16string rules = trimmedField(c.text(kCtlTpRules));
    if (!rules.empty() && readRulesText(rules, kRulesTimePoint, ctx_.rules, v.rules) != 0) return kCtlTpRules;
    if (c.checked(kCtlTpPass + 1)) v.flags |= kTpPassHalt;
    if (c.checked(kCtlTpPass + 2)) v.flags |= kTpPassCloseUp;
    if (c.checked(kCtlTpPass + 3)) v.flags |= kTpPassCloseUpAll;
    if (c.checked(kCtlTpNoMissed)) v.flags |= kTpNoMissedEvent;
    if (c.checked(kCtlTpNoLate)) v.flags |= kTpNoEvent26;
    if (c.checked(kCtlTpQueuedPass)) v.flags |= kTpQueuedPass;
    if (c.checked(kCtlTpDwellArrival)) v.flags |= kTpDwellFromArrival;
    if (c.checked(kCtlTpMark)) v.flags |= kTpMarkReleased;
    // Only offered directions can set a bit, so a disabled box never adds one.
    for (int d : dirs_)
      if (c.checked(kCtlTpDirection + d)) v.directions |= directionBit(d);
    return 0;
  }

  // The name changed: all places of the point, or this place alone (which
  // may join another point). 0 go on, 1 stay in the dialog, 2 done.
  int rename(TpPlaceValues& v) {
    const TimePoint* p = ctx_.points.pointAt(x_, y_, level_);
    if (!p || p->name == v.name) return 0;
    // other is a point already carrying the new name, which this place could join.
    const TimePoint* other = ctx_.points.find(v.name);
    bool all = false;
    // With several places the user chooses between renaming all of them and moving only this
    // place; a change of letter case alone, with no point of that name, renames all without
    // asking, e.g. "North" to "NORTH", which match letter by letter after towlower.
    if (p->places.size() > 1) {
      // Only the case differs: all places take it.
      bool caseOnly = p->name.size() == v.name.size();
      for (size_t i = 0; caseOnly && i < v.name.size(); ++i)
        caseOnly = std::towlower(static_cast<wint_t>(p->name[i])) == std::towlower(static_cast<wint_t>(v.name[i]));
      if (caseOnly && !other) {
        all = true;
      } else {
        const int a = ctx_.messages.question(887, 21132, kQuestionCancel);
        // kAnswerOther is the cancel answer and keeps the dialog open.
        if (a == kAnswerOther) return 1;
        all = a == kAnswerYes;
      }
    } else {
      // A single place renames its point when the name is free and otherwise joins the other
      // point.
      all = !other;
    }
    if (all) {
      // Renaming all places may not merge them into another point, so a taken name is refused.
      if (other) {
        ctx_.messages.error(888, 21134);
        return 1;
      }
      const std::u16string old = p->name;
      if (ctx_.points.renamePoint(old, v.name) != 0) {
        ctx_.messages.error(876, 21043);
        return 1;
      }
      return 0;
    }
    // Only this place moves: joining an existing point needs confirmation, and a second question
    // decides whose settings are used.
    if (other) {
      const std::u16string text = ctx_.messages.texts().text(21135) + u" " + v.name;
      if (ctx_.messages.question(889, text, kQuestionCancel) != kAnswerYes) return 1;
      const std::u16string q2 = ctx_.messages.texts().text(21137) + u" " + other->name;
      const int a = ctx_.messages.question(890, q2, kQuestionCancel);
      if (a == kAnswerOther) return 1;
      if (a == kAnswerNo) {
        // The other point keeps its own settings.
        v.rules = other->rules;
        v.schedule = other->schedule;
        v.flags = other->flags;
        v.limit = other->limit;
        v.capacity = other->capacity;
        v.resets = other->resets;
        // A negative queue length is the value copy treats as none given.
        v.queueLength = -1;
      }
    }
    return 0;
  }

  // The settings as they stand in the dialog, as data type T.
  void copy(DialogControls& c) {
    TpPlaceValues v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    const TimePoint* p = ctx_.points.pointAt(x_, y_, level_);
    // A negative v.queueLength falls back to the point's current queue size, or 0 for a new point.
    const size_t queued = v.queueLength >= 0 ? static_cast<size_t>(v.queueLength) : (p ? p->queue.size() : 0);
    // The signal goes into the copy as typed, not as the number found for it.
    ctx_.clipboard.copy(u'T', timePointSettingsLines(v, queued, trimmedField(c.text(kCtlTpSignal)), ctx_.rules));
  }

  // A copy of type T gives every setting; D (a train changer) and A (a
  // signal timer) give the rule list, and A the departures as well.
  void paste(DialogControls& c) {
    char16_t type = 0;
    std::vector<std::u16string> lines;
    // Only copies of types T, D and A are accepted; the type tells which lines below are used.
    if (!ctx_.clipboard.paste(u"TDA", type, lines)) return;
    lines.resize(std::max<size_t>(lines.size(), 3));
    if (type == u'T') {
      TpPlaceValues v;
      std::u16string signal;
      // A settings line that does not parse leaves the dialog untouched.
      if (!readTimePointSettingsLine(lines[2], v, signal)) return;
      c.setText(kCtlTpName, lines[0]);
      c.setText(kCtlTpQueueLength, format(u"%u", static_cast<unsigned>(v.queueLength)));
      c.setText(kCtlTpCapacity, format(u"%u", static_cast<unsigned>(v.capacity)));
      c.setText(kCtlTpLimit, (v.flags & kTpHasLimit) ? format(u"%d", v.limit / 1000) : std::u16string());
      c.setText(kCtlTpSignal, signal);
      for (size_t i = 0; i < kTpResets; ++i) {
        // A zero reset or one normalizeResetTime refuses is shown as an empty field.
        uint32_t r = v.resets[i];
        c.setText(kCtlTpReset + static_cast<int>(i),
                  r && normalizeResetTime(r) ? ctx_.time.time_text(r) : std::u16string());
      }
      // All four are cleared before one is checked, so no earlier choice stays checked beside the
      // pasted one.
      for (int i = 0; i < 4; ++i) c.setChecked(kCtlTpPass + i, false);
      c.setChecked((v.flags & kTpPassHalt)         ? kCtlTpPass + 1
                   : (v.flags & kTpPassCloseUp)    ? kCtlTpPass + 2
                   : (v.flags & kTpPassCloseUpAll) ? kCtlTpPass + 3
                                                   : kCtlTpPass,
                   true);
      c.setChecked(kCtlTpNoMissed, v.flags & kTpNoMissedEvent);
      c.setChecked(kCtlTpNoLate, v.flags & kTpNoEvent26);
      c.setChecked(kCtlTpQueuedPass, v.flags & kTpQueuedPass);
      c.setChecked(kCtlTpDwellArrival, v.flags & kTpDwellFromArrival);
      c.setChecked(kCtlTpMark, v.flags & kTpMarkReleased);
    }
    // Each accepted type carries the rule list in its second line.
    c.setText(kCtlTpRules, lines[1]);
    if (type == u'T' || type == u'A') {
      ScheduleBytes s = emptySchedule();
      for (int day = 1; day <= 7; ++day) {
        std::vector<std::u16string> hours;
        for (size_t k = 0; k < 24; ++k) {
          const size_t i = 3 + static_cast<size_t>(day - 1) * 24 + k;
          hours.push_back(i < lines.size() ? lines[i] : std::u16string());
        }
        // The schedule reader shows what it refuses; the dialog's own
        // departures stay then.
        if (readScheduleDay(s, day, hours, true, ctx_.rules) != 0) return;
      }
      // All seven days are read into a fresh schedule before schedule_ is replaced, so a refused
      // day keeps the dialog's departures whole; the name, settings and rules pasted above remain
      // then.
      schedule_ = s;
      showDay(c);
    }
  }

  void accept(DialogControls& c) {
    TpPlaceValues v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    // rename returns 1 to stay in the dialog; otherwise createPlace runs with v, which rename may
    // have filled with another point's settings.
    const int r = rename(v);
    if (r == 1) {
      c.focus(kCtlTpName);
      return;
    }
    const int result = ctx_.points.createPlace(v);
    // Known result codes of createPlace get their own messages, any other non-zero code a general
    // one; the dialog then stays open on the name field.
    if (result == 10)
      ctx_.messages.error(816, 21046);
    else if (result == 15)
      ctx_.messages.error(818, 21047);
    else if (result == 5)
      ctx_.messages.error(877, 21060);
    else if (result != 0)
      ctx_.messages.error(817, 8005);
    if (result != 0) {
      c.focus(kCtlTpName);
      return;
    }
    // done is set only here, so a true result for the caller means createPlace succeeded.
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  TimePointDialogContext& ctx_;
  int x_, y_, level_;
  // The direction codes placeDirections offered for this cell's track.
  std::vector<int> dirs_;
  // The working week of departures; the schedule field shows day day_ (1 to 7) of it.
  ScheduleBytes schedule_;
  int day_ = 1;
};

}  // namespace

bool runTimePointDialog(TimePointDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.points.cellWordAt(x, y, level);
  if (!isTimePointCell(word)) return false;
  // The template is built and registered on the first run only, and found by its id afterwards.
  if (!ctx.dialogs.templates().find(kTimePointDialog)) ctx.dialogs.templates().add(makeTimePointDialog());
  TimePointDialog d(ctx, x, y, level, placeDirections(word));
  ctx.dialogs.run(DialogOwner::Default, kTimePointDialog, &d);
  // False when the cell is outside the grid or not a time point cell, or when the dialog was left
  // without an accepted change.
  return d.done;
}

}  // namespace velk
