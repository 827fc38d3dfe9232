// Filling a dialog's controls from its descriptor, reading the user's input
// back, value stepping by keys and spin controls, and painting symbol items.
// Every dialog procedure calls these (through the DialogFramework, which
// supplies the context).
#pragma once
#include "base/text_source.h"
#include "frame/dialogs/descriptor.h"
#include "frame/dialogs/value_stepping.h"
#include "frame/platform/dialog_host.h"

namespace velk {

class ColourLookup;

// Draws symbols for dialogs; the display module implements it.
class SymbolPainter {
 public:
  virtual ~SymbolPainter() = default;
  // Draws symbol word (in state) with its top left at (x, y) pixels of the
  // target; flags are the item flags (kPaint*); a raised symbol passes its
  // height offset.
  virtual void paintSymbol(PaintRequest& target, int x, int y, uint32_t word, int state, uint8_t flags,
                           int heightOffset) = 0;
  // An overview square of the given cell bits, size x size pixels at (x, y).
  virtual void paintOverviewSquare(PaintRequest& target, int x, int y, int size, uint32_t bits) = 0;
  // Background of a selected owner-drawn entry (colour 250 of the palette).
  virtual uint32_t selectionColour() const = 0;
};

struct FillContext {
  const TextSource& texts;
  const DialogCounts* counts = nullptr;
  SymbolPainter* painter = nullptr;
  const ColourLookup* colours = nullptr;
};

// Fills the controls; returns 1 when the header names no focus control (the
// system chooses), else 0 after focusing it.
int fillDialog(DialogControls& c, Descriptor& d, const FillContext& ctx);
// Copies edit texts, combo selections and check states into the descriptor.
void readBackDialog(DialogControls& c, Descriptor& d, const FillContext& ctx);
// Message 1027: steps the value under the caret of the focused field.
// True when the field is steppable (the key is used up).
bool stepFocusedValue(DialogControls& c, Descriptor& d, int key, const FillContext& ctx);
// A scroll (code 0 line up, 1 line down, 2 page up, 3 page down,
// 4 thumb position, 6 top, 7 bottom) on a spin control: 290..329 step their
// paired field (control - 150), 340 steps the descriptor's chooser.
void scrollSpin(DialogControls& c, Descriptor& d, int spin, int code, int position, const FillContext& ctx);
// Paints the symbol items (14..17) that belong to the request: the item of
// the request's control, or the type-17 items for the client area (-1); an
// owner-drawn combo entry of 600..639. False when nothing was painted.
bool paintSymbolItems(PaintRequest& request, const Descriptor& d, const FillContext& ctx);

}  // namespace velk
