/*
 * Builds and runs the dialog that edits the sound point on one grid cell. runSoundPointDialog
 * checks the cell and works out which of four direction pairs the cell's form covers. It registers
 * the dialog template on first use and runs a SoundPointDialog procedure. onInit fills the
 * controls from the stored point, or from defaults for a new one. accept reads them back, merges
 * the pair's two direction bits into the stored mask and passes the point to SoundPoints::create.
 * The done flag carries success back to the caller.
 */
#include "installations/soundpoints/soundpoint_dialog.h"

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"

namespace velk {

namespace {

// Label and choice texts sit at consecutive numbers, so onInit adds the choice index to each base.
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextCaption = 15300, kTextNewCaption = 15301;
constexpr int kTextHorn = 15302;  // label, then the three choices
constexpr int kTextBell = 15306;  // label, then the four choices
constexpr int kTextDirectionsLabel = 15311, kTextRules = 15312;
constexpr int kTextTrains = 15313;  // the three choices

// The two directions of each sound-point cell pair (N-S, W-E, SE-NW, SW-NE).
constexpr uint32_t kPairs[4][2] = {{2, 1}, {8, 4}, {16, 32}, {64, 128}};
// Each entry is the exact masked flag value of the radio at that index, with index 0 meaning none.
// onInit checks a radio by equality with its entry, and accept ORs in the entry of the checked
// one.
constexpr uint32_t kHornParts[3] = {0, kSoundPointHorn, kSoundPointHorn | kSoundPointHornHold};
constexpr uint32_t kBellParts[4] = {0, kSoundPointBell, kSoundPointBellStop, kSoundPointBellEndless};
constexpr uint32_t kTrainParts[3] = {0, kSoundPointOnlyMatching, kSoundPointNotMatching};

// Gives the position of a single-bit value, for example 16 gives 4 and 128 gives 7, so the
// direction label becomes kTextDirections plus that position. Any other value falls back to 0, the
// same as bit 1.
int bitPlace(uint32_t bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return 0;
}

// Only the first radio of a set gets the group-start style, so each radio set acts as its own
// group.
ControlTemplate radio(int id, int x, int y, int w, bool first) {
  return dialogControl(ControlKind::RadioButton, id, x, y, w, 10, first ? kStyleGroupStart : 0u);
}

// Stacks the horn, bell, direction, train and rules sections from top to bottom. The four labels
// use kCtlSoundCaption plus 0 to 3 in the order onInit fills them.
DialogTemplate makeSoundPointDialog() {
  DialogTemplate t{kSoundPointDialog, 330, 262, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlSoundCaption, 8, 8, 150, 10));
  for (int i = 0; i < 3; ++i) c.push_back(radio(kCtlSoundHorn + i, 16, 20 + 12 * i, 300, i == 0));
  c.push_back(dialogControl(ControlKind::Label, kCtlSoundCaption + 1, 8, 60, 150, 10));
  for (int i = 0; i < 4; ++i) c.push_back(radio(kCtlSoundBell + i, 16, 72 + 12 * i, 300, i == 0));
  c.push_back(dialogControl(ControlKind::Label, kCtlSoundCaption + 2, 8, 124, 100, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlSoundDirFirst, 110, 124, 90, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlSoundDirSecond, 204, 124, 90, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlSoundCaption + 3, 8, 142, 150, 10));
  for (int i = 0; i < 3; ++i) c.push_back(radio(kCtlSoundTrains + i, 16, 154 + 12 * i, 300, i == 0));
  c.push_back(dialogControl(ControlKind::Edit, kCtlSoundRules, 8, 192, 314, 44, kStyleMultiline | kStyleGroupStart));
  addButtonRow(t, true);
  return t;
}

class SoundPointDialog : public DialogProcedure {
 public:
  // pair is 0 to 3 and indexes kPairs; runSoundPointDialog computes it from the cell form.
  SoundPointDialog(SoundPointDialogContext& ctx, int x, int y, int level, int pair)
      : ctx_(ctx), x_(x), y_(y), level_(level), pair_(pair) {}
  // Set only after create has succeeded; runSoundPointDialog returns it.
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const SoundPoint* p = ctx_.points.at(x_, y_, level_);
    c.setCaption(format(text(p ? kTextCaption : kTextNewCaption), x_, y_, level_));
    c.setText(kCtlSoundCaption, text(kTextHorn));
    c.setText(kCtlSoundCaption + 1, text(kTextBell));
    c.setText(kCtlSoundCaption + 2, text(kTextDirectionsLabel));
    c.setText(kCtlSoundCaption + 3, text(kTextRules));
    for (int i = 0; i < 3; ++i) c.setText(kCtlSoundHorn + i, text(kTextHorn + 1 + i));
    for (int i = 0; i < 4; ++i) c.setText(kCtlSoundBell + i, text(kTextBell + 1 + i));
    for (int i = 0; i < 3; ++i) c.setText(kCtlSoundTrains + i, text(kTextTrains + i));
    c.setText(kCtlSoundDirFirst, text(kTextDirections + bitPlace(kPairs[pair_][0])));
    c.setText(kCtlSoundDirSecond, text(kTextDirections + bitPlace(kPairs[pair_][1])));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    // A new point starts with horn only and with both directions of this cell's pair.
    const uint32_t flags = p ? p->flags : kSoundPointHorn;
    const uint32_t dirs = p ? p->directions : (kPairs[pair_][0] | kPairs[pair_][1]);
    // For example, flags 0x03 check the third horn radio. Flags holding only the hold bit match no
    // entry and leave all three unchecked.
    for (int i = 0; i < 3; ++i)
      c.setChecked(kCtlSoundHorn + i, (flags & (kSoundPointHorn | kSoundPointHornHold)) == kHornParts[i]);
    const uint32_t bell = flags & (kSoundPointBell | kSoundPointBellStop | kSoundPointBellEndless);
    for (int i = 0; i < 4; ++i) c.setChecked(kCtlSoundBell + i, bell == kBellParts[i]);
    for (int i = 0; i < 3; ++i) c.setChecked(kCtlSoundTrains + i, (flags & kSoundPointRuleFlags) == kTrainParts[i]);
    // The checkboxes show only this pair's two bits; accept keeps every other bit of the mask.
    c.setChecked(kCtlSoundDirFirst, dirs & kPairs[pair_][0]);
    c.setChecked(kCtlSoundDirSecond, dirs & kPairs[pair_][1]);
    c.setText(kCtlSoundRules, p ? rulesText(p->rules, ctx_.rules, true) : std::u16string());
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk)
      accept(c);
    else if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp && ctx_.help)
      ctx_.help(kHelpSoundPoint);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSoundPoint; }

 private:
  void accept(DialogControls& c) {
    // The radio groups allow one checked choice each, so flags gets one horn part, one bell part
    // and one train part.
    uint32_t flags = 0;
    for (int i = 0; i < 3; ++i)
      if (c.checked(kCtlSoundHorn + i)) flags |= kHornParts[i];
    for (int i = 0; i < 4; ++i)
      if (c.checked(kCtlSoundBell + i)) flags |= kBellParts[i];
    for (int i = 0; i < 3; ++i)
      if (c.checked(kCtlSoundTrains + i)) flags |= kTrainParts[i];
    // With no horn and no bell the point would do nothing and create would refuse it, so the
    // dialog stays open after the message.
    if (!(flags & (kSoundPointHorn | kSoundPointBell | kSoundPointBellStop | kSoundPointBellEndless))) {
      ctx_.messages.error(306, 18031);
      return;
    }
    // Takes the mask from the point as it stands now. For pair 1 (8, 4) and an old mask 0xFF,
    // clearing gives 0xF3, and checking only the first box gives 0xFB.
    const SoundPoint* old = ctx_.points.at(x_, y_, level_);
    uint32_t dirs = old ? old->directions : 0;
    dirs &= ~(kPairs[pair_][0] | kPairs[pair_][1]);
    if (c.checked(kCtlSoundDirFirst)) dirs |= kPairs[pair_][0];
    if (c.checked(kCtlSoundDirSecond)) dirs |= kPairs[pair_][1];
    SoundPoint p;
    p.x = x_;
    p.y = y_;
    p.level = level_;
    p.flags = flags;
    p.directions = dirs;
    // create clamps the form to the cell's maximum.
    p.form = old ? old->form : ctx_.points.buildForm;
    // The edit is parsed even when all trains is chosen. Empty text leaves the rule list empty,
    // and a parse failure keeps the dialog open with the edit focused.
    const std::u16string rules = trimmedField(c.text(kCtlSoundRules));
    if (!rules.empty() && readRulesText(rules, kRulesCondition, ctx_.rules, p.rules) != 0) {
      c.focus(kCtlSoundRules);
      return;
    }
    // On failure the dialog closes with code 2 and done stays false.
    if (ctx_.points.create(p) != 0) {
      ctx_.messages.error(307, 18030);
      c.end(2);
      return;
    }
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  SoundPointDialogContext& ctx_;
  int x_, y_, level_, pair_;
};

}  // namespace

// Returns false without opening anything for positions outside the grid or cells that are not
// sound-point cells.
bool runSoundPointDialog(SoundPointDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.points.cellWord(x, y, level);
  if (!isSoundPointCell(word)) return false;
  // Forms 128 to 135 map two per pair: 128 and 129 give 0, and 134 and 135 give 3.
  const int pair = (trackForm(word) - 128) / 2;
  // The template is built only the first time; later runs find and reuse it.
  if (!ctx.dialogs.templates().find(kSoundPointDialog)) ctx.dialogs.templates().add(makeSoundPointDialog());
  SoundPointDialog d(ctx, x, y, level, pair);
  ctx.dialogs.run(DialogOwner::Default, kSoundPointDialog, &d);
  return d.done;
}

}  // namespace velk
