/*
 * Builds and runs the dialog that edits the train changer on one grid cell. runChangerDialog
 * checks the cell, derives the direction pair from its track form, registers the template once and
 * runs a ChangerDialog. onInit fills the fields from the existing changer, or from defaults for a
 * new one. onCommand handles copy, paste, help and the buttons, and accept writes the name,
 * directions and rules back through TrainChangers. The done flag carries the outcome back to the
 * caller.
 */
#include "installations/changers/changer_dialog.h"

#include <algorithm>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/rules/field_text.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "trains/names.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextDirections = 19800;  // + bit place
constexpr int kTextCaption = 15260;     // "Train changer at %i,%i,%+i"
constexpr int kTextNewCaption = 15261;
constexpr int kTextName = 15262;
constexpr int kTextDirectionsLabel = 15263;
constexpr int kTextRules = 15264;
constexpr int kTextCopy = 15152, kTextPaste = 15153;

// The two directions of each changer cell pair (N-S, W-E, SE-NW, SW-NE).
constexpr uint16_t kPairs[4][2] = {{2, 1}, {8, 4}, {16, 32}, {64, 128}};

// Position of a single set bit, used to pick a direction label: bit 16 gives 4, so the label is
// text 19804. A value that is not one bit gives 0.
int bitPlace(unsigned bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return 0;
}

// Dialog units, 330 by 176; the caption stays empty here and is set in onInit. The three labels
// take consecutive ids from kCtlChangerCaption.
DialogTemplate makeChangerDialog() {
  DialogTemplate t{kChangerDialog, 330, 176, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlChangerCaption, 8, 8, 100, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlChangerName, 110, 6, 120));
  c.push_back(dialogControl(ControlKind::Label, kCtlChangerCaption + 1, 8, 26, 120, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlChangerDirFirst, 130, 26, 90, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlChangerDirSecond, 224, 26, 90, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlChangerCaption + 2, 8, 44, 314, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlChangerRules, 8, 56, 314, 90, kStyleMultiline));
  c.push_back(dialogControl(ControlKind::Button, kCtlChangerCopy, 130, 156, 64, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlChangerPaste, 198, 156, 64, 14));
  addButtonRow(t, true);
  return t;
}

class ChangerDialog : public DialogProcedure {
 public:
  ChangerDialog(ChangerDialogContext& ctx, int x, int y, int level, int pair)
      : ctx_(ctx), x_(x), y_(y), level_(level), pair_(pair) {}
  // Set only by a successful accept; runChangerDialog returns it.
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    const TrainChanger* w = ctx_.changers.at(x_, y_, level_);
    // Both caption texts get x, y and level; text 15261 is used when the cell has no changer yet.
    c.setCaption(format(text(w ? kTextCaption : kTextNewCaption), x_, y_, level_));
    c.setText(kCtlChangerCaption, text(kTextName));
    c.setText(kCtlChangerCaption + 1, text(kTextDirectionsLabel));
    c.setText(kCtlChangerCaption + 2, text(kTextRules));
    c.setText(kCtlChangerDirFirst, text(kTextDirections + bitPlace(kPairs[pair_][0])));
    c.setText(kCtlChangerDirSecond, text(kTextDirections + bitPlace(kPairs[pair_][1])));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    c.setText(kCtlChangerCopy, text(kTextCopy));
    c.setText(kCtlChangerPaste, text(kTextPaste));
    c.setEnabled(kCtlChangerCopy, static_cast<bool>(ctx_.clipboard.copy));
    c.setEnabled(kCtlChangerPaste, static_cast<bool>(ctx_.clipboard.paste));
    // A new changer starts with both directions of the cell's pair checked.
    const uint16_t dirs = w ? w->directions : static_cast<uint16_t>(kPairs[pair_][0] | kPairs[pair_][1]);
    c.setText(kCtlChangerName, w ? w->name : std::u16string());
    c.setChecked(kCtlChangerDirFirst, dirs & kPairs[pair_][0]);
    c.setChecked(kCtlChangerDirSecond, dirs & kPairs[pair_][1]);
    c.setText(kCtlChangerRules, w ? rulesText(w->rules, ctx_.rules, true) : std::u16string());
    c.focus(kCtlChangerName);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      accept(c);
    } else if (id == kCtlChangerCopy) {
      // The rules as typed, once they read.
      RuleWords words;
      const std::u16string rules = trimmedField(c.text(kCtlChangerRules));
      // An empty rules field is copied empty without being read. A list that fails to read moves
      // the focus to the field and copies nothing.
      if (!rules.empty() && readRulesText(rules, kRulesChanger, ctx_.rules, words) != 0) {
        c.focus(kCtlChangerRules);
        return;
      }
      // Copied as type D; the rules go out as rulesText writes them from the words just read.
      ctx_.clipboard.copy(u'D', TrainChangers::settingsCopy(trimmedField(c.text(kCtlChangerName)),
                                                            rules.empty() ? rules : rulesText(words, ctx_.rules)));
    } else if (id == kCtlChangerPaste) {
      // The rules from a copy of a time point, a changer or a signal timer;
      // the name only from a changer's.
      char16_t type = 0;
      std::vector<std::u16string> lines;
      // The accepted types are T, D and A; when paste reports false the fields stay untouched.
      if (!ctx_.clipboard.paste(u"TDA", type, lines)) return;
      // Padding to two lines means a copy with fewer lines sets empty fields instead of indexing
      // past the end.
      lines.resize(std::max<size_t>(lines.size(), 2));
      if (type == u'D') c.setText(kCtlChangerName, lines[0]);
      c.setText(kCtlChangerRules, lines[1]);
    } else if (id == kCtlDialogCancel) {
      // End code 2 closes without a change; a successful accept ends with 1.
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpChanger);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpChanger; }

 private:
  void accept(DialogControls& c) {
    const TrainChanger* old = ctx_.changers.at(x_, y_, level_);
    // Direction bits outside this cell's pair are kept from the old changer; only the pair's two
    // bits follow the check boxes. Example: old 0xFF and pair 1 (8, 4), first unchecked, second
    // checked: 0xFF & ~12 = 0xF3, then | 4 = 0xF7.
    uint16_t dirs = old ? old->directions : 0;
    dirs = static_cast<uint16_t>(dirs & ~(kPairs[pair_][0] | kPairs[pair_][1]));
    if (c.checked(kCtlChangerDirFirst)) dirs |= kPairs[pair_][0];
    if (c.checked(kCtlChangerDirSecond)) dirs |= kPairs[pair_][1];
    // The rules are read first: a refused list leaves the changer as it was.
    RuleWords words;
    const std::u16string rules = trimmedField(c.text(kCtlChangerRules));
    if (!rules.empty() && readRulesText(rules, kRulesChanger, ctx_.rules, words) != 0) {
      c.focus(kCtlChangerRules);
      return;
    }
    const std::u16string name = trimmedField(c.text(kCtlChangerName));
    // An existing changer keeps its form; a new one takes the build form from the settings.
    const uint32_t form = old ? old->form : ctx_.changers.settings.buildForm;
    // create returns 2 and 3 from its name check, 12 for a name another changer uses and 10 when
    // the list is full. Any other code, such as 5 for a cell that is no changer cell, closes the
    // dialog.
    switch (ctx_.changers.create(x_, y_, level_, form, dirs, name)) {
      case 0: break;
      case 2:
        ctx_.messages.error(811, 21040);
        c.focus(kCtlChangerName);
        return;
      case 3: {
        std::u16string bad;
        // Finds the first character isNameChar refuses, to name it in message 812; it stays empty
        // when there is none.
        for (char16_t ch : name) {
          if (!isNameChar(ch)) {
            bad = std::u16string(1, ch);
            break;
          }
        }
        ctx_.messages.error(812, 21041, bad);
        c.focus(kCtlChangerName);
        return;
      }
      case 10:
        ctx_.messages.error(813, 21044);
        c.end(2);
        return;
      case 12:
        ctx_.messages.error(815, 21045);
        c.focus(kCtlChangerName);
        return;
      default:
        ctx_.messages.error(814, 8005);
        c.end(2);
        return;
    }
    // Runs after create, so the changer exists at this position. create carried the old rules
    // over, and here they are replaced by the words read, which are empty when the field was
    // empty.
    if (ctx_.changers.setRules(x_, y_, level_, words) != 0) {
      ctx_.messages.error(814, 8005);
      c.end(2);
      return;
    }
    done = true;
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  ChangerDialogContext& ctx_;
  int x_, y_, level_, pair_;
};

}  // namespace

bool runChangerDialog(ChangerDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  const uint16_t word = ctx.changers.cellWord(x, y, level);
  if (!isChangerCell(word)) return false;
  // Changer track forms are 200..207, two per pair: 200 and 201 give pair 0, 206 and 207 give pair
  // 3.
  const int pair = (trackForm(word) - 200) / 2;
  // The template is added on first use and reused by later calls.
  if (!ctx.dialogs.templates().find(kChangerDialog)) ctx.dialogs.templates().add(makeChangerDialog());
  ChangerDialog d(ctx, x, y, level, pair);
  ctx.dialogs.run(DialogOwner::Default, kChangerDialog, &d);
  return d.done;
}

}  // namespace velk
