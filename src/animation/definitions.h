// Animated symbol definitions: for a scenery symbol (cell codes from
// 0xC000), the rectangle of cells it covers and its cycle of phases, each
// shown for a random number of 50 ms steps and optionally with a sound.
//
// The definition files are text: ";" starts a comment line, a definition
// line "xd=%d,b=%d,yd=%d,h=%d,st=%d,sym=%d%c" is followed by one phase line
// "%d,%d,%d,%d" (picture, minimum, maximum, sound) per phase, and "END"
// ends the file. The program's own file (velk.vkm) names cell codes; the
// file beside the n-th add-on symbol file numbers its symbols 0..89.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velk {

// Limits of a definition.
constexpr int kAnimMaxPhases = 100;        // st = 1..100
constexpr int kAnimMaxPicture = 99;        // picture index 0..99
constexpr int kAnimMaxDuration = 1000000;  // steps (about 14 hours)
constexpr int kAnimAddOnFiles = 110;       // add-on symbol files 1..110
constexpr int kAnimAddOnSymbols = 90;      // symbols per add-on file
constexpr uint16_t kAnimFirstCode = 0xC000;
constexpr uint16_t kAnimAddOnFirst = 0xD900;
constexpr uint16_t kAnimAddOnLast = 0xFFAB;  // 0xD900 + 110 * 90 - 1

// Messages of the reader.
enum : int {
  kAnimMessageMissing = 545,     // text 6800 and the file name
  kAnimMessageDefinition = 546,  // texts 6801 and 6802 with file name and line
  kAnimMessagePhase = 547,       // texts 6803 and 6802
};
enum : uint32_t { kAnimTextMissing = 6800, kAnimTextDefinition = 6801, kAnimTextLine = 6802, kAnimTextPhase = 6803 };

struct AnimationPhase {
  int picture = 0;  // animation frame (the graphic's variant)
  int minimum = 0, maximum = 0;
  int sound = 0;  // 1..9999, 0 none
  int line = 0;   // where it was defined (reports)
};

struct AnimationDefinition {
  uint16_t code = 0;
  int xOffset = 0, width = 1;
  int yOffset = 0, height = 1;
  int variant = 0;  // 0 any, 1..4 only cells of that drawing sub-variant
  std::vector<AnimationPhase> phases;
  int line = 0;  // where it was defined (reports)
  int file = 0;  // 0 the program's file, 1..110 the add-on file it came from
  // The covered cells of a symbol at (x, y): columns x0..x1, rows y0..y1,
  // clamped at the grid edge. False when nothing of it lies on the grid.
  bool covered(int x, int y, int& x0, int& y0, int& x1, int& y1) const;
};

// What went wrong while reading a file; message 0 when nothing did.
struct AnimationFileProblem {
  int message = 0;
  int line = 0;        // 1-based line of the fault (546, 547)
  std::string reason;  // what was wrong, for velk-cli
};

class AnimationDefinitions;
class TextSource;

// Reads a definition file into `definitions`. A missing or unreadable file
// gives message 545 for the program's own file (addOnFile 0) and nothing
// for an add-on file (sets `found` false either way).
AnimationFileProblem readAnimationFile(const std::string& path, int addOnFile, AnimationDefinitions& definitions,
                                       bool* found = nullptr);
// The message text of a problem with the file `file`.
std::u16string animationProblemText(const AnimationFileProblem& p, const TextSource& texts, const std::u16string& file);

class AnimationDefinitions {
 public:
  // Reads the text of a definition file and appends its definitions.
  // addOnFile 0 reads the program's file (symbol numbers are cell codes),
  // 1..110 the file of that add-on symbol file. Reading stops at the first
  // fault; the definitions read before it stay. With `all`, reading goes on
  // at the next definition line after a fault and every fault is added
  // there (velk-cli anim check); the first one is returned.
  AnimationFileProblem read(std::string_view text, int addOnFile, std::vector<AnimationFileProblem>* all = nullptr);
  // Drops every definition read from an add-on file (before the add-on
  // files are read again). The program's own definitions stay, also those
  // of its landscape words, which lie in the add-on range of codes.
  void dropAddOns();
  void clear();

  // The first definition of `code` that matches a cell of the drawing
  // sub-variant `subVariant` (0 matches any); null when none.
  const AnimationDefinition* find(uint16_t code, int subVariant) const;
  bool defines(uint16_t code) const { return index_.count(code) != 0; }
  const std::vector<AnimationDefinition>& list() const { return list_; }
  size_t size() const { return list_.size(); }
  // Changes with every read, drop and clear (instances that point into the
  // list are made anew then).
  uint64_t generation() const { return generation_; }

 private:
  void reindex();
  std::vector<AnimationDefinition> list_;
  std::unordered_map<uint16_t, std::vector<size_t>> index_;
  uint64_t generation_ = 0;
};

}  // namespace velk
