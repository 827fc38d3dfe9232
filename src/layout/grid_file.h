// The track grid in the layout file: the file form of grid positions (shared
// by every section), the conversion of cell words of older files, and the
// "NETZ" section.
#pragma once
#include <cstdint>

#include "layout/file_io.h"
#include "layout/grid.h"

namespace velk {

constexpr int kCurrentFileVersion = 14432;

void writeGridPosition(WriteSlot& w, int x, int y, int level);
// Reads a position in the form of file version v. Returns the read error.
int readGridPosition(ReadSlot& r, int version, int& x, int& y, int& level);

// Converts a cell word of an older file version to the current numbering.
uint16_t upgradeSymbol(uint16_t word, int version);

// Section "NETZ", current form (QU32 with run coding). Train marks are
// written as the words the trains saved (grid.savedWord).
int writeGridSection(WriteSlot& w, const TrackGrid& grid);
// Reads the section of file version v into a cleared grid. Sets the changed
// mark and recomputes the extent.
SectionRead readGridSection(ReadSlot& r, int version, TrackGrid& grid);

}  // namespace velk
