/*
 * Builds and runs two modal dialogs: the display options and the layout scale. Each run function
 * adds its dialog template to the framework's store only when that id is not there yet, then runs
 * a DialogProcedure subclass. onInit fills the texts and current values from the context, and OK
 * writes them back. The display dialog reads and flips the status-window switches through
 * displayToggleState and applyDisplayToggle. The scale dialog checks its number and stays open on
 * an error; each run function returns its procedure's flag once the modal run is over.
 */
#include "program/commands/display_dialogs.h"

#include <string>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"
#include "program/commands/display_toggles.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionDisplay = 1226, kCaptionScale = 1306;
constexpr int kTextNumberExpected = 8006;
// 18760..18776: the check boxes of the display options (by control),
// 18777, 18778 its labels; 18780, 18781: the scale dialog.
constexpr int kLabelsDisplay = 18760, kTextFrameRate = 18777, kTextTrainLabels = 18778;
constexpr int kTextScaleLabel = 18780, kTextScaleNote = 18781;

// The check boxes that turn a status-window toggle over: control, command.
struct ToggleBox {
  int control, command;
};
// Thirteen boxes, each tied to the toggle command whose state it shows; none is command 548, so
// passing no general settings never yields nullopt here.
constexpr ToggleBox kToggleBoxes[] = {
    {kCtlShowInfoMarks, 550}, {kCtlShowLogMarks, 551}, {kCtlShowContacts, 549}, {kCtlShowChangers, 540},
    {kCtlShowReversing, 555}, {kCtlShowTexts, 541},    {kCtlShowBallast, 552},  {kCtlShowWater, 553},
    {kCtlShowBus, 554},       {kCtlAnimations, 534},   {kCtlLabelLine, 545},    {kCtlLabelNumber, 546},
    {kCtlLabelWaiting, 547},
};

// The shown-or-hidden switches of hidden installations: "A" shows them.
struct HiddenBox {
  int control;
  const char* key;
};
constexpr HiddenBox kHiddenBoxes[] = {
    {kCtlHiddenSignals, "Sige"}, {kCtlHiddenLimits, "Lfst"}, {kCtlHiddenStops, "AnzHst"}};

DialogTemplate displayTemplate() {
  constexpr int w = 300, h = 222;
  TemplateBuilder b(kDisplayOptionsDialog, w, h);
  // Left column: the toggles of the status window; right column: hidden
  // installations and the train labels.
  for (int i = 0; i < 11; ++i) b.checkBox(kCtlShowInfoMarks + i, 8, 8 + 14 * i, 140);
  for (int i = 0; i < 3; ++i) b.checkBox(kCtlHiddenSignals + i, 154, 8 + 14 * i, 140);
  // Label 190 heads the three train-label boxes below it (controls 174..176 at y 70, 84, 98).
  b.label(190, 154, 56, 140, 10);
  for (int i = 0; i < 3; ++i) b.checkBox(kCtlLabelLine + i, 162, 70 + 14 * i, 132);
  b.label(191, 8, 168, 140, 10).edit(kCtlFrameRate, 154, 166, 40);
  addDialogButtons(b, w, h);
  return b.build();
}

DialogTemplate scaleTemplate() {
  constexpr int w = 220, h = 80;
  TemplateBuilder b(kScaleDialog, w, h);
  b.label(190, 8, 10, 150, 10).edit(kCtlScale, 164, 8, 48).label(191, 8, 28, 204, 20);
  addDialogButtons(b, w, h);
  return b.build();
}

// OK, Cancel, Help and the caption of both dialogs.
void setCommonTexts(DialogControls& c, const TextSource& t, int caption) {
  // TextSource::text takes an unsigned id, hence the cast of the caption number.
  c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(caption))));
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

class DisplayDialog : public DialogProcedure {
 public:
  explicit DisplayDialog(DisplayDialogContext& ctx) : ctx_(ctx) {}
  bool applied = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    setCommonTexts(c, t, kCaptionDisplay);
    // Labels for all 17 boxes 160..176 come from texts 18760..18776 in the same order, so adding a
    // box means adding a text at the matching offset.
    for (int i = 0; i < 17; ++i) c.setText(kCtlShowInfoMarks + i, t.text(static_cast<uint32_t>(kLabelsDisplay + i)));
    c.setText(190, t.text(kTextTrainLabels));
    c.setText(191, t.text(kTextFrameRate));
    const Options& o = ctx_.options;
    for (const ToggleBox& b : kToggleBoxes)
      c.setChecked(b.control, displayToggleState(b.command, o, nullptr).value_or(false));
    // Only the exact value "A" checks the box; an empty or any other value leaves it unchecked.
    for (const HiddenBox& b : kHiddenBoxes) c.setChecked(b.control, o.raw(b.key) == u"A");
    c.setChecked(kCtlSelectionShown, ctx_.selectionVisible);
    c.setText(kCtlFrameRate, format(u"%d", o.frameRate));
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      apply(c);
      applied = true;
      // applied is set before end(1), so runDisplayOptionsDialog reports true only for OK, never
      // for Cancel or a close.
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpDisplayOptions);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpDisplayOptions; }

 private:
  void apply(DialogControls& c) {
    Options& o = ctx_.options;
    // A toggle is turned over only where the box differs, so that the
    // letters of a switch keep their own case and position.
    for (const ToggleBox& b : kToggleBoxes)
      if (displayToggleState(b.command, o, nullptr).value_or(false) != c.checked(b.control))
        applyDisplayToggle(b.command, o, nullptr);
    // Each hidden switch is rewritten as "A" or "S" even when its box is unchanged, so any other
    // stored value is replaced on OK.
    for (const HiddenBox& b : kHiddenBoxes) o.setRaw(b.key, c.checked(b.control) ? u"A" : u"S");
    ctx_.selectionVisible = c.checked(kCtlSelectionShown);
    long rate = 0;
    // A non-number or a rate outside 1..60, for example "0" or "75", silently keeps the current
    // rate while the other choices are still applied.
    if (readWholeNumber(c.text(kCtlFrameRate), rate) && rate >= 1 && rate <= 60) o.frameRate = static_cast<int>(rate);
  }
  DisplayDialogContext& ctx_;
};

class ScaleDialog : public DialogProcedure {
 public:
  explicit ScaleDialog(ScaleDialogContext& ctx) : ctx_(ctx) {}
  bool changed = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    setCommonTexts(c, t, kCaptionScale);
    c.setText(190, t.text(kTextScaleLabel));
    c.setText(191, t.text(kTextScaleNote));
    c.setText(kCtlScale, format(u"%u", ctx_.layout.scale));
    c.focus(kCtlScale);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      long v = 0;
      // Both errors fall through to the refocus below, leaving the dialog open with the field
      // selected; only a valid value returns early.
      if (!readWholeNumber(c.text(kCtlScale), v)) {
        ctx_.messages.error(kErrorNotANumber, kTextNumberExpected);
      } else if (v < kScaleMin || v > kScaleMax) {
        ctx_.messages.error(kErrorScaleRange, kTextScaleRange);
      } else {
        // Compared before storing, so OK on the unchanged value returns false although the dialog
        // closed with OK.
        changed = ctx_.layout.scale != static_cast<uint32_t>(v);
        ctx_.layout.scale = static_cast<uint32_t>(v);
        c.end(1);
        return;
      }
      c.focus(kCtlScale);
      c.selectAllText(kCtlScale);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpScale);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpScale; }

 private:
  ScaleDialogContext& ctx_;
};

}  // namespace

bool runDisplayOptionsDialog(DisplayDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kDisplayOptionsDialog)) ctx.dialogs.templates().add(displayTemplate());
  DisplayDialog d(ctx);
  // The run's end code is not used; the result comes only from the procedure's flag.
  ctx.dialogs.run(DialogOwner::Default, kDisplayOptionsDialog, &d);
  return d.applied;
}

bool runScaleDialog(ScaleDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kScaleDialog)) ctx.dialogs.templates().add(scaleTemplate());
  ScaleDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kScaleDialog, &d);
  return d.changed;
}

}  // namespace velk
