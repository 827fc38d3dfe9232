// The clipboard blocks of lines ("LIN_A" .. "LIN_E"), depots ("DEP_A" ..
// "DEP_E") and trains ("ZUG_A" .. "ZUG_E") of an area copy: writers that
// append their text lines for the objects inside a box, and readers that
// paste them at an offset.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text_lines.h"

namespace velk {

class TrainSystem;
struct Train;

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

// The text forms of the signal installations a depot track's exit
// condition and contact lists name (by installation name), supplied by the
// signal installations. Readers answer false for a text that does not
// parse. Without them the condition and lists are not carried.
struct InstallationTexts {
  std::function<std::u16string(const std::vector<uint32_t>&)> conditionText, listText;
  std::function<bool(std::u16string_view, std::vector<uint32_t>&)> readCondition, readList;
};

// Whether a train belongs to a copied area: every cell it covers (a stored
// train: its depot position) lies in the box; one at a depot exit that
// covers nothing yet goes by its head cell.
bool trainInBox(const Train& t, const CopyBox& box);

// Writers: each appends its block (both tag lines always). The line block
// holds the lines the copied trains use and those in `moreLines` (the ids
// the other copied objects use).
void writeLineBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out,
                    const std::vector<uint32_t>& moreLines = {});
void writeDepotBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out,
                     const InstallationTexts* texts = nullptr);
void writeTrainBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out);

// The answer for a pasted line name that the table lacks.
enum class NewLineChoice { Create, CreateAll, CreateNone, Skip };

// Readers: the cursor stands on the block's "_A" line. Lines: 0 done,
// 1 the table became full, 2 a name without its closing quote, 3 storing a
// text failed. Depots: 0 done, 1 a track was skipped (or its condition or a
// list did not read back), 3 a line is malformed or too long.
// Trains: 0 done, 1 a train was skipped, 3 a line is malformed (the block
// ends there).
int readLineBlock(TrainSystem& s, PasteLines& in, const std::function<NewLineChoice(const std::u16string&)>& ask);
int readDepotBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel, const InstallationTexts* texts = nullptr);
int readTrainBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel);


}  // namespace velk
