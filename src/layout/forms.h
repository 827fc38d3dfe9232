// Track forms as train movement sees them: the form index of a cell word and
// the exit table (exit code, installation kind, check flag per incoming
// direction), plus the direction codes and bits shared by everything that
// moves over the grid.
#pragma once
#include <cstdint>

namespace velk {

constexpr int kFormCount = 260;

// Exit codes besides the directions 0..7.
enum : int { kExitKeep = 8, kExitNone = 9 };

struct DirectionStep {
  int dx, dy;
};
// Step of direction code 0..7.
DirectionStep directionStep(int code);
inline unsigned directionBit(int code) { return 1u << code; }
// The opposite direction bit.
inline unsigned oppositeBit(unsigned bit) { return (bit & 0x55) ? bit << 1 : bit >> 1; }

struct ExitInfo {
  int exit = kExitNone;  // 0..7, 8 keep direction, 9 no way on
  int kind = 0;          // installation kind, 0 plain track
  bool check = false;    // entering needs the path check
  bool operator==(const ExitInfo&) const = default;
};

// Form index 0..259 of a track word below 12800 (the reservation mark is
// removed first); 0 means no track.
int FormIndex(uint16_t word);
// The raw 16-bit table word: bits 0..7 exit, 8..14 kind, 15 check flag.
uint16_t exitWord(int formIndex, int incoming);
ExitInfo exitOfForm(int formIndex, int incoming);
ExitInfo Exit(uint16_t word, int incoming);

}  // namespace velk
