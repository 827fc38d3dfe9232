// The line builder: lays straight track from one cell to another.
//
// A line runs horizontally, vertically or at 45 degrees; other directions
// are refused. The line-mode code (with bit 0x8000, as the drawing-command
// import passes it) chooses the track kind: codes 1..23 build the plain
// straight form of track kind 1..23 (kind n adds 512 * (n - 1) to the form,
// kinds 13 and up skip 6144..7167); codes 24 and 25 have no straight track
// and are refused. The width gives that many parallel tracks, on the rows
// below a horizontal line and in the columns right of a vertical or
// diagonal one.
//
// A cell that already holds the same straight form (of any kind) stays as
// it is, and so does track in the first cell of each track, where a line
// joins the one drawn before it; where the earlier line ran in another
// direction and a curve joins the two (a quarter or a half curve), the
// first cell becomes that curve. Any other cell that is not empty (a
// different form, a symbol, a train, reserved track) refuses the line
// before anything is written. All cells go through the recording edit path.
#pragma once
#include <cstdint>

namespace velk {

class EditLog;

enum : int { kLineBuilt = 0, kLineRefusedHere = 1, kLineRefusedMode = 2, kLineNoMemory = 3 };

// The word offset of track kind 1..23; -1 for another number.
int trackKindOffset(int kind);
// The straight form word (kind 1) for a step of (dx, dy) with each -1..1,
// not both 0.
uint16_t straightWord(int dx, int dy);

// Builds from (x0, y0) to (x1, y1) on `level`. `previousDir` is the
// direction code (0..7) of the line that ended at (x0, y0), or -1.
int buildLine(EditLog& log, int x0, int y0, int x1, int y1, int level, int modeCode, int width, int previousDir = -1);

// The direction code of a step (dx, dy) with each -1..1; -1 for (0, 0).
int directionCode(int dx, int dy);

}  // namespace velk
