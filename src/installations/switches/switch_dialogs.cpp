/*
 * Builds and runs the modal switch dialogs: the decision for a train under manual switching,
 * creating a switch element on a cell, renumbering a cell, and the settings of each control type.
 * Each public run function first makes sure its template is registered with the dialog framework.
 * It then runs a DialogProcedure subclass that fills the controls in onInit and validates them in
 * onCommand. Accepted values go to Switches through its create, renumber or set calls, while
 * failures raise numbered messages and leave focus on the bad field. When a dialog reports done,
 * the context's changed callback lets the views redraw.
 */
#include "installations/switches/switch_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "sim/time_word.h"

namespace velk {

namespace {

constexpr int kCtlOk = kCtlDialogOk, kCtlCancel = kCtlDialogCancel, kCtlHelp = kCtlDialogHelp;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextManualCaption = 4508;
constexpr int kTextExit = 15100;           // 15100..15102: "Exit 1:" ..
constexpr int kTextTypeName = 15050;       // + control type
constexpr int kTextManualButtons = 15130;  // 15130..15132: end manual control, stop asking, pause
constexpr int kTextNewCaption = 15133;
constexpr int kTextSwitchCaption = 15142;  // "Switch"
constexpr int kTextNumber = 15134;
constexpr int kTextForm = 15135;
constexpr int kTextSubElement = 15136;
constexpr int kTextRenumberCaption = 15137;
constexpr int kTextWeights = 15138;
constexpr int kTextPassed = 15139;
constexpr int kTextResetAt = 15140;
constexpr int kTextResetCounted = 15141;
constexpr int kTextSettingsCaption = 15142;  // "Switch %d"
constexpr int kTextGroups = 15143;           // 15143..15145: categories of groups 1..3
constexpr int kTextStates = 15121;           // 15121..15124: the state bits 1, 4, 2, 8
constexpr int kTextConflict = 15146;         // 15146..15151: the conflict rule bits
constexpr int kTextRuleList = 15042;         // 15042..15044, depot targets 15046..15048
constexpr int kTextCopy = 15152, kTextPaste = 15153;
constexpr int kTextNumberUsed = 15154;
constexpr int kTextNoSwitchCell = 15155;

// Messages.
constexpr int kMsgCreateFailed = 801;
constexpr int kMsgRenumber = 839;
constexpr int kMsgCountingNumber = 836, kMsgCountingWeights = 837, kMsgCountingPassed = 873;
constexpr int kMsgCountingReset = 874, kMsgCountingFailed = 838;
constexpr int kMsgRandomNumber = 833, kMsgRandomWeights = 834, kMsgRandomFailed = 835;
constexpr int kMsgCategoryFailed = 831, kMsgSignalFailed = 866;
constexpr int kMsgRulesFailed = 822, kMsgRulesNotStored = 823;

// Conflict check box b (0..5) stands for bit kConflictBits[b]; the mask skips 0x08.
constexpr uint8_t kConflictBits[6] = {0x01, 0x02, 0x04, 0x10, 0x20, 0x40};
// State check box s (0..3) stands for bit kStateBits[s], so the boxes run 1, 4, 2, 8 rather than
// in bit order.
constexpr uint32_t kStateBits[4] = {1, 4, 2, 8};

// A template is added only when none with its number is registered yet, so the first template
// built for a number stays for the rest of the run.
void ensure(DialogFramework& fw, const DialogTemplate& t) {
  if (!fw.templates().find(t.number)) fw.templates().add(t);
}

std::u16string text(SwitchDialogContext& ctx, int n) { return ctx.dialogs.texts().text(static_cast<uint32_t>(n)); }

// A language text without the line break and blanks it ends with.
std::u16string label(SwitchDialogContext& ctx, int n) {
  std::u16string s = text(ctx, n);
  while (!s.empty() && s.back() <= u' ') s.pop_back();
  return s;
}

// Labels the OK, Cancel and Help buttons that addButtonRow puts on every template here.
void standardButtons(SwitchDialogContext& ctx, DialogControls& c) {
  c.setText(kCtlOk, text(ctx, kTextOk));
  c.setText(kCtlCancel, text(ctx, kTextCancel));
  c.setText(kCtlHelp, text(ctx, kTextHelp));
}

// The changed callback is optional; without it the change is simply not announced.
void notifyChanged(SwitchDialogContext& ctx) {
  if (ctx.changed) ctx.changed();
}

// ---- decision for a train under manual switching ----

class ManualDialog : public DialogProcedure {
 public:
  // Keeps references only, so ctx and q must outlive the dialog; runManualSwitchDialog guarantees
  // that by running it on its own stack.
  ManualDialog(SwitchDialogContext& ctx, const ManualSwitchQuestion& q) : ctx_(ctx), q_(q) {}
  // Stays default-constructed unless a command button sets it, which is what the caller gets if
  // the dialog closes another way.
  ManualSwitchChoice choice;

  int onInit(DialogControls& c) override {
    const SwitchElement& e = *q_.element;
    c.setCaption(format(u"%s %d", label(ctx_, kTextManualCaption), e.number));
    // The level is printed with a sign (%+d), e.g. "12, 7, +1"; the train's line/number is added
    // only when a train is given.
    std::u16string info = format(u"%d, %d, %+d", e.x, e.y, e.level);
    if (q_.train) info += format(u"  %u/%d", q_.train->line, q_.train->number);
    c.setText(kCtlSwInfo, info);
    for (int k = 0; k < 3; ++k) c.setText(kCtlSwExit1 + k, label(ctx_, kTextExit + k));
    // The third exit radio is usable only on a three-way element.
    c.setEnabled(kCtlSwExit1 + 2, e.threeWay());
    // The computed exit is forced into 1..3 before it picks a radio, e.g. 0 checks exit 1 and 5
    // checks exit 3.
    c.setChecked(kCtlSwExit1 + std::clamp(q_.computedExit, 1, 3) - 1, true);
    for (int k = 0; k < 3; ++k) c.setText(kCtlSwEndManual + k, text(ctx_, kTextManualButtons + k));
    standardButtons(ctx_, c);
    c.focus(kCtlOk);
    return 0;
  }
  // OK and Cancel both give an Exit choice; Cancel gives exit 0 and ends with 2, the other buttons
  // end with 1. Pause carries no exit, and Help leaves the dialog open.
  void onCommand(DialogControls& c, int id, int) override {
    switch (id) {
      case kCtlOk:
        choice = {ManualSwitchChoice::Exit, selected(c)};
        c.end(1);
        break;
      case kCtlCancel:
        choice = {ManualSwitchChoice::Exit, 0};
        c.end(2);
        break;
      case kCtlSwEndManual:
        choice = {ManualSwitchChoice::EndManualControl, selected(c)};
        c.end(1);
        break;
      case kCtlSwStopAsking:
        choice = {ManualSwitchChoice::StopAsking, selected(c)};
        c.end(1);
        break;
      case kCtlSwPause:
        choice = {ManualSwitchChoice::Pause, 0};
        c.end(1);
        break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpSwitchManual);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSwitchManual; }

 private:
  // Returns the 1-based exit of the first checked radio. A checked third radio counts only on a
  // three-way element, so the result is 0 when nothing usable is checked.
  int selected(DialogControls& c) const {
    for (int k = 0; k < 3; ++k) {
      if (c.checked(kCtlSwExit1 + k) && (k < 2 || q_.element->threeWay())) return k + 1;
    }
    return 0;
  }
  SwitchDialogContext& ctx_;
  const ManualSwitchQuestion& q_;
};

// Three radios in one row 82 units apart (x 8, 90, 172); only the first has the group-start style,
// so the three act as one group. The three action buttons sit below them.
DialogTemplate manualTemplate() {
  DialogTemplate t{kSwitchManualDialog, 260, 110, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlSwInfo, 8, 6, 244, 10));
  for (int k = 0; k < 3; ++k)
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlSwExit1 + k, 8 + 82 * k, 22, 78, 10,
                              k ? 0u : uint32_t(kStyleGroupStart)));
  for (int k = 0; k < 3; ++k)
    c.push_back(dialogControl(ControlKind::Button, kCtlSwEndManual + k, 8 + 82 * k, 40, 78, 14));
  addButtonRow(t, true);
  return t;
}

// ---- a whole number field ----

bool numberField(DialogControls& c, int id, long& v) { return readWholeNumber(c.text(id), v); }

// ---- new switch, renumber ----

const int kTypes[] = {kSwitchManual,   kSwitchFixed1,      kSwitchFixed2, kSwitchFixed3, kSwitchCounting, kSwitchRandom,
                      kSwitchCategory, kSwitchSignalState, kSwitchRules1, kSwitchRules2, kSwitchRules3};

// Creates a switch element on the cell held in word_, or re-creates one with the type of an
// element already there. done tells the caller whether create succeeded.
class NewDialog : public DialogProcedure {
 public:
  NewDialog(SwitchDialogContext& ctx, int x, int y, int level, uint16_t word)
      : ctx_(ctx), x_(x), y_(y), level_(level), word_(word) {}
  // Set only after Switches::create returned 0.
  bool done = false;

  int onInit(DialogControls& c) override {
    // A switch that is there already starts from its own type, under its
    // own name.
    const SwitchElement* here = ctx_.switches.find(x_, y_, level_, -1);
    c.setCaption(here ? format(u"%s %d", label(ctx_, kTextSwitchCaption), here->number) : label(ctx_, kTextNewCaption));
    c.setText(kCtlSwNumber - 100, label(ctx_, kTextNumber));
    c.setText(kCtlSwForm - 100, label(ctx_, kTextForm));
    c.setText(kCtlSwIndex - 100, label(ctx_, kTextSubElement));
    // With no element on the cell, the first list entry (manual) stays selected.
    int selected = 0, i = 0;
    for (int type : kTypes) {
      c.addEntry(kCtlSwTypeList, label(ctx_, kTextTypeName + type), type);
      if (here && here->type == type) selected = i;
      ++i;
    }
    c.select(kCtlSwTypeList, selected);
    // A further sub-element of a crossing takes the cell's number.
    c.setText(kCtlSwNumber, format(u"%d", here ? here->number : ctx_.switches.nextFreeNumber()));
    int lo, hi;
    switchFormRange(word_, lo, hi);
    // The form text starts at the last accepted form, clamped to the range the cell symbol allows.
    c.setText(kCtlSwForm, format(u"%d", std::clamp(ctx_.switches.defaultForm, lo, hi)));
    // Cell kinds 3 and up are crossings; only they may choose a sub-element, which defaults to 1.
    // Other cells keep index 0 with the field disabled.
    const bool crossing = switchCellKind(word_) >= 3;
    c.setText(kCtlSwIndex, crossing ? u"1" : u"0");
    c.setEnabled(kCtlSwIndex, crossing);
    standardButtons(ctx_, c);
    c.focus(kCtlSwTypeList);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      accept(c);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpSwitchType);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSwitchType; }

 private:
  // Checks the fields in order (number, form, then index on crossings) and stops at the first bad
  // one with message 801, focus on that field and the dialog still open.
  void accept(DialogControls& c) {
    const int sel = c.selection(kCtlSwTypeList);
    long number = 0, form = 0, index = 0;
    int lo, hi;
    switchFormRange(word_, lo, hi);
    const bool crossing = switchCellKind(word_) >= 3;
    if (!numberField(c, kCtlSwNumber, number) || number < 1 || number > kMaxSwitchNumber) {
      ctx_.messages.error(kMsgCreateFailed, 8006);
      c.focus(kCtlSwNumber);
      return;
    }
    if (!numberField(c, kCtlSwForm, form) || form < lo || form > hi) {
      ctx_.messages.error(kMsgCreateFailed, 8006);
      c.focus(kCtlSwForm);
      return;
    }
    // The index field is read only on crossings; elsewhere index stays 0 for create.
    if (crossing && (!numberField(c, kCtlSwIndex, index) || index < 1 || index > 4)) {
      ctx_.messages.error(kMsgCreateFailed, 8006);
      c.focus(kCtlSwIndex);
      return;
    }
    // With no list selection the element is created as a manual switch.
    const int type = sel >= 0 ? static_cast<int>(c.entryData(kCtlSwTypeList, sel)) : kSwitchManual;
    SwitchLegs legs = defaultSwitchLegs(word_);
    if (crossing) {
      // A crossing's sub-element switches the trains that enter at one of
      // the cell's four legs; the other legs are its exits in cell order.
      const uint32_t all[4] = {legs.entry, legs.exit1, legs.exit2, legs.exit3};
      std::vector<uint32_t> rest;
      // Example: index 3 makes exit2 the entry, and the exits become entry, exit1 and exit3 in
      // that order.
      for (int k = 0; k < 4; ++k) {
        if (k != index - 1) rest.push_back(all[k]);
      }
      legs = {all[index - 1], rest[0], rest[1], rest[2]};
    }
    // create returns 2 when the number is taken (the dialog stays open to change it); any other
    // nonzero result closes the dialog with 2.
    const int r = ctx_.switches.create(x_, y_, level_, static_cast<int>(form), legs, static_cast<int32_t>(number), type,
                                       static_cast<int>(index));
    if (r == 2) {
      ctx_.messages.error(kMsgCreateFailed, format(u"%s %ld", text(ctx_, kTextNumberUsed), number));
      c.focus(kCtlSwNumber);
      return;
    }
    if (r != 0) {
      ctx_.messages.error(kMsgCreateFailed, 8005);
      c.end(2);
      return;
    }
    // Remembered so the next new switch opens with the same form.
    ctx_.switches.defaultForm = static_cast<int>(form);
    done = true;
    c.end(1);
  }
  SwitchDialogContext& ctx_;
  int x_, y_, level_;
  uint16_t word_;
};

// The three label/edit pairs use consecutive ids, so number, form and index must stay
// kCtlSwNumber, +1 and +2, with their labels 100 below.
DialogTemplate newTemplate() {
  DialogTemplate t{kSwitchTypeDialog, 240, 190, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::ListBox, kCtlSwTypeList, 8, 8, 224, 100));
  for (int i = 0; i < 3; ++i) {
    c.push_back(dialogControl(ControlKind::Label, kCtlSwNumber - 100 + i, 8, 116 + 16 * i, 120, 10));
    c.push_back(dialogControl(ControlKind::Edit, kCtlSwNumber + i, 130, 114 + 16 * i, 60));
  }
  addButtonRow(t, true);
  return t;
}

// Gives every element of the cell the number typed in. done is true only when renumberCell
// succeeded with a number different from the old one.
class RenumberDialog : public DialogProcedure {
 public:
  RenumberDialog(SwitchDialogContext& ctx, int x, int y, int level, int32_t number)
      : ctx_(ctx), x_(x), y_(y), level_(level), number_(number) {}
  bool done = false;
  int onInit(DialogControls& c) override {
    c.setCaption(format(u"%s %d", label(ctx_, kTextRenumberCaption), number_));
    c.setText(kCtlSwNumber - 100, label(ctx_, kTextNumber));
    c.setText(kCtlSwNumber, format(u"%d", number_));
    standardButtons(ctx_, c);
    c.focus(kCtlSwNumber);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      long n = 0;
      // Text that does not read as a whole number is handled like renumberCell's result 2, with
      // message 839 and text 8006.
      const int r =
          numberField(c, kCtlSwNumber, n) ? ctx_.switches.renumberCell(x_, y_, level_, static_cast<int32_t>(n)) : 2;
      if (r == 2) {
        ctx_.messages.error(kMsgRenumber, 8006);
        c.focus(kCtlSwNumber);
        return;
      }
      if (r == 3) {
        ctx_.messages.error(kMsgRenumber, format(u"%s %ld", text(ctx_, kTextNumberUsed), n));
        c.focus(kCtlSwNumber);
        return;
      }
      // Entering the old number again closes with 1 but reports no change, so no redraw follows.
      done = r == 0 && n != number_;
      // Any result other than 0, 2 or 3 closes the dialog with 2.
      c.end(r == 0 ? 1 : 2);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpSwitchRenumber);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSwitchRenumber; }

 private:
  SwitchDialogContext& ctx_;
  int x_, y_, level_;
  int32_t number_;
};

DialogTemplate renumberTemplate() {
  DialogTemplate t{kSwitchRenumberDialog, 200, 56, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, kCtlSwNumber - 100, 8, 10, 100, 10),
                dialogControl(ControlKind::Edit, kCtlSwNumber, 110, 8, 60)};
  addButtonRow(t, true);
  return t;
}

// ---- settings per type ----

class SettingsDialog : public DialogProcedure {
 public:
  // Edits e_ through Switches by its cell, level and index; the element itself is only read here.
  SettingsDialog(SwitchDialogContext& ctx, SwitchElement& e) : ctx_(ctx), e_(e) {}
  bool done = false;

  // Only the controls of e_'s type exist in its template, so initialisation goes to one routine
  // per type. Every type not named (the rule-list types) falls to initRules.
  int onInit(DialogControls& c) override {
    c.setCaption(
        format(u"%s %d - %s", label(ctx_, kTextSettingsCaption), e_.number, label(ctx_, kTextTypeName + e_.type)));
    standardButtons(ctx_, c);
    switch (e_.type) {
      case kSwitchCounting: initCounting(c); break;
      case kSwitchRandom: initWeights(c); break;
      case kSwitchCategory: initCategory(c); break;
      case kSwitchSignalState: initSignal(c); break;
      default: initRules(c); break;
    }
    return 1;
  }
  // OK closes only when the type's accept routine stored the values; otherwise the routine has
  // shown its message and focus stays on the field.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      bool ok = false;
      switch (e_.type) {
        case kSwitchCounting: ok = acceptCounting(c); break;
        case kSwitchRandom: ok = acceptRandom(c); break;
        case kSwitchCategory: ok = acceptCategory(c); break;
        case kSwitchSignalState: ok = acceptSignal(c); break;
        default: ok = acceptRules(c); break;
      }
      if (ok) {
        done = true;
        c.end(1);
      }
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(helpTopic());
    } else if (id == kCtlSwCopy && ctx_.copySettings && ctx_.text) {
      auto lines = ctx_.switches.settingsLines(e_, *ctx_.text);
      if (lines.empty())
        ctx_.messages.error(kMsgRulesNotStored, kSwitchCopyTooLongText);
      else
        ctx_.copySettings(lines);
    } else if (id == kCtlSwPaste && ctx_.pasteSettings) {
      pasteRules(c, ctx_.pasteSettings());
    }
  }
  void onDestroy(DialogControls&) override {}
  // One help topic per control type, offset from kHelpSwitchSettings by the type number.
  int helpTopic() const override { return kHelpSwitchSettings + e_.type; }

 private:
  // Weights: blank fields are 0; messages by type.
  bool readWeights(DialogControls& c, std::array<int32_t, 3>& w, int msgNumber, int msgWeights) {
    // Each weight starts at 0, so a skipped third exit or a blank field counts as 0.
    for (int k = 0; k < 3; ++k) {
      w[k] = 0;
      if (k == 2 && !e_.threeWay()) continue;
      const std::u16string s = c.text(kCtlSwWeight1 + k);
      // A field holding only spaces is blank.
      if (s.find_first_not_of(u' ') == std::u16string::npos) continue;
      long v;
      if (!readWholeNumber(s, v) || v < 0) {
        ctx_.messages.error(msgNumber, 8006);
        c.focus(kCtlSwWeight1 + k);
        return false;
      }
      // Weights run 0..99; a larger value gets the type's weights message rather than the number
      // message.
      if (v > 99) {
        ctx_.messages.error(msgWeights, 21021);
        c.focus(kCtlSwWeight1 + k);
        return false;
      }
      w[k] = static_cast<int32_t>(v);
    }
    // At least two exits need a nonzero weight: 5, 0 and blank is refused, while 3, 2 and blank
    // passes.
    if ((w[0] != 0) + (w[1] != 0) + (w[2] != 0) < 2) {
      ctx_.messages.error(msgWeights, 21021);
      c.focus(kCtlSwWeight1);
      return false;
    }
    return true;
  }
  void initWeights(DialogControls& c) {
    c.setText(kCtlSwWeight1 - 100, label(ctx_, kTextWeights));
    // The disabled third field still shows the stored weight.
    for (int k = 0; k < 3; ++k) c.setText(kCtlSwWeight1 + k, format(u"%d", e_.weights[k]));
    c.setEnabled(kCtlSwWeight1 + 2, e_.threeWay());
    c.focus(kCtlSwWeight1);
  }
  void initCounting(DialogControls& c) {
    initWeights(c);
    c.setText(kCtlSwPassed - 100, label(ctx_, kTextPassed));
    c.setText(kCtlSwResetTime1 - 100, label(ctx_, kTextResetAt));
    c.setText(kCtlSwResetPassed1 - 100, label(ctx_, kTextResetCounted));
    const int32_t sum = e_.weightSum();
    // The stored counter counts down from the weight sum, so the field shows trains passed as sum
    // - counter. Weights 3, 2, 0 with counter 2 show 3.
    c.setText(kCtlSwPassed, format(u"%d", sum > 0 ? sum - e_.counter : 0));
    for (int k = 0; k < 3; ++k) {
      if (!e_.resetTime[k]) continue;
      c.setText(kCtlSwResetTime1 + k, ctx_.time.time_text(e_.resetTime[k]));
      // Reset rows appear only where a reset time is set; their counts use the same sum - value
      // inversion as the passed field.
      c.setText(kCtlSwResetPassed1 + k, format(u"%d", sum - e_.resetValue[k]));
    }
  }
  // Reads weights, the passed count and up to three reset rows, then stores them all in one
  // setCounting call.
  bool acceptCounting(DialogControls& c) {
    std::array<int32_t, 3> w;
    if (!readWeights(c, w, kMsgCountingNumber, kMsgCountingWeights)) return false;
    const int32_t sum = w[0] + w[1] + w[2];
    long passed = 0;
    const std::u16string p = c.text(kCtlSwPassed);
    // A blank passed field means 0; anything else must be a whole number of at least 0.
    if (p.find_first_not_of(u' ') != std::u16string::npos && (!readWholeNumber(p, passed) || passed < 0)) {
      ctx_.messages.error(kMsgCountingNumber, 8006);
      c.focus(kCtlSwPassed);
      return false;
    }
    // Passed must stay below the new weight sum, e.g. weights 3, 2 allow 0..4. readWeights
    // guarantees a sum of at least 2.
    if (passed >= sum) {
      ctx_.messages.error(kMsgCountingPassed, 21058);
      c.focus(kCtlSwPassed);
      return false;
    }
    std::array<uint32_t, 3> times{};
    std::array<uint16_t, 3> values{};
    int n = 0;
    // Blank time fields are skipped, and rows are packed to the front of times/values, with unused
    // slots left 0.
    for (int k = 0; k < 3; ++k) {
      const std::u16string ts = c.text(kCtlSwResetTime1 + k);
      if (ts.find_first_not_of(u' ') == std::u16string::npos) continue;
      // A refused time returns with focus on its field; no message is raised here.
      TimeRead tr = ctx_.time.read_time(ts, true, true);
      if (tr.result != 0) {
        c.focus(kCtlSwResetTime1 + k);
        return false;
      }
      long rp = 0;
      const std::u16string vs = c.text(kCtlSwResetPassed1 + k);
      if (vs.find_first_not_of(u' ') != std::u16string::npos && (!readWholeNumber(vs, rp) || rp < 0)) {
        ctx_.messages.error(kMsgCountingNumber, 8006);
        c.focus(kCtlSwResetPassed1 + k);
        return false;
      }
      if (rp >= sum) {
        ctx_.messages.error(kMsgCountingReset, 21059);
        c.focus(kCtlSwResetPassed1 + k);
        return false;
      }
      // An entry at the time of an earlier one is dropped.
      if (std::find(times.begin(), times.begin() + n, tr.time) != times.begin() + n) continue;
      // Duplicate times are checked only after the row validated, so a bad duplicate row still
      // stops the accept.
      times[n] = tr.time;
      // Stored as sum - rp, the inverse of what initCounting shows. With weights at most 99 the
      // sum is at most 297, which fits uint16_t.
      values[n] = static_cast<uint16_t>(sum - rp);
      ++n;
    }
    // Every field is checked before this call, so a failure here can only come from Switches.
    if (ctx_.switches.setCounting(e_.x, e_.y, e_.level, e_.index, w, times, values, static_cast<int32_t>(passed)) !=
        0) {
      ctx_.messages.error(kMsgCountingFailed, 8005);
      return false;
    }
    return true;
  }
  bool acceptRandom(DialogControls& c) {
    std::array<int32_t, 3> w;
    if (!readWeights(c, w, kMsgRandomNumber, kMsgRandomWeights)) return false;
    if (ctx_.switches.setRandom(e_.x, e_.y, e_.level, e_.index, w) != 0) {
      ctx_.messages.error(kMsgRandomFailed, 8005);
      return false;
    }
    return true;
  }

  // Categories as their letters (the first characters of texts 19600..19609).
  std::u16string categoryLetters(uint32_t mask) {
    // Bits 0..9 of the mask map to texts 19600..19609. A text that is empty shows as '?'.
    std::u16string s;
    for (int i = 0; i < 10; ++i) {
      if (!(mask & (1u << i))) continue;
      const std::u16string t = text(ctx_, 19600 + i);
      s += t.empty() ? u'?' : t[0];
    }
    return s;
  }
  // Spaces and commas separate letters. Each other character must match the first letter of one of
  // the ten texts, or the whole field is refused. An empty field gives mask 0, and repeated
  // letters set the same bit.
  bool readCategoryLetters(const std::u16string& s, uint32_t& mask) {
    mask = 0;
    for (char16_t ch : s) {
      if (ch == u' ' || ch == u',') continue;
      int found = -1;
      for (int i = 0; i < 10 && found < 0; ++i) {
        const std::u16string t = text(ctx_, 19600 + i);
        // The first matching text wins, so two texts starting with the same letter always give the
        // lower bit.
        if (!t.empty() && toupper(t[0]) == toupper(ch)) found = i;
      }
      if (found < 0) return false;
      mask |= 1u << found;
    }
    return true;
  }
  // Folds only ASCII a..z, so other letters must match exactly.
  static char16_t toupper(char16_t ch) { return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch; }
  void initCategory(DialogControls& c) {
    // Group headers sit 100 below kCtlSwCategory and exit labels 110 below it.
    for (int j = 0; j < 3; ++j) c.setText(kCtlSwCategory - 100 + j, label(ctx_, kTextGroups + j));
    for (int k = 0; k < 3; ++k) {
      c.setText(kCtlSwCategory - 110 + k, label(ctx_, kTextExit + k));
      const bool on = k < 2 || e_.threeWay();
      for (int j = 0; j < 3; ++j) {
        // Exit k uses ids 180 + 8k: three letter fields, then four state boxes. For example, exit
        // 2's third group is 196.
        c.setText(kCtlSwCategory + 8 * k + j, categoryLetters(e_.groups[k][j]));
        c.setEnabled(kCtlSwCategory + 8 * k + j, on);
      }
      for (int s = 0; s < 4; ++s) {
        c.setText(kCtlSwCategory + 8 * k + 3 + s, label(ctx_, kTextStates + s));
        // Box s shows bit kStateBits[s]; e.g. k=1, s=2 is id 193 and bit 2.
        c.setChecked(kCtlSwCategory + 8 * k + 3 + s, (e_.groups[k][3] & kStateBits[s]) != 0);
        c.setEnabled(kCtlSwCategory + 8 * k + 3 + s, on);
      }
    }
  }
  bool acceptCategory(DialogControls& c) {
    std::array<std::array<uint32_t, 4>, 3> g{};
    // Only two exits are read on a two-way element, so the third exit's groups and states are
    // stored as 0.
    for (int k = 0; k < (e_.threeWay() ? 3 : 2); ++k) {
      for (int j = 0; j < 3; ++j) {
        if (!readCategoryLetters(c.text(kCtlSwCategory + 8 * k + j), g[k][j])) {
          ctx_.messages.error(kMsgCategoryFailed, 8006);
          c.focus(kCtlSwCategory + 8 * k + j);
          return false;
        }
      }
      for (int s = 0; s < 4; ++s) {
        if (c.checked(kCtlSwCategory + 8 * k + 3 + s)) g[k][3] |= kStateBits[s];
      }
    }
    if (ctx_.switches.setCategory(e_.x, e_.y, e_.level, e_.index, g) != 0) {
      ctx_.messages.error(kMsgCategoryFailed, 8005);
      return false;
    }
    return true;
  }

  void initSignal(DialogControls& c) {
    for (int k = 0; k < 3; ++k) {
      // Expressions are shown only when the text context has an expressionText reader and the exit
      // has one stored.
      c.setText(kCtlSwExpression1 - 100 + k, label(ctx_, kTextExit + k));
      if (ctx_.text && ctx_.text->expressionText && !e_.expressions[k].empty())
        c.setText(kCtlSwExpression1 + k, ctx_.text->expressionText(e_.expressions[k]));
      c.setEnabled(kCtlSwExpression1 + k, k < 2 || e_.threeWay());
    }
    for (int b = 0; b < 6; ++b) {
      c.setText(kCtlSwConflict + b, label(ctx_, kTextConflict + b));
      c.setChecked(kCtlSwConflict + b, (e_.conflict & kConflictBits[b]) != 0);
    }
  }
  bool acceptSignal(DialogControls& c) {
    std::array<std::vector<uint32_t>, 3> x;
    // Blank expressions stay empty vectors. A non-blank one without a readExpression reader is
    // refused like one that fails to read.
    for (int k = 0; k < (e_.threeWay() ? 3 : 2); ++k) {
      const std::u16string s = c.text(kCtlSwExpression1 + k);
      if (s.find_first_not_of(u' ') == std::u16string::npos) continue;
      // The reader shows its own message when it refuses.
      if (!ctx_.text || !ctx_.text->readExpression || ctx_.text->readExpression(s, x[k]) != 0) {
        c.focus(kCtlSwExpression1 + k);
        return false;
      }
    }
    uint8_t rules = 0;
    for (int b = 0; b < 6; ++b) {
      // The six boxes are folded back into one byte through kConflictBits.
      if (c.checked(kCtlSwConflict + b)) rules |= kConflictBits[b];
    }
    if (ctx_.switches.setSignalState(e_.x, e_.y, e_.level, e_.index, x, rules) != 0) {
      ctx_.messages.error(kMsgSignalFailed, 8005);
      return false;
    }
    return true;
  }

  void initRules(DialogControls& c) {
    for (int k = 0; k < 6; ++k) {
      // Fields 2 and 5 (k % 3 == 2) belong to the third exit, so they are disabled on two-way
      // elements.
      const bool on = k % 3 < 2 || e_.threeWay();
      // Labels 0..2 use texts 15042..15044, and the depot labels 3..5 skip one text to use
      // 15046..15048.
      c.setText(kCtlSwList1 - 100 + k, label(ctx_, kTextRuleList + (k < 3 ? k : k + 1)));
      if (ctx_.text) {
        c.setText(kCtlSwList1 + k, k < 3 ? rulesText(e_.rules[k], ctx_.text->rules, true)
                                         : switchDepotTargetsText(e_.depotTargets[k - 3], ctx_.text->rules.depots));
      }
      c.setEnabled(kCtlSwList1 + k, on);
    }
    c.setText(kCtlSwCopy, label(ctx_, kTextCopy));
    c.setText(kCtlSwPaste, label(ctx_, kTextPaste));
  }
  bool acceptRules(DialogControls& c) {
    // Without a text context nothing can be read; the dialog stays open without a message.
    if (!ctx_.text) return false;
    std::array<RuleWords, 3> rules;
    std::array<std::vector<uint32_t>, 3> depots;
    for (int k = 0; k < (e_.threeWay() ? 3 : 2); ++k) {
      // A rule list of only blanks and line breaks is stored as an untouched RuleWords.
      const std::u16string s = c.text(kCtlSwList1 + k);
      if (s.find_first_not_of(u" \r\n") != std::u16string::npos &&
          readRulesText(s, kRulesCondition, ctx_.text->rules, rules[k]) != 0) {
        c.focus(kCtlSwList1 + k);
        return false;
      }
      const std::u16string d = c.text(kCtlSwList1 + 3 + k);
      // Depot target lists are passed to the reader even when blank.
      if (!readSwitchDepotTargets(d, ctx_.text->rules.depots, depots[k])) {
        ctx_.messages.error(kMsgRulesNotStored, 21028);
        c.focus(kCtlSwList1 + 3 + k);
        return false;
      }
    }
    const int r = ctx_.switches.setRuleLists(e_.x, e_.y, e_.level, e_.index, rules, depots);
    if (r != 0) {
      // Result 1 gets the rules-failed message with text 8005; any other nonzero result is
      // reported as not stored with text 21028.
      ctx_.messages.error(r == 1 ? kMsgRulesFailed : kMsgRulesNotStored, r == 1 ? 8005 : 21028);
      return false;
    }
    return true;
  }
  // Pasted settings fill the fields by position; lines that do not read as
  // a list stay out.
  void pasteRules(DialogControls& c, const std::vector<std::u16string>& lines) {
    // Line i fills field 230 + i; at most six lines are used.
    if (!ctx_.text) return;
    for (size_t i = 0; i < lines.size() && i < 6; ++i) {
      // Third-exit lines (2 and 5) are skipped on two-way elements, but they still hold their
      // positions.
      if (i % 3 == 2 && !e_.threeWay()) continue;
      long bare;
      // A line that reads as a whole number is never put into a list field.
      if (readWholeNumber(lines[i], bare)) continue;
      if (i < 3) {
        RuleWords w;
        if (!lines[i].empty() && readRulesText(lines[i], kRulesCondition, ctx_.text->rules, w) != 0) continue;
        // Fields receive the list written back out by rulesText, not the pasted line as given.
        c.setText(kCtlSwList1 + static_cast<int>(i), rulesText(w, ctx_.text->rules, true));
      } else {
        std::vector<uint32_t> d;
        if (!readSwitchDepotTargets(lines[i], ctx_.text->rules.depots, d)) continue;
        c.setText(kCtlSwList1 + static_cast<int>(i), switchDepotTargetsText(d, ctx_.text->rules.depots));
      }
    }
  }

  SwitchDialogContext& ctx_;
  SwitchElement& e_;
};

// Lays controls out top-down from y = 8 and sets the height from the final y. Random ends at 24
// for a height of 52; counting ends at 100 for 128.
DialogTemplate settingsTemplate(int number, int type) {
  DialogTemplate t{number, 320, 60, u"", {}};
  auto& c = t.controls;
  int y = 8;
  // Adds a label at x 8 (2 lower to line up with the text) and an edit at x 140, then moves down
  // one 16-unit row.
  auto row = [&](int labelId, int id, int w = 60) {
    c.push_back(dialogControl(ControlKind::Label, labelId, 8, y + 2, 130, 10));
    c.push_back(dialogControl(ControlKind::Edit, id, 140, y, w));
    y += 16;
  };
  switch (type) {
    case kSwitchCounting:
    case kSwitchRandom:
      c.push_back(dialogControl(ControlKind::Label, kCtlSwWeight1 - 100, 8, y + 2, 130, 10));
      // The three weight edits sit 44 apart at x 140, 184 and 228.
      for (int k = 0; k < 3; ++k) c.push_back(dialogControl(ControlKind::Edit, kCtlSwWeight1 + k, 140 + 44 * k, y, 40));
      y += 16;
      if (type == kSwitchCounting) {
        row(kCtlSwPassed - 100, kCtlSwPassed, 40);
        c.push_back(dialogControl(ControlKind::Label, kCtlSwResetTime1 - 100, 8, y, 130, 10));
        c.push_back(dialogControl(ControlKind::Label, kCtlSwResetPassed1 - 100, 140, y, 130, 10));
        // The two column headings take a 12-unit line; each of the three reset rows then takes 16.
        y += 12;
        for (int k = 0; k < 3; ++k) {
          c.push_back(dialogControl(ControlKind::Edit, kCtlSwResetTime1 + k, 8, y, 120));
          c.push_back(dialogControl(ControlKind::Edit, kCtlSwResetPassed1 + k, 140, y, 40));
          y += 16;
        }
      }
      break;
    case kSwitchCategory:
      for (int j = 0; j < 3; ++j)
        c.push_back(dialogControl(ControlKind::Label, kCtlSwCategory - 100 + j, 60 + 84 * j, y, 80, 10));
      y += 12;
      for (int k = 0; k < 3; ++k) {
        c.push_back(dialogControl(ControlKind::Label, kCtlSwCategory - 110 + k, 8, y + 2, 50, 10));
        for (int j = 0; j < 3; ++j)
          c.push_back(dialogControl(ControlKind::Edit, kCtlSwCategory + 8 * k + j, 60 + 84 * j, y, 80));
        y += 16;
        // Each exit uses 32 units: its letter fields, then its four state boxes 64 apart.
        for (int s = 0; s < 4; ++s)
          c.push_back(dialogControl(ControlKind::CheckBox, kCtlSwCategory + 8 * k + 3 + s, 60 + 64 * s, y, 62, 10));
        y += 16;
      }
      break;
    case kSwitchSignalState:
      for (int k = 0; k < 3; ++k) row(kCtlSwExpression1 - 100 + k, kCtlSwExpression1 + k, 172);
      for (int b = 0; b < 6; ++b) {
        c.push_back(
            dialogControl(ControlKind::CheckBox, kCtlSwConflict + b, 8 + 156 * (b / 3), y + 14 * (b % 3), 150, 10));
      }
      // The conflict boxes form two columns of three, 14 apart; 46 covers their 42 units with a
      // small gap.
      y += 46;
      break;
    default:
      for (int k = 0; k < 6; ++k) {
        c.push_back(dialogControl(ControlKind::Label, kCtlSwList1 - 100 + k, 8, y, 304, 10));
        y += 12;
        c.push_back(dialogControl(ControlKind::Edit, kCtlSwList1 + k, 8, y, 304, k < 3 ? 36 : 12,
                                  k < 3 ? uint32_t(kStyleMultiline) : 0u));
        y += k < 3 ? 40 : 16;
      }
      c.push_back(dialogControl(ControlKind::Button, kCtlSwCopy, 8, y, 80, 14));
      c.push_back(dialogControl(ControlKind::Button, kCtlSwPaste, 92, y, 80, 14));
      y += 20;
      break;
  }
  // 28 units are left below the content for the button row.
  t.height = y + 28;
  addButtonRow(t, true);
  return t;
}

// All rule-list types share one template number. ensure keeps the first template built, which is
// fine because the default layout does not depend on the type.
int settingsTemplateNumber(int type) {
  switch (type) {
    case kSwitchCounting: return kSwitchCountingDialog;
    case kSwitchRandom: return kSwitchRandomDialog;
    case kSwitchCategory: return kSwitchCategoryDialog;
    case kSwitchSignalState: return kSwitchSignalDialog;
    default: return kSwitchRulesDialog;
  }
}

}  // namespace

// A question without an element returns a default choice without opening anything.
ManualSwitchChoice runManualSwitchDialog(SwitchDialogContext& ctx, const ManualSwitchQuestion& q) {
  if (!q.element) return {};
  ensure(ctx.dialogs, manualTemplate());
  // Without showLevel the former level is taken as the element's own, so nothing is restored
  // afterwards.
  const int former = ctx.showLevel ? ctx.showLevel(q.element->level) : q.element->level;
  ManualDialog d(ctx, q);
  ctx.dialogs.run(DialogOwner::Default, kSwitchManualDialog, &d);
  // The old level is restored only when it differs from the element's level and a restoreLevel
  // callback exists.
  if (ctx.restoreLevel && former != q.element->level) ctx.restoreLevel(former);
  return d.choice;
}

bool runNewSwitch(SwitchDialogContext& ctx, int x, int y, int level) {
  const uint16_t word = ctx.switches.world().grid.symbolInRange(x, y, level);
  // Cell kind 0 means the cell's symbol has no switch; message 801 is raised with the
  // no-switch-cell text.
  if (!switchCellKind(word)) {
    ctx.messages.error(kMsgCreateFailed, kTextNoSwitchCell);
    return false;
  }
  ensure(ctx.dialogs, newTemplate());
  NewDialog d(ctx, x, y, level, word);
  ctx.dialogs.run(DialogOwner::Default, kSwitchTypeDialog, &d);
  // The views are told of the change only when an element was actually created.
  if (d.done) notifyChanged(ctx);
  return d.done;
}

bool runRenumberSwitch(SwitchDialogContext& ctx, int x, int y, int level) {
  const SwitchElement* e = ctx.switches.find(x, y, level, -1);
  // A cell with no element returns false without a message.
  if (!e) return false;
  ensure(ctx.dialogs, renumberTemplate());
  RenumberDialog d(ctx, x, y, level, e->number);
  ctx.dialogs.run(DialogOwner::Default, kSwitchRenumberDialog, &d);
  if (d.done) notifyChanged(ctx);
  return d.done;
}

bool runSwitchSettings(SwitchDialogContext& ctx, int x, int y, int level, int index) {
  SwitchElement* e = ctx.switches.find(x, y, level, index);
  // Manual and fixed types have no settings dialog. The fixed types are recognised as the range
  // kSwitchFixed1..kSwitchFixed3.
  if (!e || e->type == kSwitchManual || (e->type >= kSwitchFixed1 && e->type <= kSwitchFixed3)) return false;
  const int number = settingsTemplateNumber(e->type);
  ensure(ctx.dialogs, settingsTemplate(number, e->type));
  SettingsDialog d(ctx, *e);
  ctx.dialogs.run(DialogOwner::Default, number, &d);
  if (d.done) notifyChanged(ctx);
  return d.done;
}

}  // namespace velk
