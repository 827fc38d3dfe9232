/*
 * Finds installation cells in the edit menu's walk order and runs a search with its miss handling.
 * nextCellInOrder scans every object once and keeps the one with the smallest order key strictly
 * above the start. runCellSearch calls the caller's finder from the cursor first. After a miss it
 * asks whether to search again from the beginning, and it shows the warning when nothing turns up.
 */
#include "installations/rules/cell_search.h"

namespace velk {

namespace {
constexpr int kCaptionSearchWarning = 8020;
constexpr int kQuestionSearchAgain = 374;
}  // namespace

std::optional<CellPosition> nextCellInOrder(size_t count, const std::function<bool(size_t)>& match,
                                            const std::function<CellPosition(size_t)>& positionOf,
                                            const std::optional<CellPosition>& after) {
  // Without a start, INT64_MIN lets every key pass the `key <= from` test, so the walk begins at
  // the first cell.
  const int64_t from = after ? cellSearchOrder(after->x, after->y, after->level) : INT64_MIN;
  std::optional<CellPosition> best;
  int64_t bestKey = INT64_MAX;
  for (size_t i = 0; i < count; ++i) {
    const CellPosition p = positionOf(i);
    const int64_t key = cellSearchOrder(p.x, p.y, p.level);
    // Keys are compared before `match` runs, so `match` only runs for objects that would beat the
    // current best. On equal keys the lower index stays, because `key >= bestKey` skips the later
    // one.
    if (key <= from || key >= bestKey || !match(i)) continue;
    best = p;
    bestKey = key;
  }
  return best;
}

std::optional<CellPosition> runCellSearch(
    Messages& messages, const CellSearchTexts& texts, bool fromCursor, const CellPosition& cursor,
    const std::function<std::optional<CellPosition>(const std::optional<CellPosition>& after)>& find) {
  if (std::optional<CellPosition> hit = find(fromCursor ? std::optional<CellPosition>(cursor) : std::nullopt))
    return hit;
  if (fromCursor) {
    const std::u16string question = messages.texts().text(static_cast<uint32_t>(texts.notFoundAfterText));
    if (messages.questionWithCaption(kQuestionSearchAgain, kCaptionSearchWarning, question) != kAnswerYes)
      return std::nullopt;
    if (std::optional<CellPosition> hit = find(std::nullopt)) return hit;
  }
  messages.warning(texts.notFoundMessage, texts.notFoundText);
  return std::nullopt;
}

}  // namespace velk
