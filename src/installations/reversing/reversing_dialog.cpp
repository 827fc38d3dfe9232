/*
 * Builds and runs two dialogs: the reversing point editor and the question for a train under
 * manual switching. runReversingDialog takes the direction pair from the cell's track form and
 * registers the template once. It then lets ReversingDialog fill the controls from the stored
 * point or from defaults. On OK, ReversingDialog reads and checks the fields, creates the point
 * and sets its values. Copy and Paste exchange settings through the context's clipboard using
 * ReversingPoints::settingsCopy and pasteSettings. runReversingManualDialog shows the train and
 * the choices and returns the ReversingChoice picked, AsComputed on Cancel.
 */
#include "installations/reversing/reversing_dialog.h"

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextCaption = 15270;     // "Reversing point at %i,%i,%+i"
constexpr int kTextNewCaption = 15271;
constexpr int kTextSelectedOnly = 15272, kTextAllButExcluded = 15273;
constexpr int kTextReverse = 15274, kTextPark = 15275, kTextSplit = 15276;
constexpr int kTextGoOn = 15277, kTextRearNumber = 15278, kTextReverseFirst = 15279, kTextKeepConsist = 15280;
constexpr int kTextHidden = 15289;
// Labels for the five value edits, in the same order as the values array in makeReversingDialog.
constexpr int kTextValueLabels[5] = {15281, 15282, 15283, 15284, 15291};
constexpr int kTextList1 = 15285, kTextList2 = 15286, kTextList3 = 15287, kTextList4 = 15288;
constexpr int kTextDirectionsLabel = 15290;
// Upper limit for each of the four waits; read refuses any larger value.
constexpr int kMaxWait = 3600;
constexpr int kTextCopy = 15152, kTextPaste = 15153;

// One bit pair per pair index. The first entry drives kCtlRpDirFirst and the second drives
// kCtlRpDirSecond, for both their labels and their checks.
constexpr uint16_t kPairs[4][2] = {{2, 1}, {8, 4}, {16, 32}, {64, 128}};

// Gives the position of a single-bit value, so 16 gives 4; any other value gives 0. The result
// offsets kTextDirections.
int bitPlace(unsigned bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return 0;
}

// Label kCtlRpCaption+0..4 sits left of each value edit, +5..8 above each list edit, and +9 before
// the direction boxes. Each kStyleGroupStart begins a radio group, so type and action are chosen
// separately.
DialogTemplate makeReversingDialog() {
  DialogTemplate t{kReversingDialog, 340, 380, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlRpSelectedOnly, 8, 6, 324, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlRpAllButExcluded, 8, 18, 324, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlRpCaption + 9, 8, 34, 120, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlRpDirFirst, 130, 34, 90, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlRpDirSecond, 224, 34, 90, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlRpReverse, 8, 50, 100, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlRpPark, 112, 50, 104, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlRpSplit, 220, 50, 112, 10));
  for (int k = 0; k < 4; ++k)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlRpGoOn + k, 8 + 164 * (k % 2), 64 + 12 * (k / 2), 160, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlRpHidden, 8, 88, 160, 10));
  // Values: split index, reverse wait, front wait, rear wait, park delay.
  const int values[] = {kCtlRpSplitIndex, kCtlRpReverseWait, kCtlRpFrontWait, kCtlRpRearWait, kCtlRpParkDelay};
  for (int k = 0; k < 5; ++k) {
    c.push_back(dialogControl(ControlKind::Label, kCtlRpCaption + k, 8, 106 + 16 * k, 250, 10));
    c.push_back(dialogControl(ControlKind::Edit, values[k], 262, 104 + 16 * k, 70));
  }
  for (int k = 0; k < 4; ++k) {
    c.push_back(dialogControl(ControlKind::Label, kCtlRpCaption + 5 + k, 8, 190 + 42 * k, 324, 10));
    c.push_back(dialogControl(ControlKind::Edit, kCtlRpList1 + k, 8, 202 + 42 * k, 324, 26, kStyleMultiline));
  }
  c.push_back(dialogControl(ControlKind::Button, kCtlRpCopy, 130, 360, 64, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlRpPaste, 198, 360, 64, 14));
  addButtonRow(t, true);
  return t;
}

class ReversingDialog : public DialogProcedure {
 public:
  ReversingDialog(ReversingDialogContext& ctx, int x, int y, int level, int pair)
      : ctx_(ctx), x_(x), y_(y), level_(level), pair_(pair) {}
  // Set only by a successful accept; runReversingDialog returns it as "something changed".
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const ReversingPoint* p = ctx_.points.at(x_, y_, level_);
    // A null point means the cell has none yet, so the new-point caption is used.
    c.setCaption(format(text(p ? kTextCaption : kTextNewCaption), x_, y_, level_));
    c.setText(kCtlRpSelectedOnly, text(kTextSelectedOnly));
    c.setText(kCtlRpAllButExcluded, text(kTextAllButExcluded));
    c.setText(kCtlRpReverse, text(kTextReverse));
    c.setText(kCtlRpPark, text(kTextPark));
    c.setText(kCtlRpSplit, text(kTextSplit));
    c.setText(kCtlRpGoOn, text(kTextGoOn));
    c.setText(kCtlRpRearNumber, text(kTextRearNumber));
    c.setText(kCtlRpReverseFirst, text(kTextReverseFirst));
    c.setText(kCtlRpKeepConsist, text(kTextKeepConsist));
    c.setText(kCtlRpHidden, text(kTextHidden));
    for (int k = 0; k < 5; ++k) c.setText(kCtlRpCaption + k, text(kTextValueLabels[k]));
    const int lists[4] = {kTextList1, kTextList2, kTextList3, kTextList4};
    for (int k = 0; k < 4; ++k) c.setText(kCtlRpCaption + 5 + k, text(lists[k]));
    c.setText(kCtlRpCaption + 9, text(kTextDirectionsLabel));
    c.setText(kCtlRpDirFirst, text(kTextDirections + bitPlace(kPairs[pair_][0])));
    c.setText(kCtlRpDirSecond, text(kTextDirections + bitPlace(kPairs[pair_][1])));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    c.setText(kCtlRpCopy, text(kTextCopy));
    c.setText(kCtlRpPaste, text(kTextPaste));
    // Copy and Paste are enabled only when the clipboard provides the matching function.
    c.setEnabled(kCtlRpCopy, static_cast<bool>(ctx_.clipboard.copy));
    c.setEnabled(kCtlRpPaste, static_cast<bool>(ctx_.clipboard.paste));

    // A new point starts with both directions of its pair set. An existing point replaces the
    // whole value, its directions included.
    ReversingPoint v;
    v.directions = static_cast<uint16_t>(kPairs[pair_][0] | kPairs[pair_][1]);
    if (p) v = *p;
    show(c, v);
    c.setText(kCtlRpList1, rulesText(v.excluded, ctx_.rules, true));
    c.setText(kCtlRpList1 + 1, rulesText(v.selected, ctx_.rules, true));
    c.setText(kCtlRpList1 + 2, ctx_.depots.text ? ctx_.depots.text(v.depotExcluded) : std::u16string());
    c.setText(kCtlRpList1 + 3, ctx_.depots.text ? ctx_.depots.text(v.depotSelected) : std::u16string());
    c.focus(kCtlRpSelectedOnly);
    return 0;
  }

  // The type, directions, action and values of v in the controls.
  void show(DialogControls& c, const ReversingPoint& v) {
    // All radios are cleared first so that exactly one type and one action radio end up checked,
    // which matters when show runs again after a paste.
    for (int id : {kCtlRpSelectedOnly, kCtlRpAllButExcluded, kCtlRpReverse, kCtlRpPark, kCtlRpSplit})
      c.setChecked(id, false);
    c.setChecked(v.type == kReversingSelectedOnly ? kCtlRpSelectedOnly : kCtlRpAllButExcluded, true);
    c.setChecked(kCtlRpDirFirst, v.directions & kPairs[pair_][0]);
    c.setChecked(kCtlRpDirSecond, v.directions & kPairs[pair_][1]);
    // When several action bits are set, split wins over park, and park wins over reverse.
    c.setChecked((v.action & kReversingSplit)  ? kCtlRpSplit
                 : (v.action & kReversingPark) ? kCtlRpPark
                                               : kCtlRpReverse,
                 true);
    c.setChecked(kCtlRpGoOn, v.action & 0x20);
    c.setChecked(kCtlRpRearNumber, v.action & 0x08);
    c.setChecked(kCtlRpReverseFirst, v.action & 0x100);
    c.setChecked(kCtlRpKeepConsist, v.action & kReversingKeepConsist);
    c.setChecked(kCtlRpHidden, v.decision & kReversingHidden);
    c.setText(kCtlRpSplitIndex, format(u"%i", v.splitIndex));
    c.setText(kCtlRpReverseWait, format(u"%u", v.reverseWait));
    c.setText(kCtlRpFrontWait, format(u"%u", v.frontWait));
    c.setText(kCtlRpRearWait, format(u"%u", v.rearWait));
    c.setText(kCtlRpParkDelay, format(u"%u", v.parkDelay));
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      accept(c);
    } else if (id == kCtlRpCopy) {
      // What the dialog holds, once every field reads.
      ReversingPoint v;
      // Nothing is copied unless every field reads; otherwise focus moves to the first failing
      // control.
      if (const int focus = read(c, v)) {
        c.focus(focus);
        return;
      }
      std::u16string lists[4];
      for (int k = 0; k < 4; ++k) {
        // Characters below 0x20, such as line breaks, are dropped so that each list fits on one
        // clipboard line.
        for (char16_t ch : trimmedField(c.text(kCtlRpList1 + k)))
          if (ch >= 0x20) lists[k].push_back(ch);
      }
      ctx_.clipboard.copy(u'R', ReversingPoints::settingsCopy(v, lists));
    } else if (id == kCtlRpPaste) {
      // Lines by their position; a switch's copy (V) brings its lists.
      char16_t type = 0;
      std::vector<std::u16string> lines;
      // Accepts only copies of type R or V; on failure the dialog stays as it was.
      if (!ctx_.clipboard.paste(u"RV", type, lines)) return;
      // The copy holds no directions and no hiding: the dialog's stay.
      ReversingPoint v;
      // Fields the copy does not carry keep the stored point's values. Directions and hiding come
      // from the current check boxes because pasteSettings does not set them.
      if (const ReversingPoint* old = ctx_.points.at(x_, y_, level_)) v = *old;
      v.directions = 0;
      if (c.checked(kCtlRpDirFirst)) v.directions |= kPairs[pair_][0];
      if (c.checked(kCtlRpDirSecond)) v.directions |= kPairs[pair_][1];
      v.decision = c.checked(kCtlRpHidden) ? v.decision | kReversingHidden : v.decision & ~kReversingHidden;
      std::u16string lists[4];
      ReversingPoints::pasteSettings(lines, v, lists);
      show(c, v);
      // The list edits receive the pasted text unparsed; it is checked only when Copy or OK calls
      // read.
      for (int k = 0; k < 4; ++k) c.setText(kCtlRpList1 + k, lists[k]);
    } else if (id == kCtlDialogCancel) {
      // Cancel ends with 2, and done stays false.
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpReversing);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpReversing; }

 private:
  // Reads the fields into v; 0 when right, else the control to focus.
  int read(DialogControls& c, ReversingPoint& v) {
    // Starting from the stored point keeps every bit the dialog does not edit. Only this pair's
    // direction bits are cleared and set again, so any other directions remain.
    if (const ReversingPoint* old = ctx_.points.at(x_, y_, level_)) v = *old;
    v.x = x_;
    v.y = y_;
    v.level = level_;
    v.type = c.checked(kCtlRpSelectedOnly) ? kReversingSelectedOnly : kReversingAllButExcluded;
    v.directions = static_cast<uint16_t>(v.directions & ~(kPairs[pair_][0] | kPairs[pair_][1]));
    if (c.checked(kCtlRpDirFirst)) v.directions |= kPairs[pair_][0];
    if (c.checked(kCtlRpDirSecond)) v.directions |= kPairs[pair_][1];
    // Clears the low action byte and bits 0x100 and 0x200, which the radios and option boxes then
    // set again.
    v.action &= ~(0xFFu | 0x300u);
    if (c.checked(kCtlRpPark)) v.action |= kReversingPark;
    if (c.checked(kCtlRpSplit)) v.action |= kReversingSplit;
    if (c.checked(kCtlRpGoOn)) v.action |= 0x20;
    if (c.checked(kCtlRpRearNumber)) v.action |= 0x08;
    if (c.checked(kCtlRpReverseFirst)) v.action |= 0x100;
    if (c.checked(kCtlRpKeepConsist)) v.action |= kReversingKeepConsist;
    v.decision = c.checked(kCtlRpHidden) ? v.decision | kReversingHidden : v.decision & ~kReversingHidden;
    long n = 0;
    // The split index must be a whole number from -200 to 200 inclusive.
    if (!readWholeNumber(trimmedField(c.text(kCtlRpSplitIndex)), n) || n < -200 || n > 200) {
      ctx_.messages.error(821, 8006);
      return kCtlRpSplitIndex;
    }
    v.splitIndex = static_cast<int32_t>(n);
    const std::pair<int, uint32_t*> waits[] = {{kCtlRpReverseWait, &v.reverseWait},
                                               {kCtlRpFrontWait, &v.frontWait},
                                               {kCtlRpRearWait, &v.rearWait},
                                               {kCtlRpParkDelay, &v.parkDelay}};
    for (const auto& [control, value] : waits) {
      // Each wait must read as unsigned and be at most kMaxWait; the loop stops at the first one
      // that fails.
      if (!unsignedField(c.text(control), n) || n > kMaxWait) {
        ctx_.messages.error(821, 8006);
        return control;
      }
      *value = static_cast<uint32_t>(n);
    }
    for (int k = 0; k < 2; ++k) {
      RuleWords& l = k == 0 ? v.excluded : v.selected;
      l.clear();
      const std::u16string text = trimmedField(c.text(kCtlRpList1 + k));
      // An empty edit leaves the list empty. A list that fails to parse returns its control
      // without a message here, because the rules context shows its own messages.
      if (!text.empty() && readRulesText(text, k == 0 ? kRulesCondition : kRulesReversing, ctx_.rules, l) != 0)
        return kCtlRpList1 + k;
    }
    for (int k = 0; k < 2; ++k) {
      DepotPairs& l = k == 0 ? v.depotExcluded : v.depotSelected;
      l.clear();
      const std::u16string text = trimmedField(c.text(kCtlRpList1 + 2 + k));
      // A non-empty depot list also fails when the context has no read function.
      if (!text.empty() && (!ctx_.depots.read || !ctx_.depots.read(text, l))) return kCtlRpList1 + 2 + k;
    }
    return 0;
  }

  void accept(DialogControls& c) {
    ReversingPoint v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    // A failed create reports an error and closes the dialog with 2, so done stays false.
    if (ctx_.points.create(x_, y_, level_, v.directions, v.type) != 0) {
      ctx_.messages.error(820, 8005);
      c.end(2);
      return;
    }
    // A failed setValues keeps the dialog open so the user can correct the values.
    if (ctx_.points.setValues(v) != 0) {
      ctx_.messages.error(758, 21028);
      return;
    }
    done = true;
    // changed is called only after the point has been created and its values set.
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  ReversingDialogContext& ctx_;
  int x_, y_, level_, pair_;
};

}  // namespace

namespace {

constexpr int kTextManualButtons = 15130;  // 15130..15132: end manual control, stop asking, pause
constexpr int kTextChoices = 15292;        // 15292..15294: pass, act keeping the consist, act as set
enum : int { kCtlRmInfo = 240, kCtlRmPass = 241, kCtlRmKeep = 242, kCtlRmComputed = 243, kCtlRmEndManual = 244 };

DialogTemplate makeManualDialog() {
  DialogTemplate t{kReversingManualDialog, 260, 118, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlRmInfo, 8, 6, 244, 10));
  // Three radios, kCtlRmPass to kCtlRmComputed, with only the first starting the group. They are
  // followed by the three command buttons, kCtlRmEndManual to +2, spaced 82 apart.
  for (int k = 0; k < 3; ++k)
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlRmPass + k, 8, 20 + 12 * k, 244, 10,
                              k ? 0u : uint32_t(kStyleGroupStart)));
  for (int k = 0; k < 3; ++k)
    c.push_back(dialogControl(ControlKind::Button, kCtlRmEndManual + k, 8 + 82 * k, 60, 78, 14));
  addButtonRow(t, true);
  return t;
}

// Keeps references to the question and the help function; runReversingManualDialog keeps both
// alive for the whole run.
class ManualDialog : public DialogProcedure {
 public:
  ManualDialog(DialogFramework& dialogs, const ReversingQuestion& q, const std::function<void(int)>& help)
      : dialogs_(dialogs), q_(q), help_(help) {}
  ReversingChoice choice = ReversingChoice::AsComputed;

  int onInit(DialogControls& c) override {
    const TextSource& t = dialogs_.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    // Reuses the editor's caption text, filled with the question's position.
    c.setCaption(format(text(kTextCaption), q_.x, q_.y, q_.level));
    c.setText(kCtlRmInfo, q_.train ? format(u"%u/%d", q_.train->line, q_.train->number) : std::u16string());
    for (int k = 0; k < 3; ++k) c.setText(kCtlRmPass + k, text(kTextChoices + k));
    c.setEnabled(kCtlRmKeep, q_.offerKeepConsist);
    // Preselects the computed choice when q_.computed is set, otherwise Pass.
    c.setChecked(q_.computed ? kCtlRmComputed : kCtlRmPass, true);
    for (int k = 0; k < 3; ++k) c.setText(kCtlRmEndManual + k, text(kTextManualButtons + k));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    c.focus(kCtlDialogOk);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    switch (id) {
      case kCtlDialogOk:
        // ActKeepConsist is returned only when it was offered; otherwise a checked Keep falls back
        // to AsComputed.
        choice = c.checked(kCtlRmPass)                          ? ReversingChoice::Pass
                 : c.checked(kCtlRmKeep) && q_.offerKeepConsist ? ReversingChoice::ActKeepConsist
                                                                : ReversingChoice::AsComputed;
        c.end(1);
        break;
      case kCtlDialogCancel:
        choice = ReversingChoice::AsComputed;
        c.end(2);
        break;
      case kCtlRmEndManual:
        choice = ReversingChoice::EndManual;
        c.end(1);
        break;
      case kCtlRmEndManual + 1:
        choice = ReversingChoice::StopAsking;
        c.end(1);
        break;
      case kCtlRmEndManual + 2:
        choice = ReversingChoice::Pause;
        c.end(1);
        break;
      case kCtlDialogHelp:
        if (help_) help_(kHelpReversingManual);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpReversingManual; }

 private:
  DialogFramework& dialogs_;
  const ReversingQuestion& q_;
  const std::function<void(int)>& help_;
};

}  // namespace

ReversingChoice runReversingManualDialog(DialogFramework& dialogs, const ReversingQuestion& q,
                                         const std::function<void(int topic)>& help) {
  // The template is added on first use only.
  if (!dialogs.templates().find(kReversingManualDialog)) dialogs.templates().add(makeManualDialog());
  ManualDialog d(dialogs, q, help);
  dialogs.run(DialogOwner::Default, kReversingManualDialog, &d);
  return d.choice;
}

bool runReversingDialog(ReversingDialogContext& ctx, int x, int y, int level) {
  // Returns false without showing anything for a cell outside the grid or one that holds no
  // reversing point.
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.points.cellWord(x, y, level);
  if (!isReversingCell(word)) return false;
  // Each two track forms share a pair; form 194 gives (194 - 192) / 2 = 1, so the dialog offers
  // directions 8 and 4.
  const int pair = (trackForm(word) - 192) / 2;
  if (!ctx.dialogs.templates().find(kReversingDialog)) ctx.dialogs.templates().add(makeReversingDialog());
  ReversingDialog d(ctx, x, y, level, pair);
  ctx.dialogs.run(DialogOwner::Default, kReversingDialog, &d);
  return d.done;
}

}  // namespace velk
