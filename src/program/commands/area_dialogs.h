// The dialogs of the area-building commands of the Edit menu: line
// building (315), track conversion (316), area building (317), the symbol
// fill (318) and the area transfer (319, 320). The first three show and keep
// their values in the options BauStrecke, StrUmb and BauFlaeche. Every field
// is a whole number checked against its range when OK is pressed; a wrong
// value shows its message and keeps the dialog open on the field.
#pragma once
#include <array>
#include <functional>
#include <optional>

#include "edit/area_params.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"

namespace velk {

enum : int {
  kLineBuildDialog = 315,
  kConvertRouteDialog = 316,
  kAreaBuildingDialog = 317,  // DlgF_BauFlaeche
  kFillSymbolDialog = 318,
  kAreaTransferDialog = 319,
  kHelpLineBuild = 43050,
  kHelpConvertRoute = 43051,
  kHelpAreaBuilding = 43052,
  kHelpFillSymbol = 43053,
  kHelpAreaTransfer = 43054,
};

// Controls: the number fields from 140 on (their labels from 190 on), the
// check boxes from 170 on, in the order the dialog lists them.
enum : int { kCtlAreaField = 140, kCtlAreaLabel = 190, kCtlAreaCheck = 170 };

// Fields of each dialog, as offsets from kCtlAreaField / kCtlAreaCheck.
inline constexpr int kLineFieldWidth = 0, kLineFieldMode = 1, kLineCheckBend = 0;
inline constexpr int kConvertFieldFrom = 0, kConvertFieldTo = 1, kConvertCheckPlain = 0, kConvertCheckInstallations = 1;
inline constexpr int kAreaFieldShares = 0, kAreaFieldType = 5, kAreaFieldCount = 6, kAreaFieldWidth = 7,
                     kAreaFieldHeight = 8, kAreaFieldLeft = 9, kAreaFieldTop = 10, kAreaFieldRight = 11,
                     kAreaFieldBottom = 12;
inline constexpr int kFillFieldDigit = 0, kFillCheckLandscape = 0;
inline constexpr int kTransferFieldX = 0, kTransferFieldY = 1, kTransferFieldLevel = 2;

// Messages of the dialogs.
enum : int {
  kErrorAreaNotANumber = 291,  // text 8006
  kErrorAreaRange = 585,       // text 20100, or 20101 for the area rectangle
};

struct AreaDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Options& options;
  std::function<void(int topic)> help;
};

// Line building: shows BauStrecke (a stored value that does not parse shows
// the defaults); OK stores the choice there and returns it.
std::optional<LineParams> runLineBuildDialog(AreaDialogContext& ctx);
// Track conversion: kinds 1-14 shown (stored 0-13), StrUmb.
std::optional<ConvertParams> runConvertRouteDialog(AreaDialogContext& ctx);
// Area building: BauFlaeche; with `area` (left, top, right, bottom, right
// and bottom exclusive) the rectangle fields show it in place of the stored
// one. The rectangle must satisfy 0 <= left < right <= 32768 and the same
// for top and bottom.
std::optional<AreaFillParams> runAreaBuildingDialog(AreaDialogContext& ctx,
                                                    const std::optional<std::array<int, 4>>& area = {});

struct FillChoice {
  int digit = 1;  // 1-9 of the current page
  bool replaceLandscape = false;
};
std::optional<FillChoice> runFillSymbolDialog(AreaDialogContext& ctx, const FillChoice& initial);

struct TransferChoice {
  int dx = 0, dy = 0, dl = 0;
};
// The offsets of a transfer: columns and rows -32767..32767, with
// `withLevels` also levels -4..4 (otherwise the level field is disabled and
// 0).
std::optional<TransferChoice> runAreaTransferDialog(AreaDialogContext& ctx, bool withLevels,
                                                    const TransferChoice& initial);

}  // namespace velk
