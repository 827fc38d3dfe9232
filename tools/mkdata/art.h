// The program's art: everything velk-mkdata draws, as graphic items of one
// zoom (pixel values plus position), ready for the graphic packs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "raster.h"

namespace mk {

struct ArtItem {
  int pass = 2;
  int x = 0, y = 0, w = 0, h = 0;  // zoom pixels; bottom-left relative to the cell's bottom-left, y up
  std::vector<uint32_t> px;        // pixel values, rows from the top
};
using ArtPicture = std::vector<ArtItem>;

// A cell-sized canvas with room around it for parts that reach into the
// neighbouring cells (one cell left, right and down, up to six up).
class CellCanvas {
 public:
  CellCanvas(int zoom, int upCells = 1);
  Canvas c;
  int zoom;
  double left, top;  // canvas pixel of the cell's top-left corner
  // World (cell units, square ground; y down) to canvas pixels.
  Pt map(Pt w) const { return {left + w.x * 32 * zoom, top + w.y * 16 * zoom}; }
  Pt mapVec(Pt w) const { return {w.x * 32 * zoom, w.y * 16 * zoom}; }
  double px(double zoom1Pixels) const { return zoom1Pixels * zoom; }
  // The finished item (empty pixels when nothing was drawn).
  ArtItem finish(int pass) const;
  // Only the pixels whose place (column class -1 left, 0 inside, 1 right;
  // row class -1 above, 0 inside, 1 below) `keep` accepts.
  ArtItem finishWhere(int pass, bool (*keep)(int col, int row)) const;
  // A track bed split so that every neighbour draws the part reaching into
  // it over its own ground: the parts straight above and in the row below
  // in pass 2, the rest in pass 3.
  void finishBed(ArtPicture& out) const;
};

// Track beds and installations.
ArtPicture drawTrackBed(const FormInfo& form, const KindInfo& kind, int zoom);
// Installation graphic of a form in a variant (empty when the form has none).
ArtPicture drawInstallation(const FormInfo& form, int variant, int zoom);
// Overlay symbol 0xA0 + k (a lit lamp beside the track).
ArtPicture drawOverlay(int k, int zoom);
// Graphic symbols, landscape and marks by their drawing name; `turned`
// draws the odd word of a pair. `frame` 1.. draws a further animation
// frame of the drawings that have them (empty for any other).
ArtPicture drawSymbol(const std::string& drawing, bool turned, int zoom, int frame = 0);
// The number of animation frames of a drawing (1 for a still one).
int symbolFrames(const std::string& drawing);

// Vehicles: see vehicles_art.h.

}  // namespace mk
