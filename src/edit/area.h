// Block operations on a box of cells: the area copy in the clipboard text
// format (type N), the paste of such a text at a target cell, and the
// deletion of a box. Pasted text may come from any program, so every field
// is checked and the whole block is verified before the first cell is
// written; a refused or failed paste leaves the layout as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trains/copy_blocks.h"

namespace velk {

class EditLog;
class TextSource;
class TrainSystem;
class World;

// The header of a typed copy: "KXVELK_COPY v=3861-0000 dtyp=" and a letter.
std::u16string copyHeader(char16_t typeLetter);

// Splits a pasted text into lines at CR LF, CR or LF.
std::vector<std::u16string> splitPasteLines(std::u16string_view text);

// An area copy of the box (corners in any order): header, extent line,
// cell tokens, the module blocks and a final empty line, with CR LF between
// lines. When an object in the box cannot be carried (a list longer than a
// copy line holds), the whole copy is refused: no text, and message 615
// with the text number that says why and the object named in `detail`.
// `trains` may be null.
struct AreaCopy {
  std::u16string text;
  int message = 0, textNumber = 0;
  std::u16string detail;
  bool ok() const { return message == 0; }
};
AreaCopy copyArea(const World& world, const TrainSystem* trains, const CopyBox& box);
// The text of copyArea; empty when the copy is refused.
std::u16string copyAreaText(const World& world, const TrainSystem* trains, const CopyBox& box);
// Message and text of a refused area copy.
constexpr int kMessageCopyRefused = 615;
constexpr int kTextCopyRefused = 20066;  // "The area cannot be copied:"
// The refusal as the message box shows it: text 20066, the reason and
// the object.
std::u16string copyRefusalText(const TextSource& texts, const AreaCopy& copy);

// Results of a paste, with the message the program shows for them.
enum PasteCode : int {
  kPasteOk = 0,
  kPasteNotArea = 1,       // no area copy on the clipboard (warning 616, text 8603)
  kPasteOtherVersion = 2,  // another program version (warning 609, text 8606)
  kPasteInvalid = 3,       // the copy is damaged or malformed (907)
  kPasteOutside = 4,       // the block would leave the grid (908)
  kPasteConflict = 5,      // a target cell holds a train, a reservation or a depot (909)
  kPasteNoMemory = 6,      // a cell could not be stored (910)
  kPasteTooLarge = 7,      // more cells than a paste may write (907)
  kPasteRefused = 8,       // a block was damaged or refused objects (926-928; the issues say which)
};

struct PasteReport {
  int code = kPasteOk;
  int message = 0, text = 0;  // message number and text number of the refusal
  std::u16string detail;      // what was wrong, for the log and velk-cli
  int line = 0;               // 1-based line of the text where it went wrong
  int cells = 0;              // cells written
  // Results of the module blocks (lines, depots, trains): nonzero entries
  // are warnings.
  int lineResult = 0, depotResult = 0, trainResult = 0;
  // Nonzero results of the installation blocks, by tag ("WEI", ...).
  struct ModuleResult {
    std::u16string tag;
    int result = 0;
  };
  std::vector<ModuleResult> moduleResults;
  // Every refusal of the blocks (messages 926-928), and the vehicles that
  // placeholders stand in for (929, no refusal). A paste with a refusal
  // writes nothing.
  std::vector<PasteIssue> issues;
  bool refused() const { return code != kPasteOk; }
};

// What a paste asks and looks up: whether to create a line that the layout
// lacks (default: create every one), and the vehicle library (null: the
// pasted vehicle lengths stand).
struct PasteOptions {
  std::function<NewLineChoice(const std::u16string&)> askLine;
  const PasteVehicles* vehicles = nullptr;
};

// The text number of an issue's message (926-929 to 20060-20063).
int pasteIssueText(int message);
// One issue as a line: its text, the block, the line and what was refused.
std::u16string pasteIssueLine(const TextSource& texts, const PasteIssue& issue);
// The text of the message box for a paste's issues: each issue on a line,
// at most `maxLines` of them (then "... and n more"), and for a refused
// paste text 20064 at the end.
std::u16string pasteIssuesText(const TextSource& texts, const PasteReport& r, size_t maxLines = 20);

// The blocks of an area copy in their fixed order.
inline constexpr std::u16string_view kAreaBlockOrder[] = {u"LIN",   u"SIGANL",  u"DEP",    u"WEI",  u"RP",   u"TP",
                                                          u"DWX",   u"SIGELEM", u"HST",    u"LFST", u"INFO", u"LOG",
                                                          u"PRELL", u"SOUNDP",  u"STRING", u"ZUG"};

// Most non-empty cells one paste writes.
constexpr int64_t kMaxPasteCells = int64_t(1) << 22;

// Pastes an area copy so that its minimum corner lands on (x, y, level).
// Lines the layout lacks are asked about first. Every block is read and
// checked; when any refuses an object, is damaged, or names a place
// outside the pasted box, everything is put back and the report lists
// each refusal. Otherwise the cells and every object made (installations,
// lines, depot tracks, trains) are one undo step.
PasteReport pasteAreaText(EditLog& log, TrainSystem* trains, std::u16string_view text, int x, int y, int level,
                          const PasteOptions& options = {});

// Deletes every cell of the box as one undo step: 0 done, 1 a train stands
// or a reservation lies in the box, 2 a depot lies in the box, 5 a cell
// could not be cleared (nothing changed then).
int deleteArea(EditLog& log, const TrainSystem* trains, const CopyBox& box);

// Message and text numbers of the delete results (0 for done).
struct AreaMessage {
  int message = 0, text = 0;
};
AreaMessage deleteMessage(int result, bool cut);

}  // namespace velk
