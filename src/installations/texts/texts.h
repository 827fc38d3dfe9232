// Layout texts and info points: annotations on the grid that trains do not
// see. A layout text shows four characters per cell; consecutive text cells
// of a row form one run with a text and a background colour. An info point
// attaches a free text of up to 10000 characters to a cell; the info dialog
// shows it, and so does a manually driven train that reaches the cell.
//
// Both kinds keep their records in file order with a position index, read
// and write their file sections ("ZKTN", "INFO") and their clipboard blocks
// ("STRING_A", "INFO_A"), and are attached to every World by one module.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "display/sources.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/train_observer.h"

namespace velk {

class TrainSystem;

// Colour words of texts: 0xRRGGBB follows the day-and-night shading, with
// this bit set it is a fixed colour; the default word asks for the default
// text colour (as a background: none, the cell stays transparent).
constexpr uint32_t kTextColourFixed = 0x40000000;
constexpr uint32_t kTextColourDefault = 0x80000001;

constexpr size_t kInfoTextMax = 10000;      // characters of an info text
constexpr size_t kCommandTextMax = 100;     // characters the text command edits
constexpr size_t kMaxTextRunCells = 32768;  // a run never leaves its row

struct TextRun {
  int x = 0, y = 0, level = 0;  // the first cell
  uint32_t textColour = kTextColourDefault;
  uint32_t backColour = kTextColourDefault;
  std::u16string chars;  // four per cell
  int cells() const { return static_cast<int>(chars.size() / 4); }
  bool operator==(const TextRun&) const = default;
};

// The text of one cell.
struct CellText {
  std::u16string chars;  // four characters (blanks beyond the run)
  uint32_t textColour = kTextColourDefault;
  uint32_t backColour = kTextColourDefault;
};

// Four characters as a cell holds them: characters after a 0 become
// blanks, a shorter text is filled with blanks, a longer one cut.
std::u16string cellCharacters(std::u16string_view text);

class LayoutTexts {
 public:
  explicit LayoutTexts(World& world) : world_(world) {}

  void clear();
  size_t size() const { return runs_.size(); }
  const std::vector<TextRun>& runs() const { return runs_; }
  // The run holding the cell (and the cell's place in it), or null.
  const TextRun* runAt(int x, int y, int level, int* cell = nullptr) const;

  // 0 and the cell's text; 1 when the cell holds no text (blanks and the
  // default colours then).
  int get(int x, int y, int level, CellText& out) const;
  // Sets the cell's four characters and the colours. 0 an existing run was
  // changed (its colours become these) or the cell was emptied; 1 a run was
  // made or joined with its neighbours; 3 the cell lies outside the grid;
  // 11 out of memory. Four blanks empty the cell, splitting its run.
  int set(int x, int y, int level, std::u16string_view chars, uint32_t textColour, uint32_t backColour);

  // The text command: up to 100 characters from the cell to the right for
  // as long as the cells hold text, with the colours of the first cell;
  // `cells` is how many cells that text covers.
  std::u16string readFrom(int x, int y, int level, int& cells, uint32_t& textColour, uint32_t& backColour) const;
  // Writes the text from the cell to the right, four characters per cell,
  // and empties the cells up to `oldCells` that it no longer covers.
  // 0 done; 364 the text reached x 32767 and was cut; 11 out of memory.
  int writeFrom(int x, int y, int level, std::u16string_view text, int oldCells, uint32_t textColour,
                uint32_t backColour);

  // Writes a text of any length from the cell to the right (the drawing
  // import): 0 done, 364 cut at x 32767, 11 out of memory.
  int writeText(int x, int y, int level, std::u16string_view text, uint32_t textColour, uint32_t backColour);

  // Empties every text cell inside the box.
  int removeArea(const CopyBox& box);
  bool extent(GridExtent& out) const;

  // ---- file: section "ZKTN" (error base 90) ----
  LayoutSection section();
  int writeSection(WriteSlot& w) const;
  int readSection(ReadSlot& r, int version);

  // ---- clipboard: "STRING_A" ----
  void writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const;
  // The cursor stands on "STRING_A". 0 done, 1 a cell lay outside the grid
  // or could not be set, 2 a line is malformed (the paste ends there).
  int readCopyBlock(PasteLines& in, int dx, int dy, int dlevel);

  std::string dumpJson() const;
  std::string checkInvariants() const;

  // Called for every cell whose look changed.
  std::function<void(int x, int y, int level)> redraw;

 private:
  using Key = std::tuple<int, int, int>;  // level, y, x
  int setCell(int x, int y, int level, std::u16string_view four, uint32_t textColour, uint32_t backColour);
  void emptyCell(size_t run, int cell);
  void eraseRun(size_t run);
  void rebuildIndex();
  int findRun(int x, int y, int level) const;  // index of the run holding the cell, or -1
  int runStartingAt(int x, int y, int level) const;
  void changed(int x, int y, int level, int cells);

  World& world_;
  std::vector<TextRun> runs_;
  std::map<Key, size_t> index_;
};

struct InfoPoint {
  int x = 0, y = 0, level = 0;
  std::u16string text;  // without the terminating 0, at most 10000 characters
  bool operator==(const InfoPoint&) const = default;
};

class InfoPoints : public CellObjects {
 public:
  explicit InfoPoints(World& world) : world_(world) {}

  void clear();
  size_t size() const { return points_.size(); }
  const std::vector<InfoPoint>& points() const { return points_; }
  const InfoPoint* at(int x, int y, int level) const;
  // Creates or replaces the cell's info point (texts beyond 10000
  // characters are cut): 0 done, 3 outside the grid, 11 out of memory.
  int set(int x, int y, int level, std::u16string_view text);
  // 0 deleted, 1 none there.
  int remove(int x, int y, int level);
  int removeArea(const CopyBox& box);
  bool extent(GridExtent& out) const;
  // The info point after the cell in reading order (level from the top,
  // then rows, then columns), wrapping round; null when there is none.
  const InfoPoint* next(int x, int y, int level) const;

  // ---- display ----
  bool look(int, int, int, uint16_t, CellLook&) const override { return false; }
  unsigned marks(int x, int y, int level) const override { return at(x, y, level) ? unsigned(kMarkInfo) : 0u; }

  // ---- file: section "INFO" (error base 160) ----
  LayoutSection section();
  int writeSection(WriteSlot& w) const;
  int readSection(ReadSlot& r, int version);

  // ---- clipboard: "INFO_A" ----
  void writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const;
  // The cursor stands on "INFO_A". 0 done, 1 a point could not be created,
  // 2 a line is malformed (the paste ends there).
  int readCopyBlock(PasteLines& in, int dx, int dy, int dlevel);

  std::string dumpJson() const;
  std::string checkInvariants() const;

  std::function<void(int x, int y, int level)> redraw;

 private:
  using Key = std::tuple<int, int, int>;
  void rebuildIndex();

  World& world_;
  std::vector<InfoPoint> points_;
  std::map<Key, size_t> index_;
};

// An info point a manually driven train reached.
struct InfoReached {
  uint32_t line = 0;
  int32_t number = 0;
  int x = 0, y = 0, level = 0;
  std::u16string text;
};

// The texts and info points of a World, attached by its module maker.
class LayoutNotes : public WorldModule, private TrainObserver {
 public:
  explicit LayoutNotes(World& world);
  ~LayoutNotes() override;

  World& world;
  LayoutTexts texts;
  InfoPoints info;

  // Whether a manually driven train that reaches an info point shows it
  // (the program follows its option).
  bool showInfoToTrains = true;
  // Told of each info point a manually driven train reaches; the last ones
  // are also kept (for runs without a window).
  std::function<void(const InfoReached&)> infoReached;
  std::deque<InfoReached> reached;

  // ---- WorldModule ----
  const char* dumpName() const override { return "notes"; }
  std::string dumpJson() const override;
  std::vector<std::string> editSections() const override { return {"ZKTN", "INFO"}; }
  std::string checkInvariants() const override;
  void deleteAreaObjects(const int* box) override;
  int writeAreaBlock(std::u16string_view tag, const int* box, std::vector<std::u16string>& out,
                     std::u16string& why) const override;
  int readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) override;

 private:
  void cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned dirBit) override;
};

LayoutNotes* notesOf(World& world);
const LayoutNotes* notesOf(const World& world);

// Makes every World created from now on carry texts and info points.
void attachNotesToEveryWorld();

}  // namespace velk
