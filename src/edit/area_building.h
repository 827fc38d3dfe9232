// The area-building tools of the Edit menu: a line of track between two
// cells (with an optional bend), the conversion of track from one kind to
// another inside a box, the landscape fill of a rectangle by shares and
// clumps, the fill of a box with one symbol, and the transfer of a box's
// content (cells and installations) by an offset. Every one of them is one
// undo step through the recording edit path and changes nothing when it
// refuses.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "edit/area.h"
#include "edit/area_params.h"

namespace velk {

class EditLog;
class TrainSystem;

// Message numbers and texts of the area-building tools.
enum : int {
  kMessageAreaValue = 585,    // a dialog value outside its range
  kMessageLineRefused = 587,  // the line was not built
  kMessageAreaNothing = 588,  // nothing was converted or placed
  kMessageTransferRefused = 589,
  kMessageNoMemory = 509,
  kTextValueRange = 20100,
  kTextAreaRectangle = 20101,
  kTextLineNotHere = 20102,
  kTextLineMode = 20103,
  kTextNoTrackOfKind = 20104,
  kTextNoShares = 20105,
  kTextSymbolNotForFill = 20106,
  kTextAreaTooLarge = 20107,
  kTextTargetOutside = 20108,
  kTextTargetOccupied = 20109,
  kTextSameKind = 20110,
  kTextLineOneCell = 20111,
  kTextNoMemory = 2106,
  kTextTrainInArea = 20054,
  kTextDepotInArea = 20037,
  kTextNotCleared = 20043,
};

struct AreaMessageRef {
  int message = 0, text = 0;
};

// --- lines ---

// One straight or 45-degree piece of a line.
struct LineLeg {
  int x0, y0, x1, y1;
};
// The legs from (x0, y0) to (x1, y1): one when the cells lie in a straight
// or 45-degree line, else, with `bend`, a diagonal leg followed by a
// straight one (joined in the corner cell); empty when the cells are the
// same or no route is allowed.
std::vector<LineLeg> lineLegs(int x0, int y0, int x1, int y1, bool bend);

// The line builder (buildLine of the interchange module): codes 0 built,
// 1 refused here, 2 refused mode, 3 no memory.
using LineLegBuilder =
    std::function<int(EditLog& log, int x0, int y0, int x1, int y1, int level, int mode, int width, int previousDir)>;
// Builds the legs as one undo step; a refused leg takes the earlier legs
// back. Returns the builder's code, or 4 when the two cells are the same, or
// 1 when no route joins them (a bend takes one track only).
int buildLineRoute(EditLog& log, int x0, int y0, int x1, int y1, int level, const LineParams& p,
                   const LineLegBuilder& builder);
AreaMessageRef lineMessage(int code);

// --- track conversion ---

// The track kind (1-23) of a track word, 0 for other words.
int trackKindOf(uint16_t word);

struct ConvertResult {
  int code = 0;       // 0 done, 1 train or reservation, 2 nothing converted, 3 no memory, 4 same kinds
  int converted = 0;  // cells changed
  int skipped = 0;    // cells of the kind whose form the target kind does not have
};
ConvertResult convertTrack(EditLog& log, const CopyBox& box, const ConvertParams& p);
AreaMessageRef convertMessage(int code);

// --- fills ---

struct FillResult {
  int code = 0;  // 0 done, 1 nothing to place, 2 area too large, 3 no memory
  int placed = 0;
};

// The small generator of the fills (not the simulation's random numbers):
// xorshift32 from a nonzero seed.
class FillRandom {
 public:
  explicit FillRandom(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // 0 .. n-1 for n > 0.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t s_;
};

// Places p.count landscape symbols on empty cells of p's rectangle on
// `level`: clumps of up to kClumpSymbols symbols around centres chosen at
// random, each symbol within the clump's width and height (more of them near
// the centre), the symbol chosen among digits 1-5 of landscape page
// p.type - 1 by the shares. Occupied cells are passed over; after
// 20 x count tries it stops with what it placed.
constexpr int kClumpSymbols = 16;
FillResult fillLandscape(EditLog& log, const AreaFillParams& p, int level, uint32_t seed);

// Most cells a fill of a box looks at.
constexpr int64_t kMaxFillCells = int64_t(1) << 22;
// True when a word may fill an area: a symbol or track without
// installations and not a tunnel portal.
bool fillableWord(uint16_t word);
// Writes `word` into every empty cell of the box, with `replaceLandscape`
// also over landscape symbols.
FillResult fillSymbol(EditLog& log, const CopyBox& box, uint16_t word, bool replaceLandscape);
AreaMessageRef fillMessage(int code);

// --- transfer ---

struct TransferResult {
  // 0 done, 1 train or reservation in the box, 2 depot in the box, 3 the
  // target leaves the grid, 4 the target holds cells outside the box, 5 a
  // cell could not be cleared, 6 the paste refused (see paste), 7 no offset,
  // 8 the box cannot be copied (see copy). Nothing moves unless 0.
  int code = 0;
  PasteReport paste;
  AreaCopy copy;
};
// Moves the content of the box (cells and the installations on them) by
// (dx, dy, dl) as one undo step.
TransferResult transferArea(EditLog& log, TrainSystem* trains, const CopyBox& box, int dx, int dy, int dl);
AreaMessageRef transferMessage(const TransferResult& r);

}  // namespace velk
