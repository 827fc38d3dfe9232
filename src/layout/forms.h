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

// Cell words below 12800 (with the reservation mark removed) are track
// forms: the low nine bits are the form, whose low three bits are the
// orientation; the bits above are the variant (the track kind). From 12800
// on come the symbols of the symbol library, in pages of 90.
constexpr uint16_t kLibrarySymbolFirst = 12800;
constexpr int kLibraryPageSize = 90;
inline bool isTrackForm(uint32_t word) { return word < kLibrarySymbolFirst; }
inline int trackForm(uint32_t word) { return static_cast<int>(word & 0x1FF); }
inline int trackVariant(uint32_t word) { return static_cast<int>(word >> 9); }
// The same word with another form (its variant kept).
inline uint16_t withTrackForm(uint16_t word, int form) {
  return static_cast<uint16_t>((word & ~0x1FF) | (form & 0x1FF));
}
// Page and place of a library symbol's word, and back.
inline int librarySymbolPage(uint32_t word) { return static_cast<int>(word - kLibrarySymbolFirst) / kLibraryPageSize; }
inline int librarySymbolIndex(uint32_t word) { return static_cast<int>(word - kLibrarySymbolFirst) % kLibraryPageSize; }
inline uint16_t librarySymbolWord(int page, int index) {
  return static_cast<uint16_t>(kLibrarySymbolFirst + kLibraryPageSize * page + index);
}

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

// Form index 0..259 of a track form word (the reservation mark is removed
// first); 0 means no track.
int FormIndex(uint16_t word);
// The raw 16-bit table word: bits 0..7 exit, 8..14 kind, 15 check flag.
uint16_t exitWord(int formIndex, int incoming);
ExitInfo exitOfForm(int formIndex, int incoming);
ExitInfo Exit(uint16_t word, int incoming);

}  // namespace velk
