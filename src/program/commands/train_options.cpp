/*
 * Builds and runs the train options dialog. The template holds three label check boxes, two
 * captions and two number fields, and it is added to the framework's templates the first time.
 * TrainOptionsDialog fills the template from the options and writes back only after OK passes both
 * range checks. The check boxes map to bits of trainLabelBits, the length goes into a raw option
 * string and the brake factor into its field, and runTrainOptionsDialog reports through applied
 * whether anything was written.
 */
#include "program/commands/train_options.h"

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"
#include "program/commands/display_toggles.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionTrainOptions = 1319;
// 18890..18894: the three label choices, the length, the brake factor;
// 18895, 18896: their range errors.
constexpr int kTextLabels = 18890;
constexpr int kTextLengthRange = 18895, kTextBrakeRange = 18896;
constexpr int kMessageRange = 376;

// Positions and sizes are in dialog units. Label controls 190 and 191 carry the captions of the
// length and brake factor fields, and addButtonRow appends the OK, Cancel and Help row.
DialogTemplate makeTrainOptions() {
  DialogTemplate t{kTrainOptionsDialog, 300, 118, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlTrainLabelLine, 8, 8, 284, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlTrainLabelWaiting, 20, 22, 272, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlTrainLabelOverview, 20, 36, 272, 10));
  c.push_back(dialogControl(ControlKind::Label, 190, 20, 54, 220, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTrainLabelLength, 244, 52, 48));
  c.push_back(dialogControl(ControlKind::Label, 191, 8, 76, 232, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTrainBrakeFactor, 244, 74, 48));
  addButtonRow(t, true);
  return t;
}

class TrainOptionsDialog : public DialogProcedure {
 public:
  TrainOptionsDialog(DialogFramework& fw, Messages& m, Options& o) : fw_(fw), messages_(m), o_(o) {}
  bool applied = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = fw_.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionTrainOptions)));
    // The five controls are listed in the order of their texts, so text kTextLabels + i lands on
    // ids[i].
    const int ids[5] = {kCtlTrainLabelLine, kCtlTrainLabelWaiting, kCtlTrainLabelOverview, 190, 191};
    for (int i = 0; i < 5; ++i) c.setText(ids[i], t.text(static_cast<uint32_t>(kTextLabels + i)));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    const unsigned bits = trainLabelBits(o_);
    c.setChecked(kCtlTrainLabelLine, bits & 0x01);
    c.setChecked(kCtlTrainLabelWaiting, bits & 0x02);
    c.setChecked(kCtlTrainLabelOverview, bits & 0x20);
    c.setText(kCtlTrainLabelLength, format(u"%d", trainLabelLength(o_)));
    c.setText(kCtlTrainBrakeFactor, format(u"%d", o_.brakeFactor));
    return kCtlTrainLabelLine;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp)
      fw_.showHelp(kHelpTrainOptions);
    else if (id == kCtlDialogOk) {
      // Both fields are checked before anything is written, so a refused entry leaves the options
      // untouched.
      long length = 0, brake = 0;
      if (!readWholeNumber(c.text(kCtlTrainLabelLength), length) || length < 0 || length > 255) {
        refuse(c, kCtlTrainLabelLength, kTextLengthRange);
        return;
      }
      if (!readWholeNumber(c.text(kCtlTrainBrakeFactor), brake) || brake < 1 || brake > 5000) {
        refuse(c, kCtlTrainBrakeFactor, kTextBrakeRange);
        return;
      }
      // The label bits of this dialog change; any other bit stays.
      unsigned bits = trainLabelBits(o_) & ~0x23u;
      // Example: with bits 0x47 and only Waiting and Overview checked, 0x47 & ~0x23 gives 0x44,
      // then | 0x02 | 0x20 gives 0x66.
      if (c.checked(kCtlTrainLabelLine)) bits |= 0x01;
      if (c.checked(kCtlTrainLabelWaiting)) bits |= 0x02;
      if (c.checked(kCtlTrainLabelOverview)) bits |= 0x20;
      setTrainLabelBits(o_, bits);
      // The length is stored as decimal text under its raw option name, while the brake factor is
      // an int field.
      o_.setRaw("ZugTxteZei", format(u"%d", static_cast<int>(length)));
      o_.brakeFactor = static_cast<int>(brake);
      // runTrainOptionsDialog reads this after the run; Cancel leaves it false.
      applied = true;
      c.end(1);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTrainOptions; }

 private:
  // Shows the range error, then focuses the offending field with its text selected so that typing
  // replaces it; the dialog stays open.
  void refuse(DialogControls& c, int control, int text) {
    messages_.error(kMessageRange, text);
    c.focus(control);
    c.selectAllText(control);
  }
  DialogFramework& fw_;
  Messages& messages_;
  Options& o_;
};

}  // namespace

bool runTrainOptionsDialog(DialogFramework& dialogs, Messages& messages, Options& options) {
  // The template is added only when the framework has none with this number, so repeated runs
  // reuse it.
  if (!dialogs.templates().find(kTrainOptionsDialog)) dialogs.templates().add(makeTrainOptions());
  TrainOptionsDialog d(dialogs, messages, options);
  dialogs.run(DialogOwner::Default, kTrainOptionsDialog, &d);
  return d.applied;
}

}  // namespace velk
