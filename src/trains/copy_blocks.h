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

// Something a paste refuses: the message that names the kind of refusal
// (926 a damaged block, 927 an object that cannot be created, 928 an
// object outside the pasted box, 929 vehicles replaced), the block's tag,
// the line of the pasted text (1-based; 0 when not known) and what was
// refused.
struct PasteIssue {
  int message = 0;
  std::u16string block{};
  int line = 0;
  std::u16string detail;
};

// Message numbers of paste issues.
enum : int {
  kPasteIssueDamaged = 926,
  kPasteIssueRefused = 927,
  kPasteIssueOutside = 928,
  kPasteIssueVehicles = 929,
};

// The lines of a paste, taken one by one.
struct PasteLines {
  const std::vector<std::u16string>& lines;
  size_t at = 0;
  // The box the paste covers at its target: objects are made only inside
  // it (null: anywhere in the grid).
  const CopyBox* target = nullptr;
  // Where the readers note what they refuse (null: not noted).
  std::vector<PasteIssue>* issues = nullptr;
  // The tag of the block being read, and the line number of lines[0] in
  // the whole pasted text minus one.
  std::u16string block{};
  size_t lineBase = 0;

  // Notes a refusal at the line read last.
  void refuse(int message, std::u16string detail) {
    if (issues) issues->push_back(PasteIssue{message, block, static_cast<int>(lineBase + at), std::move(detail)});
  }
  // Whether an object may be made at the moved position: inside the grid
  // and inside the target box. A position outside is noted as refused.
  bool place(long long x, long long y, long long level) {
    const bool grid = x >= 0 && x <= 32767 && y >= 0 && y <= 32767 && level <= 0 && level >= -4;
    if (grid && (!target || target->contains(static_cast<int>(x), static_cast<int>(y), static_cast<int>(level))))
      return true;
    refuse(kPasteIssueOutside, posText(x, y, level));
    return false;
  }
  // A pasted coordinate moved by the offset, without overflow for any
  // number a line may hold.
  static long long moved(long long v, int d) {
    constexpr long long kFar = 1LL << 40;
    return (v > kFar ? kFar : v < -kFar ? -kFar : v) + d;
  }
  static std::u16string posText(long long x, long long y, long long level) {
    std::string t = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(level);
    return std::u16string(t.begin(), t.end());
  }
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
// Every refusal is noted in the lines' issues.
int readLineBlock(TrainSystem& s, PasteLines& in, const std::function<NewLineChoice(const std::u16string&)>& ask);
int readDepotBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel,
                   const InstallationTexts* texts = nullptr);

// The vehicle library's answers for pasted trains: the length of a vehicle,
// loading it when the library has not loaded it yet (0 when the library
// does not have it), and its flags (negative when unknown).
struct PasteVehicles {
  std::function<int(uint32_t)> length;
  std::function<int(uint32_t)> flags;
};
// With `vehicles`, a vehicle the library lacks, or whose length there
// differs from the pasted one, becomes a placeholder of the pasted length
// (noted as issue 929, which is no refusal); without, the pasted lengths
// are taken as they stand.
int readTrainBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel, const PasteVehicles* vehicles = nullptr);

// The names of the lines a "LIN_A" block at lines[at] brings, in order.
std::vector<std::u16string> lineBlockNames(const std::vector<std::u16string>& lines, size_t at);

}  // namespace velk
