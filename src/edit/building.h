// Building the layout cell by cell: the building state (set, page per set,
// track kind, turn, portal level offset, cursor advance), the symbol word a
// digit builds, the commands that change the state, and putting a symbol
// into a cell with its checks and questions. Every cell written goes
// through the recording edit path, one undo step per put.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "layout/forms.h"

namespace velk {

class EditLog;
class TrainSystem;

constexpr int kBuildingSets = 5;  // 0-2 symbol tables, 3 landscape, 4 graphic symbols
constexpr int kTrackKinds = 23;
constexpr int kPageEntries = 16;
constexpr uint16_t kLandscapeFirst = 0xD900;
constexpr uint16_t kGraphicFirst = kLibrarySymbolFirst;  // graphic symbols are library symbols

// Page flags of sets 0-2.
enum : int { kPageTurn = 1, kPageEvenKinds = 2 };

struct BuildingPage {
  char16_t letter;
  uint32_t kinds;                            // bit n - 1: track kind n has the page's forms
  int flags;                                 // kPageTurn, kPageEvenKinds
  std::array<uint16_t, kPageEntries> words;  // forms below 512, or 0xC000
};

// The pages of set 0, 1 or 2 (empty for other sets).
const std::vector<BuildingPage>& buildingPages(int set);
// Number of pages of a set: the table's for sets 0-2; sets 3 and 4 have
// pages of nine symbol pairs up to the last pair our graphic packs draw.
int buildingPageCount(int set);
// Text number of a page's name (sets 0-2), of the set's name (3, 4).
int buildingPageText(int set, int page);
// The offset track kind 1-23 adds to a form (512 per kind; 13-23 skip
// 6144-7167); 0 for a kind outside 1-23.
int kindOffset(int kind);

struct BuildingState {
  int set = 0;
  std::array<int, kBuildingSets> page{};
  int kind = 1;  // 1-23
  bool turn = false;
  int levelOffset = 0;  // tunnel portals: -3 (deepest shaft) .. 4
  bool advance = true;  // keyboard building moves the cursor on

  int currentPage() const { return page[static_cast<size_t>(set)]; }
  // Bit kind - 1.
  uint32_t kindBit() const { return 1u << (kind - 1); }
};

// The word a digit builds on a page of a set with the state's kind, turn
// and level offset; 0xC000 for a bad digit, set or page.
uint16_t SymbolForDigit(const BuildingState& s, int set, int page, int digit);
inline uint16_t SymbolForDigit(const BuildingState& s, int digit) {
  return SymbolForDigit(s, s.set, s.currentPage(), digit);
}

// The commands of the building state. Next / previous track kind skips
// kinds the page does not allow (and odd kinds on pages marked for it);
// for sets 3 and 4 and on pages with the turn switch they toggle turn.
void nextTrackKind(BuildingState& s, int step);  // step +1 or -1
void nextBuildingPage(BuildingState& s, int step);
void nextBuildingSet(BuildingState& s, int step);
// A typed letter chooses the page of the current set with that letter;
// false when no page has it.
bool choosePageByLetter(BuildingState& s, char16_t letter);
// The page letter shown in the status window ('1'... for sets 3 and 4 is
// not used: they show no letter, 0).
char16_t pageLetter(const BuildingState& s);

// --- putting a symbol ---

// Installations a cell word carries, as bits; used for the overwrite
// questions (asked in the order of kInstallationOrder).
enum : unsigned {
  kInstSignal = 1,
  kInstTimePoint = 2,
  kInstChanger = 4,
  kInstSwitch = 8,
  kInstReversing = 16,
  kInstStop = 32,
  kInstSpeedLimit = 64,
  kInstBufferStop = 128,
  kInstSound = 256,
  kInstDepot = 512,
};
unsigned installationsOf(uint16_t word);
// The overwrite question of an installation bit: message and text number.
struct OverwriteQuestion {
  unsigned bit;
  int message, text;
};
const std::array<OverwriteQuestion, 9>& overwriteQuestions();

// The counterpart a tunnel portal or shaft needs on the level below (the
// same kind), or 0 when the word is neither.
uint16_t portalCounterpart(uint16_t word);
// Direction code 0-7 in which a built word continues (cursor advance).
int advanceDirection(uint16_t word);

// What putting a symbol asks of the program.
struct BuildHost {
  std::function<bool(int message, int text)> ask;  // a yes/no question; true = yes
  std::function<void(int message, int text)> error;
  std::function<void()> beep;
  // The installations of the cell, inside the building step (the hooks
  // record their sections for undo). removeObjects removes the objects the
  // old word carried and the new does not, before the cell is written;
  // createObjects then makes those the new word carries and the old did not
  // (kinds: installationsOf bits), usually through their dialogs: false
  // refuses the building (the step is undone); it may set `word` to
  // kCellEmpty (the cell is to be emptied).
  std::function<bool(unsigned kinds, int x, int y, int level, uint16_t& word)> createObjects;
  std::function<void(unsigned kinds, int x, int y, int level, uint16_t oldWord)> removeObjects;
};

enum BuildResult : int {
  kBuilt = 0,
  kBuildUnchanged = 1,    // the cell already holds the word
  kBuildTrain = 2,        // a train stands on the cell (beep)
  kBuildReserved = 3,     // message 502
  kBuildDepot = 4,        // message 501
  kBuildDeclined = 5,     // an overwrite question was not answered yes
  kBuildWriteFailed = 6,  // message 509
  kBuildOutside = 7,      // no such cell
  kBuildCancelled = 8,    // an installation's dialog was cancelled
};

struct BuildOptions {
  bool warnOverwrite = true;  // option WarnUeb
  bool overTrains = false;    // building over trains allowed
};

// Puts word b into the cell (x, y, level) as one undo step, with the portal
// counterpart below. A refusal leaves the cell and its neighbours unchanged.
int putSymbol(EditLog& log, const TrainSystem* trains, int x, int y, int level, uint16_t b, const BuildOptions& options,
              const BuildHost& host);

}  // namespace velk
