// Drawing of trains in the track views: the pieces of vehicles on each
// occupied cell, the vehicle picture for each piece's direction, turning
// and standing, the parts of tall vehicles that reach into the cell above,
// smoke, placeholders for vehicles the library does not have, and trains
// drawn outside the layout (lists and dialogs).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "display/sources.h"
#include "trains/train.h"

namespace velk {

class Display;
class TrainSystem;
class VehicleLibrary;
struct VehicleVariant;

// One vehicle's share of one cell.
struct VehiclePiece {
  uint32_t vehicle = 0;      // vehicle number; kVehGeneric | length for a generic vehicle
  int16_t first = 0;         // range of the vehicle's length on this cell, in zoom-1
  int16_t last = 0;          //   pixels from the vehicle's leading end
  int16_t position = 0;      // 0-31: where along the cell's track the range begins, from the cell's leading edge
  int16_t length = 0;        // the vehicle's length (zoom-1 pixels)
  uint16_t orientation = 0;  // direction bit of the track under the piece | kPieceTurned
};
constexpr uint16_t kPieceTurned = 0x8000;
constexpr int kMaxCellPieces = 8;

// Direction bits of the pieces (as the track directions).
enum : uint16_t {
  kDirN = 1,
  kDirS = 2,
  kDirW = 4,
  kDirE = 8,
  kDirSE = 16,
  kDirNW = 32,
  kDirSW = 64,
  kDirNE = 128,
  kEastish = kDirE | kDirSE | kDirNE,
  kWestish = kDirW | kDirNW | kDirSW,
};

// The pieces of one cell: at most eight are kept.
struct CellPieces {
  std::array<VehiclePiece, kMaxCellPieces> piece{};
  int count = 0;    // pieces kept
  int offered = 0;  // pieces the cell had (more than count when some were dropped)
  void add(const VehiclePiece& p) {
    if (count < kMaxCellPieces) piece[size_t(count++)] = p;
    ++offered;
  }
};

// The piece lists of every cell entry of a train (index = entry): walking
// the cells from the head, each cell offers 32 pixels of track, each vehicle
// takes its length, and a cell where the direction changes is split at its
// middle so that every piece has one direction.
std::vector<CellPieces> buildTrainPieces(const Train& t);

// Whether the train shows its standing pictures: it waits at a stop, a
// time point or a signal, or for its departure, and its first piece faces
// east-ish (west-ish when it reverses on departure).
bool trainStanding(const Train& t, const CellPieces& head);

// What a piece is drawn with: the library's variant, or null for a
// placeholder.
using VariantLookup = std::function<const VehicleVariant*(uint32_t vehicle)>;

// Draws the pieces of one cell into a canvas: layer Whole for the occupied
// cell itself, UpperPart for the cell above it (the rows of tall vehicles
// and smoke that reach up). `dialogRow` puts horizontal pieces on row 2
// instead of 8 (trains drawn outside the layout). `smokeSeed` seeds the
// drawing's own random generator for the smoke.
struct PieceDrawing {
  const VariantLookup* variants = nullptr;
  bool standing = false;
  bool smokeOn = true;
  bool dialogRow = false;
  int smokeSeed = 0;
};
void drawCellPieces(Canvas& canvas, const CellPieces& pieces, VehicleLayer layer, const PieceDrawing& how);
// True when a smoke source of a vehicle lies within its part on the cell
// (what is drawn there moves from one animation step to the next).
bool piecesSmoke(const CellPieces& pieces, const VariantLookup& variants);

// Draws a consist (front at the left, heading west) into a picture of
// 0xFFRRGGBB pixels, rows from the top, with the vehicles' bottom row on
// row y + 16 * zoom - 3 and the front at column x; pixels outside the
// picture are skipped. Returns the width drawn in pixels.
int DrawTrainToDevice(std::vector<uint32_t>& picture, int width, int height, int x, int y, int zoom,
                      const std::vector<VehicleEntry>& vehicles, const VariantLookup& variants, uint32_t background);

// The train module's drawing for the display: finds the train on an
// occupied cell, keeps its piece lists per cell step, and redraws the cells
// of a train when the movement reports it.
class TrainPainter : public TrainDrawing {
 public:
  // The library gives the vehicles; their zoom-2 and zoom-4 pictures are
  // loaded the first time a cell is drawn at that zoom.
  TrainPainter(TrainSystem& trains, VehicleLibrary& library);
  ~TrainPainter() override;
  TrainPainter(const TrainPainter&) = delete;
  TrainPainter& operator=(const TrainPainter&) = delete;

  // Registers with the display and with the train system's redraw hook;
  // null detaches both.
  void attach(Display* display);

  void drawVehicles(Canvas& canvas, int x, int y, int level, int dx, int dy, VehicleLayer layer) const override;
  bool currentTrainCell(int x, int y, int level) const override;

  // Redraws every cell the train covers (and the cells above them).
  void redrawTrain(const Train& t);

  // The animation counter of a cell (seeds its smoke); none: 0.
  std::function<int(int x, int y, int level)> animationCounter;
  // True when what is drawn on an occupied cell moves from one animation
  // step to the next: smoke is shown and a vehicle on the cell has a smoke
  // source within its part of the vehicle.
  bool animatedAt(int x, int y, int level) const;
  bool smokeOn = true;

  // The piece list of a covered cell, null when no train covers it.
  const CellPieces* piecesAt(int x, int y, int level, const Train** train = nullptr) const;
  // Number of piece-list builds so far (one per train and cell step).
  int builds() const { return builds_; }

 private:
  struct Cached {
    uint64_t key = 0;
    std::vector<CellPieces> cells;
  };
  const VehicleVariant* variant(uint32_t vehicle, int zoom) const;

  TrainSystem& trains_;
  VehicleLibrary& library_;
  Display* display_ = nullptr;
  mutable std::unordered_map<const Train*, Cached> cache_;
  std::unordered_map<const Train*, std::vector<GridKey>> lastCells_;  // cells at the last redraw
  // group -> what was asked of the library: 1 zoom 2, 2 zoom 4, 4 the group
  mutable std::unordered_map<uint32_t, uint8_t> zoomTried_;
  mutable int builds_ = 0;
  mutable int zoom_ = 1;
  VariantLookup lookup_;
};

}  // namespace velk
