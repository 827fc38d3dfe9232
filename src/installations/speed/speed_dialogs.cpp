/*
 * Provides the edit dialogs for a speed-limit installation and for a buffer stop on a grid cell. A
 * run function checks the cell and registers the dialog template once per framework. It then runs
 * a DialogProcedure whose onInit fills the controls from the existing installation, or from
 * defaults for a new one. On OK the fields are read and checked; any error shows a message and
 * moves the focus to the faulty control. A valid result is passed to create, the changed callback
 * fires, and the dialog ends with 1. Cancel, or a failed create, ends it with 2. The run function
 * then returns the procedure's done flag.
 */
#include "installations/speed/speed_dialogs.h"

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextCategories = 19600;  // + category 1..10
constexpr int kTextGroups = 19615;      // + group 0..2
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextLimitCaption = 19970, kTextLimitNewCaption = 19971;
constexpr int kTextOneSpeed = 19972, kTextTable = 19973;
constexpr int kTextStateGroup3 = 19974, kTextDepotGroup3 = 19975, kTextHidden = 19976;
constexpr int kTextRules = 19977;  // 19977..19979: no rule list, only matching, not matching
constexpr int kTextDirectionsLabel = 19980;
constexpr int kTextBufferCaption = 19985, kTextBufferNewCaption = 19986, kTextBufferTime = 19987;

// The two directions of each cell pair (N-S, W-E, SE-NW, SW-NE).
constexpr uint16_t kPairs[4][2] = {{2, 1}, {8, 4}, {16, 32}, {64, 128}};

// Returns the position of a single set bit among the low eight, for example 16 gives 4. Any other
// value, including 0, gives 0, the same as bit 1.
int bitPlace(unsigned bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return 0;
}

void setButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

// Table edits use the id kCtlLimitSpeed + 10 * g + k, with one column per group at x 130 + 64 * g
// and one row per category at y 50 + 14 * k. For example, g 1 and k 3 give id 223 at x 194, y 92.
// Labels 250..252 head the groups, 253..262 name the categories, and 263 labels the directions.
// The two kStyleGroupStart radios begin separate groups, so the one/table choice and the rule-mode
// choice stay independent.
DialogTemplate makeLimitDialog() {
  DialogTemplate t{kSpeedLimitDialog, 330, 342, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlLimitOne, 8, 8, 220, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::Edit, kCtlLimitAll, 232, 6, 50));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlLimitTable, 8, 24, 314, 10));
  for (int g = 0; g < 3; ++g)
    c.push_back(dialogControl(ControlKind::Label, kCtlLimitLabel + g, 130 + 64 * g, 38, 60, 10));
  for (int k = 0; k < 10; ++k) {
    c.push_back(dialogControl(ControlKind::Label, kCtlLimitLabel + 3 + k, 8, 52 + 14 * k, 120, 10));
    for (int g = 0; g < 3; ++g)
      c.push_back(dialogControl(ControlKind::Edit, kCtlLimitSpeed + 10 * g + k, 130 + 64 * g, 50 + 14 * k, 50));
  }
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLimitStateGroup3, 8, 194, 314, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLimitDepotGroup3, 8, 206, 314, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlLimitLabel + 13, 8, 220, 120, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLimitDirFirst, 130, 220, 90, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLimitDirSecond, 224, 220, 90, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlLimitRulesNone, 8, 236, 100, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlLimitRulesOnly, 112, 236, 210, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlLimitRulesNot, 112, 248, 210, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlLimitRules, 8, 262, 314, 44, kStyleMultiline));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlLimitHidden, 8, 310, 200, 10));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeBufferDialog() {
  DialogTemplate t{kBufferStopDialog, 240, 58, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, kCtlBufferLabel, 8, 10, 170, 10),
                dialogControl(ControlKind::Edit, kCtlBufferTime, 180, 8, 50)};
  addButtonRow(t, true);
  return t;
}

// Adds the template only when the framework has none with that number, so repeated dialog runs
// reuse it.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

// Compares all thirty speeds with the first; onInit uses the result to choose single-speed mode.
bool allEqual(const SpeedLimit& s) {
  for (const auto& g : s.speeds)
    for (uint32_t v : g)
      if (v != s.speeds[0][0]) return false;
  return true;
}

// Holds the cell and the index into kPairs of the track pair whose two directions the dialog
// edits; done becomes true only after a successful create.
class LimitDialog : public DialogProcedure {
 public:
  LimitDialog(SpeedDialogContext& ctx, int x, int y, int level, int pair)
      : ctx_(ctx), x_(x), y_(y), level_(level), pair_(pair) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const SpeedLimit* s = ctx_.limits.at(x_, y_, level_);
    // The caption text differs for an existing and a new installation; both are formatted with x,
    // y and level.
    c.setCaption(format(text(s ? kTextLimitCaption : kTextLimitNewCaption), x_, y_, level_));
    c.setText(kCtlLimitOne, text(kTextOneSpeed));
    c.setText(kCtlLimitTable, text(kTextTable));
    for (int g = 0; g < 3; ++g) c.setText(kCtlLimitLabel + g, text(kTextGroups + g));
    for (int k = 0; k < 10; ++k) c.setText(kCtlLimitLabel + 3 + k, text(kTextCategories + k));
    c.setText(kCtlLimitLabel + 13, text(kTextDirectionsLabel));
    c.setText(kCtlLimitStateGroup3, text(kTextStateGroup3));
    c.setText(kCtlLimitDepotGroup3, text(kTextDepotGroup3));
    c.setText(kCtlLimitHidden, text(kTextHidden));
    for (int i = 0; i < 3; ++i) c.setText(kCtlLimitRulesNone + i, text(kTextRules + i));
    c.setText(kCtlLimitDirFirst, text(kTextDirections + bitPlace(kPairs[pair_][0])));
    c.setText(kCtlLimitDirSecond, text(kTextDirections + bitPlace(kPairs[pair_][1])));
    setButtons(c, t);

    SpeedLimit v;
    // A new limit starts with both directions of the pair set; an existing one overwrites this
    // with its own value on the next line.
    v.directions = static_cast<uint16_t>(kPairs[pair_][0] | kPairs[pair_][1]);
    if (s) v = *s;
    // New limits and limits with thirty equal speeds open in single-speed mode; any other opens in
    // table mode with every field filled.
    const bool one = !s || allEqual(v);
    c.setChecked(one ? kCtlLimitOne : kCtlLimitTable, true);
    // For an existing limit the single field shows the stored value divided by 1000, for example
    // 120000 shows "120"; a new limit leaves it empty.
    c.setText(kCtlLimitAll, s && one ? format(u"%u", v.speeds[0][0] / 1000) : std::u16string());
    for (int g = 0; g < 3; ++g)
      for (int k = 0; k < 10; ++k)
        c.setText(kCtlLimitSpeed + 10 * g + k, s && !one ? format(u"%u", v.speeds[g][k] / 1000) : std::u16string());
    c.setChecked(kCtlLimitStateGroup3, v.flags & kLimitStateGroup3);
    c.setChecked(kCtlLimitDepotGroup3, v.flags & kLimitDepotGroup3);
    c.setChecked(kCtlLimitHidden, v.flags & kLimitHidden);
    // Only the two bits of this pair are shown; other direction bits stay untouched and are kept
    // by read.
    c.setChecked(kCtlLimitDirFirst, v.directions & kPairs[pair_][0]);
    c.setChecked(kCtlLimitDirSecond, v.directions & kPairs[pair_][1]);
    c.setChecked((v.flags & kLimitRulesOnly)  ? kCtlLimitRulesOnly
                 : (v.flags & kLimitRulesNot) ? kCtlLimitRulesNot
                                              : kCtlLimitRulesNone,
                 true);
    c.setText(kCtlLimitRules,
              (v.flags & (kLimitRulesOnly | kLimitRulesNot)) ? rulesText(v.rules, ctx_.rules, true) : std::u16string());
    // kCtlLimitSpeed is the first table field, group 1 category 1.
    c.focus(one ? kCtlLimitAll : kCtlLimitSpeed);
    return 0;
  }

  // End code 1 means saved and 2 means cancelled; help runs only when a help callback is set.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      accept(c);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpSpeedLimit);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSpeedLimit; }

 private:
  // Returns 0 when every field is valid, otherwise the control to focus. It starts from a copy of
  // the existing limit, so fields and flags the dialog does not show survive; only a new limit
  // takes the build form from settings.
  int read(DialogControls& c, SpeedLimit& v) {
    const SpeedLimit* old = ctx_.limits.at(x_, y_, level_);
    if (old) v = *old;
    v.x = x_;
    v.y = y_;
    v.level = level_;
    if (!old) v.form = ctx_.limits.settings.buildForm;
    if (c.checked(kCtlLimitTable)) {
      SpeedFields fields;
      for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 10; ++k) fields[g][k] = c.text(kCtlLimitSpeed + 10 * g + k);
      int group = 0, category = 0;
      // readSpeedTable fills empty fields from neighbours and reports the faulty field 0-based;
      // for example, group 1 and category 3 focus control 223.
      if (!readSpeedTable(fields, v.speeds, group, category)) {
        ctx_.messages.error(377, 18017);
        return kCtlLimitSpeed + 10 * group + category;
      }
    } else {
      long kmh = 0;
      // The single speed must be a whole number from 0 to 600; 120 is stored as 120000 in all
      // thirty entries.
      if (!unsignedField(c.text(kCtlLimitAll), kmh) || kmh > 600) {
        ctx_.messages.error(377, 18017);
        return kCtlLimitAll;
      }
      for (auto& g : v.speeds) g.fill(static_cast<uint32_t>(kmh * 1000));
    }
    constexpr uint32_t shown = kLimitStateGroup3 | kLimitDepotGroup3 | kLimitHidden | kLimitRulesOnly | kLimitRulesNot;
    // Only the flags the dialog shows are cleared and then rebuilt from the checkboxes; every
    // other bit is kept.
    v.flags &= ~shown;
    if (c.checked(kCtlLimitStateGroup3)) v.flags |= kLimitStateGroup3;
    if (c.checked(kCtlLimitDepotGroup3)) v.flags |= kLimitDepotGroup3;
    if (c.checked(kCtlLimitHidden)) v.flags |= kLimitHidden;
    // Only this pair's two direction bits are replaced; bits of other pairs keep their old values.
    v.directions = static_cast<uint16_t>(v.directions & ~(kPairs[pair_][0] | kPairs[pair_][1]));
    if (c.checked(kCtlLimitDirFirst)) v.directions |= kPairs[pair_][0];
    if (c.checked(kCtlLimitDirSecond)) v.directions |= kPairs[pair_][1];
    v.rules.clear();
    const bool only = c.checked(kCtlLimitRulesOnly), notMatching = c.checked(kCtlLimitRulesNot);
    const std::u16string rules = trimmedField(c.text(kCtlLimitRules));
    // If a rule mode is chosen but the text is empty, no rule flag is set, so the limit is saved
    // without a rule list. A rules text that readRulesText rejects keeps the dialog open with the
    // focus on the rules field.
    if ((only || notMatching) && !rules.empty()) {
      if (readRulesText(rules, kRulesCondition, ctx_.rules, v.rules) != 0) return kCtlLimitRules;
      v.flags |= only ? kLimitRulesOnly : kLimitRulesNot;
    }
    return 0;
  }

  void accept(DialogControls& c) {
    SpeedLimit v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    // If create fails, an error is shown and the dialog closes with 2, leaving done false.
    if (ctx_.limits.create(v) != 0) {
      ctx_.messages.error(378, 18016);
      c.end(2);
      return;
    }
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  SpeedDialogContext& ctx_;
  int x_, y_, level_, pair_;
};

// Edits a buffer stop's turn-around time in seconds; an existing stop's other fields are copied
// unchanged, and a new one takes the build form from settings.
class BufferDialog : public DialogProcedure {
 public:
  BufferDialog(SpeedDialogContext& ctx, int x, int y, int level) : ctx_(ctx), x_(x), y_(y), level_(level) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    const BufferStop* b = ctx_.buffers.at(x_, y_, level_);
    c.setCaption(format(t.text(b ? kTextBufferCaption : kTextBufferNewCaption), x_, y_, level_));
    c.setText(kCtlBufferLabel, t.text(kTextBufferTime));
    setButtons(c, t);
    // A new buffer stop shows 0.
    c.setText(kCtlBufferTime, format(u"%d", b ? b->time : 0));
    c.focus(kCtlBufferTime);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      const std::u16string s = trimmedField(c.text(kCtlBufferTime));
      long seconds = 0;
      // An empty field passes and saves 0 seconds; otherwise the whole number must lie within
      // 0..kMaxBufferTime.
      if (!s.empty() && (!readWholeNumber(s, seconds) || seconds < 0 || seconds > kMaxBufferTime)) {
        ctx_.messages.error(385, 18003);
        c.focus(kCtlBufferTime);
        return;
      }
      BufferStop b;
      if (const BufferStop* old = ctx_.buffers.at(x_, y_, level_))
        b = *old;
      else
        b.form = ctx_.buffers.settings.buildForm;
      b.x = x_;
      b.y = y_;
      b.level = level_;
      b.time = static_cast<int32_t>(seconds);
      if (ctx_.buffers.create(b) != 0) {
        ctx_.messages.error(386, 8005);
        c.end(2);
        return;
      }
      done = true;
      if (ctx_.changed) ctx_.changed();
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpBufferStop);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpBufferStop; }

 private:
  SpeedDialogContext& ctx_;
  int x_, y_, level_;
};

}  // namespace

// The pair index comes from the cell's track form: (trackForm - 176) / 2, so form 178 or 179 gives
// 1 and selects kPairs[1] = {8, 4}. Returns false without a dialog when the cell is out of range
// or is not a speed-limit cell.
bool runSpeedLimitDialog(SpeedDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.limits.cellWord(x, y, level);
  if (!isSpeedLimitCell(word)) return false;
  ensure(ctx.dialogs, kSpeedLimitDialog, makeLimitDialog);
  LimitDialog d(ctx, x, y, level, (trackForm(word) - 176) / 2);
  ctx.dialogs.run(DialogOwner::Default, kSpeedLimitDialog, &d);
  return d.done;
}

bool runBufferStopDialog(SpeedDialogContext& ctx, int x, int y, int level) {
  // Both checks happen before the template is registered, so an invalid cell never opens a dialog.
  if (!inGridRange(x, y, level) || !isBufferStopCell(ctx.buffers.cellWord(x, y, level))) return false;
  ensure(ctx.dialogs, kBufferStopDialog, makeBufferDialog);
  BufferDialog d(ctx, x, y, level);
  ctx.dialogs.run(DialogOwner::Default, kBufferStopDialog, &d);
  return d.done;
}

}  // namespace velk
