/*
 * Builds the templates of the speed, set-clock, alarm and day-and-night dialogs in code and runs
 * each through the dialog framework, adding its template on first use. ClockDialog provides what
 * they share: caption and button texts, focus on the first field, and OK, Cancel and Help. Each
 * subclass fills its fields from the Clock and, on OK, parses them back, returning 0 or the id of
 * the control to refocus. A run ends with 1 after a successful OK and 2 after Cancel; errors are
 * reported through the context's messages, and times and days are parsed by its timeText.
 */
#include "sim/clock_dialogs.h"

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/platform.h"
#include "sim/clock.h"
#include "sim/time_text.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Texts of the dialog labels and captions.
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionSpeed = 1303, kCaptionSetClock = 1304, kCaptionAlarm = 1305, kCaptionDayNight = 1164;
// Label offsets used below: speed 0..2, set clock 3..5, alarm 6..9, day and night 10..15.
constexpr int kLabelText0 = 18460;  // 18460..18479: labels of the clock dialogs

ControlTemplate label(int id, int x, int y, int w) { return {id, ControlKind::Label, x, y, w, 10, 0, u""}; }
ControlTemplate edit(int id, int x, int y, int w) { return {id, ControlKind::Edit, x, y, w, 12, 0, u""}; }
ControlTemplate check(int id, int x, int y, int w) { return {id, ControlKind::CheckBox, x, y, w, 10, 0, u""}; }

// The buttons sit 20 units above the bottom edge; Help is right-aligned, 50 wide with an 8-unit
// margin.
void addButtons(DialogTemplate& t) {
  const int y = t.height - 20;
  t.controls.push_back({kCtlOk, ControlKind::DefaultButton, 8, y, 50, 14, 0, u"OK"});
  t.controls.push_back({kCtlCancel, ControlKind::Button, 64, y, 50, 14, 0, u"Cancel"});
  t.controls.push_back({kCtlHelp, ControlKind::Button, t.width - 58, y, 50, 14, 0, u"Help"});
}

// Edit 140 holds the speed step and 141 the brake factor; check 160 is the paced-timing box.
DialogTemplate makeSpeed() {
  DialogTemplate t{kSpeedDialog, 180, 86, u"", {}};
  t.controls = {label(190, 8, 10, 110), edit(140, 124, 8, 40), label(191, 8, 28, 110), edit(141, 124, 26, 40),
                check(160, 8, 46, 160)};
  addButtons(t);
  return t;
}

// Edit 140 takes a day name, and 141, 142 and 143 take hours, minutes and seconds.
DialogTemplate makeSetClock() {
  DialogTemplate t{kSetClockDialog, 200, 86, u"", {}};
  t.controls = {label(190, 8, 10, 60), edit(140, 72, 8, 60),   label(191, 8, 28, 60), edit(141, 72, 26, 20),
                edit(142, 96, 26, 20), edit(143, 120, 26, 20), check(160, 8, 46, 180)};
  addButtons(t);
  return t;
}

// Edits 140, 141, 142 and 144 take the day, hour, minute and skip count; id 143 is not used here.
DialogTemplate makeAlarm() {
  DialogTemplate t{kAlarmDialog, 200, 104, u"", {}};
  t.controls = {label(190, 8, 10, 120), edit(140, 132, 8, 60),  label(191, 8, 28, 120), edit(141, 132, 26, 24),
                label(192, 8, 46, 120), edit(142, 132, 44, 24), label(193, 8, 64, 120), edit(144, 132, 62, 30)};
  addButtons(t);
  return t;
}

// Row i holds an hour in 140 + 2i and a minute in 141 + 2i, for dawn, day, dusk and night; dusk,
// for example, uses 144 and 145.
DialogTemplate makeDayNight() {
  DialogTemplate t{kDayNightDialog, 200, 140, u"", {}};
  for (int i = 0; i < 4; ++i) {
    t.controls.push_back(label(190 + i, 8, 10 + 18 * i, 100));
    t.controls.push_back(edit(140 + 2 * i, 112, 8 + 18 * i, 20));
    t.controls.push_back(edit(141 + 2 * i, 136, 8 + 18 * i, 20));
  }
  t.controls.push_back(check(160, 8, 84, 184));
  t.controls.push_back(check(161, 8, 98, 184));
  addButtons(t);
  return t;
}

// Shared handling: buttons, captions, help; subclasses read the fields.
class ClockDialog : public DialogProcedure {
 public:
  // The caption id names a menu text; the topic serves both the Help button and helpTopic.
  ClockDialog(ClockDialogContext& ctx, int caption, int topic) : ctx_(ctx), caption_(caption), topic_(topic) {}
  // Button texts are set before fill, so a subclass may overwrite any of them.
  int onInit(DialogControls& c) override {
    c.setCaption(captionFromMenuText(ctx_.texts.text(caption_)));
    c.setText(kCtlOk, ctx_.texts.text(kTextOk));
    c.setText(kCtlCancel, ctx_.texts.text(kTextCancel));
    c.setText(kCtlHelp, ctx_.texts.text(kTextHelp));
    fill(c);
    c.focus(kCtlField0);
    c.selectAllText(kCtlField0);
    return 0;
  }
  // A failed apply keeps the dialog open with the offending control focused and its text selected;
  // changes apply made before the failing field stay in effect.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      const int bad = apply(c);
      if (bad == 0)
        c.end(1);
      else {
        c.focus(bad);
        c.selectAllText(bad);
      }
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp) {
      if (ctx_.help) ctx_.help(topic_);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return topic_; }

 protected:
  virtual void fill(DialogControls& c) = 0;
  // 0 when applied, else the control to focus.
  virtual int apply(DialogControls& c) = 0;
  void labels(DialogControls& c, int first, int count) {
    for (int i = 0; i < count; ++i) c.setText(kCtlLabel0 + i, ctx_.texts.text(kLabelText0 + first + i));
  }
  ClockDialogContext& ctx_;

 private:
  int caption_, topic_;
};

// Skips leading spaces and takes an optional sign, then needs at least one digit. It stops at the
// first non-digit, so '12ab' reads as 12, while an empty or all-space string fails.
bool readInt(const std::u16string& s, int& v) {
  size_t p = 0;
  while (p < s.size() && s[p] == u' ') ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == u'-' || s[p] == u'+')) negative = s[p++] == u'-';
  if (p >= s.size() || s[p] < u'0' || s[p] > u'9') return false;
  long x = 0;
  while (p < s.size() && s[p] >= u'0' && s[p] <= u'9') {
    if (x < 1000000000) x = x * 10 + (s[p] - u'0');
    ++p;
  }
  v = static_cast<int>(negative ? -x : x);
  return true;
}

// True for an empty string or one made only of spaces.
bool blank(const std::u16string& s) { return s.find_first_not_of(u' ') == std::u16string::npos; }

class SpeedDialog : public ClockDialog {
 public:
  explicit SpeedDialog(ClockDialogContext& ctx) : ClockDialog(ctx, kCaptionSpeed, 43000) {}
  void fill(DialogControls& c) override {
    labels(c, 0, 2);
    c.setText(kCtlCheck0, ctx_.texts.text(kLabelText0 + 2));
    c.setText(140, format(u"%2u", ctx_.clock.speed()));
    c.setText(141, format(u"%u", ctx_.clock.get_brake_factor()));
    c.setChecked(kCtlCheck0, ctx_.clock.timingMode() == TimingMode::Paced);
  }
  // The step is applied before the brake field is read, so a bad brake factor leaves the new speed
  // in place. A typed -1, -2 or -3 is taken as set_speed's relative command.
  int apply(DialogControls& c) override {
    int step = 0, brake = 0;
    // The comma expression shows the error, then returns the field to refocus.
    if (!readInt(c.text(140), step)) return ctx_.messages.error(331, 8006), 140;
    if (ctx_.clock.set_speed(step) != 0) return ctx_.messages.error(332, 18052), 140;
    if (!readInt(c.text(141), brake)) return ctx_.messages.error(333, 8006), 141;
    if (ctx_.clock.set_brake_factor(brake) != 0) return ctx_.messages.error(334, 18005), 141;
    ctx_.clock.setTimingMode(c.checked(kCtlCheck0) ? TimingMode::Paced : TimingMode::Free);
    ctx_.clock.set_speed(ctx_.clock.speed());  // clears the throttle and refreshes
    return 0;
  }
};

class SetClockDialog : public ClockDialog {
 public:
  explicit SetClockDialog(ClockDialogContext& ctx) : ClockDialog(ctx, kCaptionSetClock, 43001) {}
  void fill(DialogControls& c) override {
    const Clock& k = ctx_.clock;
    labels(c, 3, 2);
    c.setText(kCtlCheck0, ctx_.texts.text(kLabelText0 + 5));
    c.setText(140, ctx_.texts.text(17020 + k.day_of_week));
    c.setText(141, format(u"%2d", int(k.hours)));
    c.setText(142, format(u"%02d", int(k.minutes)));
    c.setText(143, format(u"%02d", int(k.seconds)));
    c.setChecked(kCtlCheck0, k.day_fixed != 0);
  }
  int apply(DialogControls& c) override {
    const int day = ctx_.timeText.read_day(c.text(140), true);
    if (!day) return 140;
    const std::u16string seconds = c.text(143);
    const TimeRead r = ctx_.timeText.read_time_fields(c.text(141), c.text(142), &seconds, true);
    // Result 1, 2 or 3 points to the hours, minutes or seconds field.
    if (r.result != 0) return r.result == 1 ? 141 : r.result == 2 ? 142 : 143;
    ctx_.clock.setClock(day, hoursOf(r.time), minutesOf(r.time), secondsOf(r.time), c.checked(kCtlCheck0));
    return 0;
  }
};

class AlarmDialog : public ClockDialog {
 public:
  explicit AlarmDialog(ClockDialogContext& ctx) : ClockDialog(ctx, kCaptionAlarm, 43002) {}
  // Fields stay empty for an alarm that is off, for day 0 (every day) and for skip 0.
  void fill(DialogControls& c) override {
    const Alarm& a = ctx_.clock.alarm;
    labels(c, 6, 4);
    if (a.on()) {
      c.setText(141, format(u"%2d", int(a.hour)));
      c.setText(142, format(u"%02d", int(a.minute)));
    }
    c.setText(140, a.day ? ctx_.texts.text(17020 + a.day) : u"");
    c.setText(144, a.skip ? format(u"%3d", a.skip) : u"");
  }
  // An hours field without a number resets the whole alarm, day and skip included. A blank day
  // field means every day, and an unreadable or negative skip becomes 0.
  int apply(DialogControls& c) override {
    Alarm& a = ctx_.clock.alarm;
    int hour = 0;
    if (!readInt(c.text(141), hour)) {
      a = Alarm{};  // an empty hours field switches the alarm off
    } else {
      const TimeRead r = ctx_.timeText.read_time_fields(c.text(141), c.text(142), nullptr, true);
      if (r.result != 0) return r.result == 1 ? 141 : 142;
      int day = 0;
      if (!blank(c.text(140))) {
        day = ctx_.timeText.read_day(c.text(140), true);
        if (!day) return 140;
      }
      int skip = 0;  // empty or not a number: at the next match
      if (!readInt(c.text(144), skip) || skip < 0) skip = 0;
      a.day = static_cast<uint8_t>(day);
      a.hour = static_cast<uint8_t>(hoursOf(r.time));
      a.minute = static_cast<uint8_t>(minutesOf(r.time));
      a.skip = skip;
    }
    // Both the off and the set path redraw the alarm field; Clock::redraw is private, so the hook
    // is called directly.
    if (ctx_.clock.hooks.redraw) ctx_.clock.hooks.redraw(kShowAlarm);
    return 0;
  }
};

class DayNightDialog : public ClockDialog {
 public:
  explicit DayNightDialog(ClockDialogContext& ctx) : ClockDialog(ctx, kCaptionDayNight, 43003) {}
  void fill(DialogControls& c) override {
    const DayNight& d = ctx_.clock.dayNight;
    labels(c, 10, 4);
    c.setText(kCtlCheck0, ctx_.texts.text(kLabelText0 + 14));
    c.setText(kCtlCheck0 + 1, ctx_.texts.text(kLabelText0 + 15));
    // Each stored time packs the hour in the high byte and the minute in the low byte.
    const uint16_t times[4] = {d.dawn, d.day, d.dusk, d.night};
    for (int i = 0; i < 4; ++i) {
      c.setText(140 + 2 * i, format(u"%2d", times[i] >> 8));
      c.setText(141 + 2 * i, format(u"%02d", times[i] & 0xFF));
    }
    c.setChecked(kCtlCheck0, d.flags & DayNight::kSimulated);
    c.setChecked(kCtlCheck0 + 1, d.flags & DayNight::kOption2);
  }
  // All four times are parsed and checked before anything is stored. They must be distinct and
  // follow in cyclic order dawn, day, dusk, night: the defaults 5:30, 7:00, 17:00 and 18:30 pass,
  // while swapping day and dusk fails.
  int apply(DialogControls& c) override {
    uint16_t times[4];
    for (int i = 0; i < 4; ++i) {
      const TimeRead r = ctx_.timeText.read_time_fields(c.text(140 + 2 * i), c.text(141 + 2 * i), nullptr, true);
      if (r.result != 0) return r.result == 1 ? 140 + 2 * i : 141 + 2 * i;
      times[i] = hourMinute(hoursOf(r.time), minutesOf(r.time));
    }
    auto in = [](uint16_t t, uint16_t from, uint16_t to) {
      return time_in_window(fromHourMinute(t), fromHourMinute(from), fromHourMinute(to)) != 0;
    };
    const uint16_t dawn = times[0], day = times[1], dusk = times[2], night = times[3];
    const bool distinct = dawn != day && dawn != dusk && dawn != night && day != dusk && day != night && dusk != night;
    if (!distinct || !in(day, dawn, dusk) || !in(dusk, day, night) || !in(night, dusk, dawn)) {
      ctx_.messages.error(340, 18001);
      return 140;
    }
    DayNight& d = ctx_.clock.dayNight;
    // Only the times decide whether the layout counts as modified; toggling the check boxes alone
    // does not.
    const bool changed = dawn != d.dawn || day != d.day || dusk != d.dusk || night != d.night;
    d.dawn = dawn;
    d.day = day;
    d.dusk = dusk;
    d.night = night;
    // Only the two low flag bits come from the check boxes; higher bits are kept.
    d.flags = (d.flags & ~uint32_t(3)) | (c.checked(kCtlCheck0) ? uint32_t(DayNight::kSimulated) : 0u) |
              (c.checked(kCtlCheck0 + 1) ? uint32_t(DayNight::kOption2) : 0u);
    if (changed && ctx_.layoutModified) ctx_.layoutModified();
    // The lighting is recomputed and all views redrawn even when nothing changed.
    ctx_.clock.day_night_step();
    if (ctx_.clock.hooks.redrawAllViews) ctx_.clock.hooks.redrawAllViews();
    return 0;
  }
};

// Through the dialog framework: nesting limit, owner, colours, F1 and the
// pause of the simulation while a dialog is open.
int runDialog(ClockDialogContext& ctx, int number, DialogProcedure& proc) {
  // The template is registered on the first run of each dialog only; the framework's result is
  // returned unchanged.
  DialogFramework& framework = ctx.messages.dialogs();
  if (!framework.templates().find(number)) framework.templates().add(clockDialogTemplate(number));
  return framework.run(DialogOwner::Default, number, &proc);
}

}  // namespace

// The four templates are built once, on the first call; any unknown number falls back to the speed
// template.
const DialogTemplate& clockDialogTemplate(int number) {
  static const DialogTemplate speed = makeSpeed(), setClock = makeSetClock(), alarm = makeAlarm(),
                              dayNight = makeDayNight();
  switch (number) {
    case kSetClockDialog: return setClock;
    case kAlarmDialog: return alarm;
    case kDayNightDialog: return dayNight;
    default: return speed;
  }
}

// Each run uses a fresh procedure that lives only for the duration of the dialog.
int runSpeedDialog(ClockDialogContext& ctx) {
  SpeedDialog d(ctx);
  return runDialog(ctx, kSpeedDialog, d);
}
int runSetClockDialog(ClockDialogContext& ctx) {
  SetClockDialog d(ctx);
  return runDialog(ctx, kSetClockDialog, d);
}
int runAlarmDialog(ClockDialogContext& ctx) {
  AlarmDialog d(ctx);
  return runDialog(ctx, kAlarmDialog, d);
}
int runDayNightDialog(ClockDialogContext& ctx) {
  DayNightDialog d(ctx);
  return runDialog(ctx, kDayNightDialog, d);
}

}  // namespace velk
