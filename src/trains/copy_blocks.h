// The clipboard blocks of lines ("LIN_A" .. "LIN_E"), depots ("DEP_A" ..
// "DEP_E") and trains ("ZUG_A" .. "ZUG_E") of an area copy: writers that
// append their text lines for the objects inside a box, and readers that
// paste them at an offset.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace velk {

class TrainSystem;

struct CopyBox {
  int x1 = 0, y1 = 0, level1 = 0, x2 = 0, y2 = 0, level2 = 0;  // corners, any order
  bool contains(int x, int y, int level) const;
};

// The lines of a paste, taken one by one.
struct PasteLines {
  const std::vector<std::u16string>& lines;
  size_t at = 0;
  bool next(std::u16string& out) {
    if (at >= lines.size()) return false;
    out = lines[at++];
    return true;
  }
  bool peek(std::u16string& out) const {
    if (at >= lines.size()) return false;
    out = lines[at];
    return true;
  }
};

// Writers: each appends its block (both tag lines always).
void writeLineBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out);
void writeDepotBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out);
void writeTrainBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out);

// The answer for a pasted line name that the table lacks.
enum class NewLineChoice { Create, CreateAll, CreateNone, Skip };

// Readers: the cursor stands on the block's "_A" line. Lines: 0 done,
// 1 the table became full, 2 a name without its closing quote, 3 storing a
// text failed. Depots: 0 done, 1 a track was skipped, 3 a line is malformed.
// Trains: 0 done, 1 a train was skipped, 3 a line is malformed (the block
// ends there).
int readLineBlock(TrainSystem& s, PasteLines& in, const std::function<NewLineChoice(const std::u16string&)>& ask);
int readDepotBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel);
int readTrainBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel);

// The escaped form of a text in lines of at most 200 units: units below 32,
// U+2028, U+2029 and the backslash as "\%04x"; and back.
std::vector<std::u16string> escapeTextLines(std::u16string_view text);
std::u16string unescapeText(std::u16string_view escaped);

}  // namespace velk
