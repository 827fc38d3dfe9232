/*
 * Provides the stop edit dialog for a grid cell. runStopDialog checks the cell, derives the track
 * pair from its form, registers the template once, and runs StopDialog. onInit fills the controls
 * from the existing stop, or for a new stop from the values of the last save when storeLast is
 * set. On OK, read validates the fields in order: categories, limit, departure signal, dwell list,
 * rules. The first error shows a message and focuses its control. A successful create records the
 * values for the next new stop, calls changed and ends with 1.
 */
#include "installations/stops/stop_dialog.h"

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextCategories = 19600;  // + category 1..10
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextCaption = 19950;     // "Stop at %i,%i,%+i"
constexpr int kTextNewCaption = 19951;
constexpr int kTextLabels = 19952;  // 19952 categories, 19960 limit, 19961 signal, 19962 dwells, 19966 directions
constexpr int kTextOtherGroups = 19953;
constexpr int kTextDepotRuns = 19954;
constexpr int kTextStateTrains = 19955;
constexpr int kTextHidden = 19956;
constexpr int kTextClose = 19957;  // 19957..19959: closing up none, behind halted, behind all
constexpr int kTextLimit = 19960;
constexpr int kTextSignal = 19961;
constexpr int kTextDwells = 19962;
constexpr int kTextRules = 19963;  // 19963..19965: no rule list, only matching, not matching
constexpr int kTextDirectionsLabel = 19966;

// The two directions of each stop cell pair (N-S, W-E, SE-NW, SW-NE).
constexpr uint16_t kPairs[4][2] = {{2, 1}, {8, 4}, {16, 32}, {64, 128}};

// Returns the index of a single set bit among the low eight, for example 64 gives 6, and 0 for
// anything else.
int bitPlace(unsigned bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return 0;
}

// Category checkboxes lie in two columns of five, at column k / 5 and row k % 5; for example, k 7
// sits at x 168, y 44. The labels use kCtlStopCaption + 0..4.
DialogTemplate makeStopDialog() {
  DialogTemplate t{kStopDialog, 330, 318, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlStopCaption, 8, 6, 314, 10));
  for (int k = 0; k < 10; ++k)
    c.push_back(
        dialogControl(ControlKind::CheckBox, kCtlStopCategory + k, 8 + 160 * (k / 5), 20 + 12 * (k % 5), 156, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopOtherGroups, 8, 84, 314, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopDepotRuns, 8, 96, 314, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopStateTrains, 8, 108, 314, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopCloseNone, 8, 124, 100, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopCloseHalted, 112, 124, 104, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopCloseAll, 220, 124, 102, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlStopCaption + 1, 8, 140, 120, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopDirFirst, 130, 140, 90, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopDirSecond, 224, 140, 90, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlStopCaption + 2, 8, 158, 200, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlStopLimit, 210, 156, 60));
  c.push_back(dialogControl(ControlKind::Label, kCtlStopCaption + 3, 8, 174, 200, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlStopSignal, 210, 172, 112));
  c.push_back(dialogControl(ControlKind::Label, kCtlStopCaption + 4, 8, 190, 314, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlStopDwells, 8, 202, 314));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopRulesNone, 8, 220, 100, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopRulesOnly, 112, 220, 104, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlStopRulesNot, 220, 220, 102, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlStopRules, 8, 234, 314, 52, kStyleMultiline));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlStopHidden, 8, 288, 150, 10));
  addButtonRow(t, true);
  return t;
}

// Holds the cell and the kPairs index of the pair whose directions it edits; done is set only
// after a successful create.
class StopDialog : public DialogProcedure {
 public:
  StopDialog(StopDialogContext& ctx, int x, int y, int level, int pair)
      : ctx_(ctx), x_(x), y_(y), level_(level), pair_(pair) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const Stop* s = ctx_.stops.at(x_, y_, level_);
    c.setCaption(format(text(s ? kTextCaption : kTextNewCaption), x_, y_, level_));
    c.setText(kCtlStopCaption, text(kTextLabels));
    c.setText(kCtlStopCaption + 1, text(kTextDirectionsLabel));
    c.setText(kCtlStopCaption + 2, text(kTextLimit));
    c.setText(kCtlStopCaption + 3, text(kTextSignal));
    c.setText(kCtlStopCaption + 4, text(kTextDwells));
    for (int k = 0; k < 10; ++k) c.setText(kCtlStopCategory + k, text(kTextCategories + k));
    c.setText(kCtlStopOtherGroups, text(kTextOtherGroups));
    c.setText(kCtlStopDepotRuns, text(kTextDepotRuns));
    c.setText(kCtlStopStateTrains, text(kTextStateTrains));
    c.setText(kCtlStopHidden, text(kTextHidden));
    for (int i = 0; i < 3; ++i) {
      c.setText(kCtlStopCloseNone + i, text(kTextClose + i));
      c.setText(kCtlStopRulesNone + i, text(kTextRules + i));
    }
    c.setText(kCtlStopDirFirst, text(kTextDirections + bitPlace(kPairs[pair_][0])));
    c.setText(kCtlStopDirSecond, text(kTextDirections + bitPlace(kPairs[pair_][1])));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));

    Stop v;
    v.directions = static_cast<uint16_t>(kPairs[pair_][0] | kPairs[pair_][1]);
    if (s) {
      v = *s;
    } else if (ctx_.storeLast && ctx_.last.any) {
      v.categories = ctx_.last.categories;
      v.flags = ctx_.last.flags & ~(kStopHasDwells | kStopRulesOnly | kStopRulesNot);
      v.limit = ctx_.last.limit;
      v.departureSignal = ctx_.last.departureSignal;
    }
    // Bits 0..9 of categories map to the ten category checkboxes.
    for (int k = 0; k < 10; ++k) c.setChecked(kCtlStopCategory + k, (v.categories >> k) & 1);
    c.setChecked(kCtlStopOtherGroups, v.flags & kStopOtherGroups);
    c.setChecked(kCtlStopDepotRuns, v.flags & kStopDepotRuns);
    c.setChecked(kCtlStopStateTrains, v.flags & kStopStateTrains);
    c.setChecked(kCtlStopHidden, v.flags & kStopHidden);
    // When both close-up flags are set, the close-up-all radio wins.
    c.setChecked((v.flags & kStopCloseUpAll)      ? kCtlStopCloseAll
                 : (v.flags & kStopCloseUpHalted) ? kCtlStopCloseHalted
                                                  : kCtlStopCloseNone,
                 true);
    c.setChecked(kCtlStopDirFirst, v.directions & kPairs[pair_][0]);
    c.setChecked(kCtlStopDirSecond, v.directions & kPairs[pair_][1]);
    // The limit field shows km/h, the stored value divided by 1000, and only when kStopHasLimit is
    // set.
    c.setText(kCtlStopLimit, (v.flags & kStopHasLimit) ? format(u"%d", v.limit / 1000) : std::u16string());
    std::u16string signal;
    if (v.departureSignal)
      signal = ctx_.signalName ? ctx_.signalName(v.departureSignal) : format(u"%u", v.departureSignal);
    c.setText(kCtlStopSignal, signal);
    c.setText(kCtlStopDwells, (v.flags & kStopHasDwells) ? dwellText(v.dwells, t) : std::u16string());
    c.setChecked((v.flags & kStopRulesOnly)  ? kCtlStopRulesOnly
                 : (v.flags & kStopRulesNot) ? kCtlStopRulesNot
                                             : kCtlStopRulesNone,
                 true);
    c.setText(kCtlStopRules,
              (v.flags & (kStopRulesOnly | kStopRulesNot)) ? rulesText(v.rules, ctx_.rules, true) : std::u16string());
    c.focus(kCtlStopCategory);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      accept(c);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpStop);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpStop; }

 private:
  // Reads and checks the fields; 0 when right, else the control to focus
  // after the message.
  int read(DialogControls& c, Stop& v) {
    const TextSource& texts = ctx_.dialogs.texts();
    const Stop* old = ctx_.stops.at(x_, y_, level_);
    if (old) v = *old;
    v.x = x_;
    v.y = y_;
    v.level = level_;
    if (!old) v.form = ctx_.stops.settings.buildForm;
    // Only the ten category bits are rebuilt; higher bits of an existing stop are kept.
    v.categories &= ~0x3FFu;
    for (int k = 0; k < 10; ++k)
      if (c.checked(kCtlStopCategory + k)) v.categories |= 1u << k;
    constexpr uint32_t shown = 0x3FF;  // every flag the dialog shows
    v.flags &= ~shown;
    if (c.checked(kCtlStopOtherGroups)) v.flags |= kStopOtherGroups;
    if (c.checked(kCtlStopDepotRuns)) v.flags |= kStopDepotRuns;
    if (c.checked(kCtlStopStateTrains)) v.flags |= kStopStateTrains;
    if (c.checked(kCtlStopHidden)) v.flags |= kStopHidden;
    if (c.checked(kCtlStopCloseHalted)) v.flags |= kStopCloseUpHalted;
    if (c.checked(kCtlStopCloseAll)) v.flags |= kStopCloseUpAll;
    // At least one category, or the other-groups box, must be checked.
    if (!(v.categories & 0x3FF) && !(v.flags & kStopOtherGroups)) {
      ctx_.messages.error(349, 18006);
      return kCtlStopCategory;
    }
    v.directions = static_cast<uint16_t>(v.directions & ~(kPairs[pair_][0] | kPairs[pair_][1]));
    if (c.checked(kCtlStopDirFirst)) v.directions |= kPairs[pair_][0];
    if (c.checked(kCtlStopDirSecond)) v.directions |= kPairs[pair_][1];

    const std::u16string limit = trimmedField(c.text(kCtlStopLimit));
    v.limit = 0;
    if (!limit.empty()) {
      long kmh = 0;
      // The limit is a whole km/h number up to kMaxStopLimit / 1000, stored times 1000 with
      // kStopHasLimit set; an empty field leaves the limit at 0.
      if (!unsignedField(limit, kmh) || kmh > kMaxStopLimit / 1000) {
        ctx_.messages.error(355, 18038);
        return kCtlStopLimit;
      }
      v.limit = static_cast<int32_t>(kmh * 1000);
      v.flags |= kStopHasLimit;
    }

    const std::u16string signal = trimmedField(c.text(kCtlStopSignal));
    v.departureSignal = 0;
    if (!signal.empty()) {
      // No lookup callback, or a name it cannot resolve, both give 0, which shows the error with
      // the entered text.
      v.departureSignal = ctx_.findDepartureSignal ? ctx_.findDepartureSignal(signal) : 0;
      if (!v.departureSignal) {
        ctx_.messages.error(312, 18046, signal);
        return kCtlStopSignal;
      }
    }

    const std::u16string dwells = trimmedField(c.text(kCtlStopDwells));
    v.dwells.clear();
    if (!dwells.empty()) {
      int bad = 0;
      const int m = readDwellText(dwells, texts, v.dwells, bad);
      if (m) {
        // The message text is chosen by m - 350, so 350 maps to 18033 and 354 to 18037; only a
        // repeated time passes the offending seconds into the message.
        static const int kTexts[] = {18033, 18034, 18035, 18036, 18037};
        if (m == 354)
          ctx_.messages.error(m, kTexts[m - 350], format(u"%d", bad));
        else
          ctx_.messages.error(m, kTexts[m - 350]);
        return kCtlStopDwells;
      }
      v.flags |= kStopHasDwells;
    }

    v.rules.clear();
    const bool only = c.checked(kCtlStopRulesOnly), notMatching = c.checked(kCtlStopRulesNot);
    const std::u16string rules = trimmedField(c.text(kCtlStopRules));
    // An empty rules text with a rule mode chosen saves no rule list; a rejected text keeps the
    // dialog open on the rules field.
    if ((only || notMatching) && !rules.empty()) {
      if (readRulesText(rules, kRulesCondition, ctx_.rules, v.rules) != 0) return kCtlStopRules;
      v.flags |= only ? kStopRulesOnly : kStopRulesNot;
    }
    return 0;
  }

  void accept(DialogControls& c) {
    Stop v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    if (ctx_.stops.create(v) != 0) {
      ctx_.messages.error(347, 18014);
      c.end(2);
      return;
    }
    // The saved values become the prefill for the next new stop, which onInit uses when storeLast
    // is set.
    ctx_.last = {true, v.categories, v.flags, v.limit, v.departureSignal};
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  StopDialogContext& ctx_;
  int x_, y_, level_, pair_;
};

}  // namespace

bool runStopDialog(StopDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.stops.cellWord(x, y, level);
  if (!isStopCell(word)) return false;
  // For example, form 266 or 267 gives pair 1, whose directions are 8 and 4.
  const int pair = (trackForm(word) - 264) / 2;
  if (!ctx.dialogs.templates().find(kStopDialog)) ctx.dialogs.templates().add(makeStopDialog());
  StopDialog d(ctx, x, y, level, pair);
  ctx.dialogs.run(DialogOwner::Default, kStopDialog, &d);
  return d.done;
}

}  // namespace velk
