/*
 * Maps the chosen building set, page, track kind and turn switch to the cell word that a digit key
 * places. It also changes that choice state, derives a word's installations from its form exits,
 * and writes one symbol into a cell. SymbolForDigit reads the page tables and BuildingState;
 * nextTrackKind, nextBuildingPage, nextBuildingSet and choosePageByLetter change that state.
 * putSymbol takes the resulting word and checks it against trains, reservations, depots and lost
 * installations. It then writes the cell inside one log step, calls the host's object hooks and
 * keeps a tunnel portal's counterpart on the level below.
 */
#include "edit/building.h"

#include <iterator>

#include "edit/edit_log.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/world.h"
#include "trains/train_system.h"

namespace velk {

namespace {

constexpr uint16_t E = kCellEmpty;
// One bit per track kind 1-23 (kind k is bit k - 1, as nextTrackKind tests), all set.
constexpr uint32_t kAllKinds = 0x7FFFFF;

// The pages mirror the building-set tables of docs/catalogue.md (a test
// compares them).
const std::vector<BuildingPage> kSet0 = {
    {u'A', kAllKinds, 0, {E, 0, 1, 2, 3, 8, 9, 10, 11, 32, 33, 43, 44, 45, 46, 47}},
    {u'B', kAllKinds, 0, {E, 24, 25, 26, 27, 28, 29, 30, 31, 33, 39, 40, 41, 42, 37, 38}},
    {u'C', kAllKinds, kPageTurn, {E, 48, 49, 50, 51, 52, 53, 54, 55, 80, 81, 82, 83, 84, 85, 86}},
    {u'D', kAllKinds, kPageTurn, {E, 56, 57, 58, 59, 60, 61, 62, 63, 87, 64, 65, 66, 67, 68, 69}},
    {u'E', kAllKinds, kPageTurn, {E, 72, 73, 74, 75, 76, 77, 78, 79, 472, 473, 474, 475, 476, 477, 478}},
    {u'F', kAllKinds, kPageTurn, {E, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 88, 89, 90}},
    {u'G', kAllKinds, 0, {E, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286}},
    {u'H', kAllKinds, 0, {E, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302}},
};
// Each page holds a letter, a kinds mask, flags and 16 words. Entry 0 is digit 0 and entries 1-9
// are digits 1-9. On kPageTurn pages, turn reaches entries 10-15 through digits 1-6.
const std::vector<BuildingPage> kSet1 = {
    {u'S', kAllKinds, 0, {E, 264, 265, 266, 267, 268, 269, 270, 271, 152, 153, 154, 155, 156, 157, 158}},
    {u'H', kAllKinds, 0, {E, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454}},
    {u'V', kAllKinds, 0, {E, 424, 425, 426, 427, 428, 429, 430, 431, 432, 433, 434, 435, 436, 437, 438}},
    {u'K', kAllKinds, 0, {E, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414}},
    {u'B', kAllKinds, 0, {E, 456, 457, 458, 459, 460, 461, 462, 463, 464, 392, 393, 394, 395, 396, 397}},
    {u'L', kAllKinds, 0, {E, 176, 177, 178, 179, 192, 193, 194, 195, 200, 201, 202, 203, 180, 181, 182}},
    {u'G', kAllKinds, 0, {E, 128, 129, 130, 131, 136, 137, 138, 139, 132, 133, 134, 135, 140, 141, 142}},
};
// Page R carries kPageEvenKinds, so nextTrackKind passes over odd kinds on it.
const std::vector<BuildingPage> kSet2 = {
    {u'P', kAllKinds, 0, {E, 168, 169, 170, 171, 172, 173, 174, 175, 0, 1, 2, 3, 160, 161, 162}},
    {u'R', kAllKinds, kPageEvenKinds, {E, 184, 185, 186, 187, 188, 189, 190, 191, 218, 219, 220, 221, 222, 223, 224}},
    {u'T', kAllKinds, 0, {E, 216, 217, 218, 219, 220, 221, 222, 223, 208, 209, 210, 211, 212, 213, 214}},
};
// Returned for sets without tables, so callers get an empty list and never null.
const std::vector<BuildingPage> kNoPages;

// Sets 3 and 4: nine symbol pairs per page.
constexpr int kPairsPerPage = 9;

// Text numbers: page names of sets 0-2 at 5240 + 16 x set + page, the
// names of sets 3 and 4 at 5290 and 5291.
constexpr int kTextPageNames = 5240;
constexpr int kTextLandscape = 5290;
constexpr int kTextGraphics = 5291;

// Null for a page number outside the set's table.
const BuildingPage* pageOf(int set, int page) {
  const auto& pages = buildingPages(set);
  if (page < 0 || page >= static_cast<int>(pages.size())) return nullptr;
  return &pages[static_cast<size_t>(page)];
}

// Also correct for negative values: wrap(-1, 8) is ((-1 % 8) + 8) % 8 = 7, where -1 % 8 alone
// would be -1.
int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

// Sets 3 and 4 have no tables here; their pages are counted by the drawn-pair arrays.
const std::vector<BuildingPage>& buildingPages(int set) {
  switch (set) {
    case 0: return kSet0;
    case 1: return kSet1;
    case 2: return kSet2;
    default: return kNoPages;
  }
}

// The pages of landscape (set 3) and graphic symbols (set 4) end where our
// graphic packs end: the number of drawn pairs on each page (the building
// sets table of docs/catalogue.md lists the same).
constexpr int kDrawnLandscape[] = {9, 9, 5};
constexpr int kDrawnGraphics[] = {9, 9, 6};

// 0 for any other set or a page outside the array.
int drawnPairs(int set, int page) {
  if (set == 3 && page >= 0 && page < int(std::size(kDrawnLandscape))) return kDrawnLandscape[page];
  if (set == 4 && page >= 0 && page < int(std::size(kDrawnGraphics))) return kDrawnGraphics[page];
  return 0;
}

// Example: set 3 gives 3 pages, set 0 gives 8.
int buildingPageCount(int set) {
  if (set == 3) return int(std::size(kDrawnLandscape));
  if (set == 4) return int(std::size(kDrawnGraphics));
  return static_cast<int>(buildingPages(set).size());
}

// Example: set 1, page 2 gives 5240 + 16 + 2 = 5258; all pages of sets 3 and 4 share one text.
int buildingPageText(int set, int page) {
  if (set == 3) return kTextLandscape;
  if (set == 4) return kTextGraphics;
  return kTextPageNames + 16 * set + page;
}

// Base word of a kind's block of 512, skipping two blocks after kind 12: kind 1 is 0, kind 12 is
// 5632, kind 13 is 7168 and kind 23 is 12288. Kinds out of range give 0.
int kindOffset(int kind) {
  if (kind < 1 || kind > kTrackKinds) return 0;
  if (kind <= 12) return 512 * (kind - 1);
  return 7168 + 512 * (kind - 13);
}

uint16_t SymbolForDigit(const BuildingState& s, int set, int page, int digit) {
  if (digit < 0 || digit > 9 || page < 0 || page >= buildingPageCount(set)) return kCellEmpty;
  if (set == 3 || set == 4) {
    // Digit 0 and digits past the page's drawn pairs place nothing.
    if (digit == 0 || digit > drawnPairs(set, page)) return kCellEmpty;
    // Pairs run on across pages: page 1, digit 3 gives k = 11, word first + 22.
    const int k = digit + kPairsPerPage * page - 1;
    uint16_t w = static_cast<uint16_t>((set == 3 ? kLandscapeFirst : kGraphicFirst) + 2 * k);
    // Turn picks the other word of the pair.
    if (s.turn) w ^= 1;
    return w;
  }
  const BuildingPage* p = pageOf(set, page);
  if (!p) return kCellEmpty;
  // On pages with the turn switch, turn reaches the entries 10-15 with the
  // digits 1-6.
  int entry = digit;
  // Without the turn flag on the page, digits always read entries 0-9.
  if (s.turn && (p->flags & kPageTurn) && digit >= 1 && digit <= 6) entry = digit + 9;
  uint16_t w = p->words[static_cast<size_t>(entry)];
  if (isTrackForm(w)) {
    int kind = s.kind;
    // For kinds 15-22, forms 472-495 use the offset of kind 1-8.
    if (kind >= 15 && kind <= 22 && w >= 472 && w <= 495) kind -= 14;
    // The base tunnel portals take the chosen portal height; a shaft (a
    // negative offset) exists only for the first orientation.
    if (w >= 216 && w <= 223) {
      const int orientation = w & 7;
      int offset = s.levelOffset;
      if (offset < 0 && orientation != 0) offset = 0;
      // Example: offset 2 on word 218 (orientation 2) gives 216 + 16 + 2 = 234. Offset -1 on word
      // 216 gives 208.
      w = static_cast<uint16_t>(offset < 0 ? 207 - offset : 216 + 8 * offset + orientation);
    }
    return static_cast<uint16_t>(w + kindOffset(kind));
  }
  if (w >= 0xC100 && w <= 0xC513) {
    const int k = s.kind;
    // Words in this range shift by kind group: up to 2 adds 0, 3-4 adds 256, 5-6 adds 512, higher
    // kinds add 768.
    return static_cast<uint16_t>(w + (k <= 2 ? 0 : k <= 4 ? 256 : k <= 6 ? 512 : 768));
  }
  return w;
}

void nextTrackKind(BuildingState& s, int step) {
  const BuildingPage* p = pageOf(s.set, s.currentPage());
  // On sets 3-4 and turn pages the same key flips turn instead of changing the kind.
  if (s.set >= 3 || (p && (p->flags & kPageTurn))) {
    s.turn = !s.turn;
    return;
  }
  const uint32_t mask = p ? p->kinds : kAllKinds;
  const bool evenOnly = p && (p->flags & kPageEvenKinds);
  for (int i = 1; i <= kTrackKinds; ++i) {
    // Walks kinds in the step's direction with wrap: kind 23 with step 1 tries 1 first. If no kind
    // qualifies, the kind is unchanged.
    const int k = wrap(s.kind - 1 + step * i, kTrackKinds) + 1;
    if (!(mask & (1u << (k - 1)))) continue;
    if (evenOnly && (k & 1)) continue;
    s.kind = k;
    return;
  }
}

void nextBuildingPage(BuildingState& s, int step) {
  const int n = buildingPageCount(s.set);
  // Sets without pages keep their page index.
  if (n <= 0) return;
  s.page[static_cast<size_t>(s.set)] = wrap(s.currentPage() + step, n);
}

void nextBuildingSet(BuildingState& s, int step) { s.set = wrap(s.set + step, kBuildingSets); }

// Lowercase ASCII letters match too; sets 3 and 4 have no lettered pages, so nothing matches
// there.
bool choosePageByLetter(BuildingState& s, char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  const auto& pages = buildingPages(s.set);
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].letter == letter) {
      s.page[static_cast<size_t>(s.set)] = static_cast<int>(i);
      return true;
    }
  return false;
}

// 0 when the set has no page at the current index.
char16_t pageLetter(const BuildingState& s) {
  const BuildingPage* p = pageOf(s.set, s.currentPage());
  return p ? p->letter : 0;
}

// --- putting a symbol ---

unsigned installationsOf(uint16_t word) {
  // Form 0 has no exits and so no installations; otherwise the bits of all eight entry sides are
  // ORed.
  const int form = FormIndex(word);
  if (form == 0) return 0;
  unsigned bits = 0;
  for (int in = 0; in < 8; ++in) {
    switch (exitOfForm(form, in).kind) {
      case 2:
      case 3:
      case 4:
      case 5: bits |= kInstSwitch; break;
      case 6:
      case 7: bits |= kInstStop; break;
      case 8:
      case 9: bits |= kInstTimePoint; break;
      case 10:
      case 12:
      case 21:
      case 22:
      case 23:
      case 24: bits |= kInstSignal; break;
      case 11: bits |= kInstDepot; break;
      case 13: bits |= kInstSound; break;
      case 14: bits |= kInstBufferStop; break;
      case 15: bits |= kInstSpeedLimit; break;
      case 19: bits |= kInstReversing; break;
      case 20: bits |= kInstChanger; break;
      default: break;
    }
  }
  return bits;
}

const std::array<OverwriteQuestion, 9>& overwriteQuestions() {
  // Each entry holds an installation bit, a message and a text; putSymbol asks in this order.
  static const std::array<OverwriteQuestion, 9> q = {{
      {kInstSignal, 528, 2303},
      {kInstTimePoint, 521, 2304},
      {kInstChanger, 522, 2305},
      {kInstSwitch, 523, 2306},
      {kInstReversing, 524, 2307},
      {kInstStop, 525, 2308},
      {kInstSpeedLimit, 526, 2309},
      {kInstBufferStop, 527, 2310},
      {kInstSound, 529, 2311},
  }};
  return q;
}

uint16_t portalCounterpart(uint16_t word) {
  if (!isTrackForm(word)) return 0;
  const int form = trackForm(word);
  // Form 0 of the same word keeps only its kind part, which the counterpart reuses.
  const uint16_t kind = withTrackForm(word, 0);
  // Example: form 218 gives 0xB8 | 3, form 0xBB of the same kind.
  if (form >= 216 && form <= 255) return static_cast<uint16_t>(kind | (0xB8 | ((form & 7) ^ 1)));
  if (form >= 208 && form <= 210) return static_cast<uint16_t>(kind | 0xB9);
  return 0;
}

int advanceDirection(uint16_t word) {
  const int form = FormIndex(word);
  if (form == 0) return 3;
  unsigned exits = 0;
  for (int in = 0; in < 8; ++in) {
    const int e = exitOfForm(form, in).exit;
    if (e < 8)
      exits |= 1u << e;
    else if (e == kExitKeep)
      exits |= 1u << in;
  }
  // Right, down, right-down, up-right, then the others.
  for (int d : {3, 1, 4, 7, 2, 0, 5, 6})
    if (exits & (1u << d)) return d;
  // Right (3) when the word has no form or no exits.
  return 3;
}

int putSymbol(EditLog& log, const TrainSystem* trains, int x, int y, int level, uint16_t b, const BuildOptions& options,
              const BuildHost& host) {
  if (!inGridRange(x, y, level)) return kBuildOutside;
  TrackGrid& grid = log.world().grid;
  // raw may be a train mark, while e below is the word the log holds for the cell.
  const uint16_t raw = grid.get(x, y, level);
  auto beep = [&] {
    if (host.beep) host.beep();
  };
  auto error = [&](int m, int t) {
    if (host.error) host.error(m, t);
  };
  if (isTrainMark(raw) && !options.overTrains) {
    beep();
    return kBuildTrain;
  }
  const uint16_t e = log.word(x, y, level);  // under a train: the word it restores
  if (!isTrainMark(raw) && raw <= kTrackMax && (raw & kReservationMark)) {
    error(502, 2100);
    return kBuildReserved;
  }
  // Writing the word already there succeeds with nothing changed.
  if (b == e) return kBuildUnchanged;
  const unsigned before = installationsOf(e), after = installationsOf(b);
  uint16_t depotId = 0;
  int depotTrack = 0;
  // Removing a depot installation is refused while the depot list still has an entry at the cell.
  if (trains && (before & kInstDepot) && !(after & kInstDepot) && trains->depots.at(x, y, level, depotId, depotTrack)) {
    error(501, 2107);
    return kBuildDepot;
  }
  if (options.warnOverwrite) {
    for (const OverwriteQuestion& q : overwriteQuestions())
      if ((before & q.bit) && !(after & q.bit) && !(host.ask && host.ask(q.message, q.text))) return kBuildDeclined;
  }

  // Every write below happens under this guard, and each failure path rolls the step back before
  // returning.
  EditStepGuard step(log);
  auto fail = [&](int r) {
    log.rollbackStep();
    // Write code 3 is reported as a train in the way, with a beep; any other code as a failed
    // write.
    if (r == 3) {
      beep();
      return static_cast<int>(kBuildTrain);
    }
    error(509, 2106);
    return static_cast<int>(kBuildWriteFailed);
  };
  // The old word's objects go first; the new word's objects are made on
  // the written cell (their modules check the cell), and a refusal there
  // undoes the whole step.
  const unsigned gone = before & ~after & ~kInstDepot;
  if (gone && host.removeObjects) host.removeObjects(gone, x, y, level, e);
  if (const int r = log.setCell(x, y, level, b)) return fail(r);
  const unsigned made = after & ~before & ~kInstDepot;
  if (made && host.createObjects) {
    uint16_t word = b;
    // The host may refuse, which undoes the cell write, or may hand back another word to write
    // instead.
    if (!host.createObjects(made, x, y, level, word)) {
      log.rollbackStep();
      return kBuildCancelled;
    }
    if (word != b) {
      // The cell is to be emptied after all.
      if (host.removeObjects) host.removeObjects(made, x, y, level, b);
      b = word;
      if (const int r = log.setCell(x, y, level, b)) return fail(r);
    }
  }
  if (level >= -3) {
    // The counterpart below is touched only while the cell below holds
    // exactly the old portal's counterpart (or is empty, for a new one).
    const int below = level - 1;
    const uint16_t ce = portalCounterpart(e), cb = portalCounterpart(b);
    const uint16_t under = grid.get(x, y, below);
    // The old counterpart is cleared only when the new word needs another one and the cell below
    // holds exactly the old one.
    if (ce && ce != cb && under == ce) {
      if (const int r = log.setCell(x, y, below, kCellEmpty)) return fail(r);
    }
    // The new counterpart goes only onto an empty cell below or over the old counterpart, never
    // over other content.
    if (cb && (under == kCellEmpty || (ce && under == ce))) {
      if (const int r = log.setCell(x, y, below, cb)) return fail(r);
    }
  }
  return kBuilt;
}

}  // namespace velk
