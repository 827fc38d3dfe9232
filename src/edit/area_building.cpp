/*
 * Implements the Edit menu's area tools: a two-cell line split into legs and built through a
 * caller-supplied builder, track conversion inside a box, a weighted random landscape fill in
 * clumps, a one-symbol box fill, and a box transfer done as copy, delete and paste. Each tool that
 * writes opens one log step, rolls the step back on the first failed write and closes it before
 * returning. NBox, normalise, forEachCell and blocked are shared by these tools: boxes are made
 * inclusive and ordered first, then walked or checked for trains and reservations.
 */
#include "edit/area_building.h"

#include <algorithm>
#include <cstdlib>

#include "edit/building.h"
#include "edit/edit_log.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/world.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// Inclusive bounds, ordered low to high by normalise; cells() multiplies in 64 bits, so a box 3
// wide, 2 high and 1 level deep gives 6 without int overflow on large boxes.
struct NBox {
  int x1, y1, l1, x2, y2, l2;
  int64_t cells() const { return (int64_t(x2) - x1 + 1) * (int64_t(y2) - y1 + 1) * (int64_t(l2) - l1 + 1); }
  bool contains(int x, int y, int l) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2 && l >= l1 && l <= l2; }
};

// Corners may be given in any order: x1 = 5, x2 = 2 becomes the columns 2..5.
NBox normalise(const CopyBox& b) {
  return NBox{std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::min(b.level1, b.level2),
              std::max(b.x1, b.x2), std::max(b.y1, b.y2), std::max(b.level1, b.level2)};
}

// Calls f(x, y, level, raw) for every non-empty cell of the box (rows are
// walked by their stored runs, so large empty parts cost little); f returns
// false to stop. False when stopped.
template <typename F>
bool forEachCell(const TrackGrid& g, const NBox& b, F f) {
  for (int l = b.l1; l <= b.l2; ++l) {
    for (int y = b.y1; y <= b.y2; ++y) {
      int x = b.x1;
      while (x <= b.x2) {
        int next = x;
        // The call also moves next forward; the loop resumes the row there instead of visiting
        // every column.
        const uint16_t raw = g.nextInRow(next, y, l);
        if (raw != kCellEmpty && x <= b.x2 && !f(x, y, l, raw)) return false;
        // Clamping to x2 + 1 ends the row at the box edge, and x + 1 keeps the walk moving even if
        // next did not advance.
        x = std::max(x + 1, std::min(next, b.x2 + 1));
      }
    }
  }
  return true;
}

// Train marks, and track words carrying the reservation bit, stop conversion and are never counted
// as landscape.
bool blocked(uint16_t raw) { return isTrainMark(raw) || (raw <= kTrackMax && (raw & kReservationMark)); }

}  // namespace

// --- lines ---

std::vector<LineLeg> lineLegs(int x0, int y0, int x1, int y1, bool bend) {
  const int dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return {};
  // Straight or 45-degree: one leg. For example (0,0) to (3,3) or to (0,7).
  if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) return {LineLeg{x0, y0, x1, y1}};
  // Any other pair of cells is joined only when the bend option is set.
  if (!bend) return {};
  // The diagonal first, as long as the shorter side; the rest straight.
  const int d = std::min(std::abs(dx), std::abs(dy));
  // Example: (0,0) to (5,2) gives d = 2, corner (2,2), then the legs (0,0)-(2,2) and (2,2)-(5,2).
  const int cx = x0 + (dx > 0 ? d : -d), cy = y0 + (dy > 0 ? d : -d);
  return {LineLeg{x0, y0, cx, cy}, LineLeg{cx, cy, x1, y1}};
}

int buildLineRoute(EditLog& log, int x0, int y0, int x1, int y1, int level, const LineParams& p,
                   const LineLegBuilder& builder) {
  // Same cell gives code 4 before any step is opened.
  if (x0 == x1 && y0 == y1) return 4;
  const std::vector<LineLeg> legs = lineLegs(x0, y0, x1, y1, p.bend != 0);
  // The parallel tracks of a diagonal leg run in the columns to its right,
  // those of a horizontal one in the rows below: in a bend they would cross.
  if (legs.empty() || (legs.size() > 1 && p.width > 1)) return 1;
  log.beginStep();
  // The first leg has no incoming direction; later legs receive the direction index of the leg
  // before them.
  int previous = -1;
  for (const LineLeg& leg : legs) {
    const int r = builder(log, leg.x0, leg.y0, leg.x1, leg.y1, level, p.mode, p.width, previous);
    // A refusal undoes the legs already built in this step; the step is still closed, and the
    // builder's code is returned.
    if (r != 0) {
      log.rollbackStep();
      log.endStep();
      return r;
    }
    // Sign of each axis of the leg. The direction index whose step equals (sx, sy) becomes
    // previous, so (0,0)-(2,2) passes the index of step (1,1).
    const int sx = (leg.x1 > leg.x0) - (leg.x1 < leg.x0), sy = (leg.y1 > leg.y0) - (leg.y1 < leg.y0);
    for (int c = 0; c < 8; ++c)
      if (directionStep(c).dx == sx && directionStep(c).dy == sy) previous = c;
  }
  log.endStep();
  return 0;
}

// Codes 0 and unknown codes give an empty reference, with no message.
AreaMessageRef lineMessage(int code) {
  switch (code) {
    case 1: return {kMessageLineRefused, kTextLineNotHere};
    case 2: return {kMessageLineRefused, kTextLineMode};
    case 3: return {kMessageNoMemory, kTextNoMemory};
    case 4: return {kMessageLineRefused, kTextLineOneCell};
    default: return {};
  }
}

// --- track conversion ---

int trackKindOf(uint16_t word) {
  // Words from kGraphicFirst up are never track.
  if (word >= kGraphicFirst) return 0;
  // Words come in blocks of 512. Blocks 0-11 are kinds 1-12 and blocks 14-24 are kinds 13-23, the
  // inverse of kindOffset: word 7168 is block 14, kind 13. Blocks 12 and 13 give 0.
  const int block = word >> 9;
  if (block <= 11) return block + 1;
  if (block >= 14 && block <= 24) return block - 1;
  return 0;
}

ConvertResult convertTrack(EditLog& log, const CopyBox& cb, const ConvertParams& p) {
  ConvertResult res;
  // Parameters count kinds from 0 and track kinds count from 1.
  const int from = p.from + 1, to = p.to + 1;
  if (from == to) {
    res.code = 4;
    return res;
  }
  const NBox b = normalise(cb);
  const int offset = kindOffset(to);
  struct Change {
    int x, y, l;
    uint16_t word;
  };
  std::vector<Change> changes;
  bool refused = false;
  // First pass only collects changes, so a train or reservation anywhere in the box refuses before
  // any cell is written.
  forEachCell(log.world().grid, b, [&](int x, int y, int l, uint16_t raw) {
    if (blocked(raw)) {
      refused = true;
      return false;
    }
    if (trackKindOf(raw) != from) return true;
    const int form = trackForm(raw);
    const unsigned inst = installationsOf(raw);
    // A cell is taken only if the flag for its class (with or without installations) is set.
    if (!(p.flags & (inst ? kConvertInstallations : kConvertPlain))) return true;
    // Forms 472-495 of kinds 1-8 also stand for kinds 15-22: they stay.
    const uint16_t w = static_cast<uint16_t>(form + offset);
    // The cell is counted as skipped when the target kind has no word for the form or would change
    // the installations. Forms 472-495 are skipped whatever the kinds.
    if ((form >= 472 && form <= 495) || FormIndex(w) == 0 || installationsOf(w) != inst) {
      ++res.skipped;
      return true;
    }
    changes.push_back({x, y, l, w});
    return true;
  });
  if (refused) {
    res.code = 1;
    // A refused run reports no skipped cells, since the collected count means nothing then.
    res.skipped = 0;
    return res;
  }
  if (changes.empty()) {
    res.code = 2;
    return res;
  }
  log.beginStep();
  for (const Change& c : changes) {
    // Any failed write takes back every cell already converted in this step.
    if (log.setCell(c.x, c.y, c.l, c.word) != 0) {
      log.rollbackStep();
      log.endStep();
      res.code = 3;
      return res;
    }
  }
  log.endStep();
  res.converted = static_cast<int>(changes.size());
  return res;
}

AreaMessageRef convertMessage(int code) {
  switch (code) {
    case 1: return {kMessageAreaNothing, kTextTrainInArea};
    case 2: return {kMessageAreaNothing, kTextNoTrackOfKind};
    case 3: return {kMessageNoMemory, kTextNoMemory};
    case 4: return {kMessageAreaNothing, kTextSameKind};
    default: return {};
  }
}

// --- fills ---

FillResult fillLandscape(EditLog& log, const AreaFillParams& p, int level, uint32_t seed) {
  FillResult res;
  // Only levels 0 down to kLevelLowest may be filled, and only inside a valid rectangle.
  if (!p.areaValid() || level > 0 || level < kLevelLowest) {
    res.code = 1;
    return res;
  }
  // The symbols with a share: digits 1-5 of the page.
  const BuildingState plain;
  struct Choice {
    uint16_t word;
    int share;
  };
  std::vector<Choice> choices;
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    const uint16_t w = SymbolForDigit(plain, 3, p.type - 1, i + 1);
    // Digits without a drawn symbol, and zero shares, drop out of the draw.
    if (w == kCellEmpty || p.shares[size_t(i)] <= 0) continue;
    choices.push_back({w, p.shares[size_t(i)]});
    total += p.shares[size_t(i)];
  }
  // Code 1 when every share is zero or no digit has a symbol.
  if (choices.empty()) {
    res.code = 1;
    return res;
  }
  const TrackGrid& g = log.world().grid;
  FillRandom rnd(seed);
  // x2 and y2 are exclusive, and areaValid makes both sizes positive, as below() needs.
  const int width = p.x2 - p.x1, height = p.y2 - p.y1;
  int cx = 0, cy = 0, clumpLeft = 0;
  const int64_t maxTries = int64_t(20) * p.count;
  log.beginStep();
  // Every attempt counts against 20 x count, including ones landing outside or on occupied cells,
  // so a crowded area ends the loop.
  for (int64_t tries = 0; tries < maxTries && res.placed < p.count; ++tries) {
    // A new centre is drawn after kClumpSymbols placements; clumpLeft drops only when a symbol is
    // placed.
    if (clumpLeft == 0) {
      cx = p.x1 + rnd.below(width);
      cy = p.y1 + rnd.below(height);
      clumpLeft = kClumpSymbols;
    }
    // The sum of two draws: positions near the centre come more often.
    const int ox = (rnd.below(p.clumpWidth) + rnd.below(p.clumpWidth)) / 2 - p.clumpWidth / 2;
    const int oy = (rnd.below(p.clumpHeight) + rnd.below(p.clumpHeight)) / 2 - p.clumpHeight / 2;
    const int x = cx + ox, y = cy + oy;
    if (x < p.x1 || x >= p.x2 || y < p.y1 || y >= p.y2 || !inGridRange(x, y, level)) continue;
    if (g.get(x, y, level) != kCellEmpty) continue;
    // Weighted choice: shares 10 and 30 give a total of 40. A pick of 25 is not below 10, leaves
    // 15, and that is below 30, so the second symbol is used.
    int pick = rnd.below(total);
    uint16_t word = choices.back().word;
    for (const Choice& c : choices) {
      if (pick < c.share) {
        word = c.word;
        break;
      }
      pick -= c.share;
    }
    // A failed write removes all symbols placed so far and reports none.
    if (log.setCell(x, y, level, word) != 0) {
      log.rollbackStep();
      log.endStep();
      return FillResult{3, 0};
    }
    ++res.placed;
    --clumpLeft;
  }
  log.endStep();
  return res;
}

bool fillableWord(uint16_t word) {
  // Empty, see-through and train-marked words never fill, nor does reserved track.
  if (word == kCellEmpty || word == kCellSeeThrough || isTrainMark(word)) return false;
  if (word <= kTrackMax && (word & kReservationMark)) return false;
  return installationsOf(word) == 0 && portalCounterpart(word) == 0;
}

FillResult fillSymbol(EditLog& log, const CopyBox& cb, uint16_t word, bool replaceLandscape) {
  FillResult res;
  if (!fillableWord(word)) {
    res.code = 1;
    return res;
  }
  const NBox b = normalise(cb);
  // Both corners must lie in the grid, so every cell in between does too.
  if (!inGridRange(b.x1, b.y1, b.l1) || !inGridRange(b.x2, b.y2, b.l2)) {
    res.code = 1;
    return res;
  }
  // Every cell is visited below, empty ones included, so the box size is limited up front.
  if (b.cells() > kMaxFillCells) {
    res.code = 2;
    return res;
  }
  const TrackGrid& g = log.world().grid;
  log.beginStep();
  for (int l = b.l1; l <= b.l2; ++l)
    for (int y = b.y1; y <= b.y2; ++y)
      for (int x = b.x1; x <= b.x2; ++x) {
        const uint16_t raw = g.get(x, y, l);
        const bool landscape = raw >= kLandscapeFirst && raw != kCellEmpty && !blocked(raw);
        // Cells already holding the word are left alone. Otherwise only empty cells, or unblocked
        // landscape when replaceLandscape is set, are overwritten.
        if (raw == word || !(raw == kCellEmpty || (replaceLandscape && landscape))) continue;
        if (log.setCell(x, y, l, word) != 0) {
          log.rollbackStep();
          log.endStep();
          return FillResult{3, 0};
        }
        ++res.placed;
      }
  log.endStep();
  return res;
}

AreaMessageRef fillMessage(int code) {
  switch (code) {
    case 1: return {kMessageAreaNothing, kTextSymbolNotForFill};
    case 2: return {kMessageAreaNothing, kTextAreaTooLarge};
    case 3: return {kMessageNoMemory, kTextNoMemory};
    default: return {};
  }
}

// --- transfer ---

TransferResult transferArea(EditLog& log, TrainSystem* trains, const CopyBox& cb, int dx, int dy, int dl) {
  TransferResult res;
  // A zero offset is refused with code 7 rather than copying the box onto itself.
  if (dx == 0 && dy == 0 && dl == 0) {
    res.code = 7;
    return res;
  }
  const NBox b = normalise(cb);
  const NBox t{b.x1 + dx, b.y1 + dy, b.l1 + dl, b.x2 + dx, b.y2 + dy, b.l2 + dl};
  if (!inGridRange(b.x1, b.y1, b.l1) || !inGridRange(b.x2, b.y2, b.l2) || !inGridRange(t.x1, t.y1, t.l1) ||
      !inGridRange(t.x2, t.y2, t.l2)) {
    res.code = 3;
    return res;
  }
  // The content may move onto cells it leaves, never onto others' cells.
  bool occupied = false;
  // Any non-empty target cell outside the source box is occupied. With dx = 1 on columns 0..3,
  // columns 1..3 may hold content but column 4 must be empty.
  forEachCell(log.world().grid, t, [&](int x, int y, int l, uint16_t) {
    if (b.contains(x, y, l)) return true;
    occupied = true;
    return false;
  });
  if (occupied) {
    res.code = 4;
    return res;
  }
  // The content travels as an area copy; one that cannot carry all its
  // objects moves nothing.
  res.copy = copyArea(log.world(), trains, cb);
  // Code 8 sends back the copy's own report so its message can be shown.
  if (!res.copy.ok()) {
    res.code = 8;
    return res;
  }
  const std::u16string& text = res.copy.text;
  // The dispatcher messages of the block move with it (the delete below
  // takes them away with the block).
  std::vector<DispatcherMessage> messages;
  // Snapshot taken before the delete, which removes the block's messages.
  if (trains) messages = trains->dispatcher.messages();
  // Each exit restores the snapshot; only a completed move also shifts the box's messages by the
  // offset.
  auto keepMessages = [&](bool moved) {
    if (!trains) return;
    trains->dispatcher.restore(messages);
    if (moved) trains->dispatcher.moveArea(b.x1, b.y1, b.l1, b.x2, b.y2, b.l2, dx, dy, dl);
  };
  log.beginStep();
  // A nonzero delete code is passed through unchanged as the result code.
  const int d = deleteArea(log, trains, cb);
  if (d != 0) {
    log.rollbackStep();
    log.endStep();
    keepMessages(false);
    res.code = d;
    return res;
  }
  // Pasting at the target's low corner puts each cell at its source position plus the offset.
  res.paste = pasteAreaText(log, trains, text, b.x1 + dx, b.y1 + dy, b.l1 + dl);
  if (res.paste.code != kPasteOk) {
    // The rollback also undoes the delete, because both belong to the same step.
    log.rollbackStep();
    log.endStep();
    keepMessages(false);
    res.code = 6;
    return res;
  }
  log.endStep();
  keepMessages(true);
  return res;
}

AreaMessageRef transferMessage(const TransferResult& r) {
  switch (r.code) {
    case 1: return {kMessageTransferRefused, kTextTrainInArea};
    case 2: return {kMessageTransferRefused, kTextDepotInArea};
    case 3: return {kMessageTransferRefused, kTextTargetOutside};
    case 4: return {kMessageTransferRefused, kTextTargetOccupied};
    case 5: return {kMessageTransferRefused, kTextNotCleared};
    // Codes 6 and 8 forward the message and text of the paste or copy report.
    case 6: return {r.paste.message, r.paste.text};
    case 8: return {r.copy.message, r.copy.textNumber};
    default: return {};
  }
}

}  // namespace velk
