// The general options dialog (command 390) and the file options dialog
// (command 391): settings of the options file and, in the file options, the
// layout's embedded-files switch. Applied on OK; a refused field keeps the
// dialog open with the focus on it.
#pragma once
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kGeneralOptionsDialog = 71,
  kFileOptionsDialog = 183,
  kHelpGeneralOptions = 43030,
  kHelpFileOptions = 43031,
};

// Controls of the file options dialog.
enum : int {
  kCtlBackups = 140,
  kCtlRecentCount = 141,
  kCtlCodePageIn = 142,   // CP_AnsiUni
  kCtlCodePageOut = 143,  // CP_UniAnsi
  kCtlAutoHours = 144,
  kCtlAutoMinutes = 145,
  kCtlAutoSeconds = 146,
  kCtlRecentTest = 160,
  kCtlWarnBlank = 161,
  kCtlEmbed = 162,
  kCtlExtractAlways = 163,
  kCtlAutoSimulated = 164,
  kCtlSystemDialogs = 165,  // DateiDlg
  kCtlAutoOff = 170,        // radio: off, modified layouts only, always
  kCtlAutoModified = 171,
  kCtlAutoAlways = 172,
};

// Controls of the general options dialog.
enum : int {
  kCtlWriteAtExit = 160,
  kCtlExtraDisplay = 161,   // the ninth letter of H
  kCtlStoreStop = 162,      // Store_Hst
  kCtlStoreSignal = 163,    // Store_SigA
  kCtlWarnOverwrite = 164,  // WarnUeb
  kCtlLineTexts = 165,      // LinTxt_Eig
  kCtlTimeSeparator = 166,  // ZeitTrenn ':' or none
  kCtlLevelActive = 170,    // MarkZOpt: the active view's level, all levels, the stored levels
  kCtlLevelAll = 171,
  kCtlLevelStored = 172,
};

struct OptionsDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Options& options;
  GeneralSettings* layout;  // the open layout's settings (embedded files), may be null
  std::function<void(int topic)> help;
};

// Both return true when OK applied the settings.
bool runGeneralOptionsDialog(OptionsDialogContext& ctx);
bool runFileOptionsDialog(OptionsDialogContext& ctx);

}  // namespace velk
