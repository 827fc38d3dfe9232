// The edit menu's searches for installations on the grid (signal elements
// by name and kind, switches by control type) share one order and one flow:
// cells are walked from level 0 downward, rows top to bottom, cells left to
// right, as the other searches of the edit menu walk them. A search from the
// cursor starts strictly after the cursor's cell, so that running it again
// after a hit (the cursor now stands on the hit) moves on to the next object.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "frame/dialogs/messages.h"

namespace velk {

struct CellPosition {
  int x = 0, y = 0, level = 0;
  bool operator==(const CellPosition&) const = default;
};

// The place of a cell in the walk.
inline int64_t cellSearchOrder(int x, int y, int level) {
  return (static_cast<int64_t>(-level) << 30) | (static_cast<int64_t>(y) << 15) | static_cast<int64_t>(x);
}

// The first object of `count` in search order strictly after `after` (from
// the beginning when none) that `match` accepts; `positionOf` gives an
// object's cell. Nothing when none matches.
std::optional<CellPosition> nextCellInOrder(size_t count, const std::function<bool(size_t)>& match,
                                            const std::function<CellPosition(size_t)>& positionOf,
                                            const std::optional<CellPosition>& after);

// What a search shows when it finds nothing: from the cursor, question 374
// with `notFoundAfterText` (Yes searches again from the beginning); from
// the beginning, or after Yes without a hit, warning `notFoundMessage` with
// `notFoundText`.
struct CellSearchTexts {
  int notFoundMessage = 0;
  int notFoundText = 0;
  int notFoundAfterText = 0;
};

// Runs `find` from the cursor (strictly after it) or from the beginning and
// handles the misses as above. The hit, or nothing.
std::optional<CellPosition> runCellSearch(
    Messages& messages, const CellSearchTexts& texts, bool fromCursor, const CellPosition& cursor,
    const std::function<std::optional<CellPosition>(const std::optional<CellPosition>& after)>& find);

}  // namespace velk
