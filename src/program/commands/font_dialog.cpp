/*
 * Shows one button and one sample line per font, with each sample drawn in its own font. Every
 * button except Help ends the modal run with its control id. runFontDialog loops on that id: it
 * asks the platform chooser for a new font or resets all of them, stores the result straight into
 * the options and opens the dialog again so the samples show it. The return value compares the
 * fonts with a copy taken before the loop.
 */
#include "program/commands/font_dialog.h"

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionFonts = 1311;
// The captions of buttons 120..127 (one per font) and of the reset button.
constexpr int kTextFontSymbols = 18790, kTextFontSymbolsZoomed = 18791, kTextFontFixedSmall = 18792,
              kTextFontSmall = 18793, kTextFontVariableE = 18794, kTextFontFixedE = 18795, kTextFontFixedDialog = 18796,
              kTextFontStandard = 18797, kTextFontReset = 18798;
// Indexed by font number, in the order of the font enum, so button 120 + i is labelled for font i.
constexpr int kButtonTexts[kFontCount] = {kTextFontSymbols,     kTextFontSymbolsZoomed, kTextFontFixedSmall,
                                          kTextFontSmall,       kTextFontVariableE,     kTextFontFixedE,
                                          kTextFontFixedDialog, kTextFontStandard};

DialogTemplate fontTemplate() {
  // With eight fonts h = 8 + 18 * 8 + 28 = 180, leaving a 28-unit strip for the buttons.
  constexpr int w = 420, rowHeight = 18, h = 8 + rowHeight * kFontCount + 28;
  TemplateBuilder b(kFontDialog, w, h);
  for (int i = 0; i < kFontCount; ++i) {
    const int y = 8 + rowHeight * i;
    b.button(kCtlFontChange + i, 8, y, 110, 14);
    b.label(kCtlFontSample + i, 126, y + 1, w - 134, 15, kStyleNoPrefix);
  }
  addDialogButtons(b, w, h);
  // Placed on the button row (y = 160) beside the standard buttons.
  b.button(kCtlFontReset, 120, h - 20, 110, 14);
  return b.build();
}

class FontDialog : public DialogProcedure {
 public:
  explicit FontDialog(FontDialogContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionFonts)));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setText(kCtlFontReset, t.text(kTextFontReset));
    for (int i = 0; i < kFontCount; ++i) {
      const FontSetting& f = ctx_.options.fonts[static_cast<size_t>(i)];
      c.setText(kCtlFontChange + i, t.text(static_cast<uint32_t>(kButtonTexts[i])));
      c.setText(kCtlFontSample + i, format(u"%s %s", f.face, kFontSampleText));
      c.setCustomFont(kCtlFontSample + i, fontSpecOf(f));
    }
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    // A font button or the reset ends this run; the caller does the work
    // and opens the dialog again.
    if (id == kCtlDialogOk || id == kCtlDialogCancel || (id >= kCtlFontChange && id <= kCtlFontReset)) {
      c.end(id);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpFontDialog);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpFontDialog; }

 private:
  FontDialogContext& ctx_;
};

}  // namespace

// Takes a button id, not a font index: 123 and 125 are the buttons of fonts 3 and 5.
bool fontButtonFixedOnly(int button) { return button == 123 || button == 125; }

bool runFontDialog(FontDialogContext& ctx) {
  if (!ctx.dialogs.templates().find(kFontDialog)) ctx.dialogs.templates().add(fontTemplate());
  // Snapshot for the final comparison, since every change is written into the options at once.
  const auto before = ctx.options.fonts;
  for (;;) {
    FontDialog d(ctx);
    const int r = ctx.dialogs.run(DialogOwner::Default, kFontDialog, &d);
    if (r >= kCtlFontChange && r < kCtlFontChange + kFontCount) {
      FontSetting& f = ctx.options.fonts[static_cast<size_t>(r - kCtlFontChange)];
      const std::optional<FontSpec> chosen = ctx.chooser.chooseFont(fontSpecOf(f), fontButtonFixedOnly(r),
                                                                    kFontMinPoints, kFontMaxPoints, kHelpFontDialog);
      // A cancelled choice or an empty face name leaves the font as it was; otherwise the size is
      // clamped to 4..14 points.
      if (chosen && !chosen->face.empty()) f = fontSettingOf(clampFontSize(*chosen, kFontMinPoints, kFontMaxPoints));
    } else if (r == kCtlFontReset) {
      // The defaults are the fonts of a default-constructed Options.
      ctx.options.fonts = Options().fonts;
    } else {
      break;  // OK, Cancel, closed, or refused
    }
  }
  // A font changed and then reset back to its default counts as unchanged.
  return ctx.options.fonts != before;
}

}  // namespace velk
