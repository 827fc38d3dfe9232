// The font dialog (command 392): the program's eight fonts, each shown in a
// sample line in its own face, changed one at a time through the system's
// font dialog, or all put back to their defaults.
#pragma once
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/options/options.h"
#include "frame/platform/font_chooser.h"

namespace velk {

enum : int {
  kFontDialog = 392,
  kHelpFontDialog = 43036,
};

// Controls: the sample line of font i is 190 + i, the button that changes
// it 120 + i; 128 puts every font back to its default.
enum : int {
  kCtlFontSample = 190,
  kCtlFontChange = 120,
  kCtlFontReset = 128,
};

// The eight fonts in the order of the options file (FontGSym0 ... FontVar0).
enum : int {
  kFontSymbols = 0,        // GSym0
  kFontSymbolsZoomed = 1,  // GSymZ
  kFontFixedSmall = 2,     // FixS: the status window
  kFontSmall = 3,          // VarS: the texts laid over the views
  kFontVariableE = 4,      // VarE
  kFontFixedE = 5,         // FixE
  kFontFixedDialog = 6,    // FixDlg
  kFontStandard = 7,       // Var0
};

// The limits of the sizes offered, in points.
enum : int { kFontMinPoints = 4, kFontMaxPoints = 14 };

// The sample text shown after a font's face name.
inline constexpr const char16_t* kFontSampleText = u"ABCD ÄÖÜČŁØ äöüßčłø àéó АБВГДЕЖЗ Ωω";

// A font of the options as the platform takes it, and back.
inline FontSpec fontSpecOf(const FontSetting& f) { return FontSpec{f.face, f.values}; }
inline FontSetting fontSettingOf(const FontSpec& f) { return FontSetting{f.face, f.values}; }

// True for the buttons whose font dialog offers fixed-pitch faces only.
bool fontButtonFixedOnly(int button);

struct FontDialogContext {
  DialogFramework& dialogs;
  Options& options;
  FontChooser& chooser;
  std::function<void(int topic)> help;
};

// Runs the dialog until OK or Cancel. Every font chosen (or the reset) is
// stored in the options at once and the dialog opens again showing it.
// True when any font differs from what it was before.
bool runFontDialog(FontDialogContext& ctx);

}  // namespace velk
