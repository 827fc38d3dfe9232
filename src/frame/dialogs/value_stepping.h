// Spin ranges and value stepping: Up, Down, Page Up and Page Down in a
// steppable edit field (or on its spin control) change the number or name
// under the caret within the range of its step kind.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/dialogs/descriptor.h"

namespace velk {

// Step kinds of edit fields (two values per field; equal values name a kind,
// different values are the bounds of the range themselves).
enum : int32_t {
  kStepDepot = 1,           // 0 .. depots - 1
  kStepLine = 2,            // 0 .. lines - 1
  kStepOneToTen = 4,        // 1..10
  kStepTimePoint = 5,       // 0 .. TPs - 1
  kStepTrainChanger = 6,    // 0 .. DWXs - 1
  kStepUpTo300 = 7,         // 0..300
  kStepUpTo600000 = 8,      // 0..600000
  kStepWeekday = 9,         // 1..7
  kStepSignalElement = 10,  // 0 .. signal elements - 1
  kStepSignal = 11,         // 0 .. signal installations - 1
  kStepHour = 12,           // 0..23
  kStepMinute = 13,         // 0..59
  kStepTimeList = 14,       // "h:mm[:ss], ...": hours 0..23, minutes and seconds 0..59
  kStepLineName = 20,       // names: through the list the counts provider gives
  kStepDepotName = 21,
  kStepTimePointName = 22,
  kStepTrainChangerName = 23,
  kStepSignalName = 24,
};

inline bool isNameKind(int32_t kind) { return kind >= 20 && kind <= 29; }

// What the layout holds, as far as spin ranges and name stepping need it.
// The modules that own the objects fill it in.
class DialogCounts {
 public:
  virtual ~DialogCounts() = default;
  // Number of depots, lines, TPs, DWXs, signal elements or signal
  // installations for the kinds 1, 2, 5, 6, 10, 11.
  virtual int count(int32_t kind) const = 0;
  // The names of a name kind (20..29), in the order stepping goes through.
  virtual std::vector<std::u16string> names(int32_t kind) const {
    (void)kind;
    return {};
  }
};

struct StepRange {
  int64_t min = 0, max = 100;
  bool empty() const { return min > max; }
};

// Range of a step kind (any kind not listed: 0..100). Without counts the
// counted kinds are empty.
StepRange stepKindRange(int32_t kind, const DialogCounts* counts);
// Range of spin control 290..329 for the item of its paired field.
StepRange spinRange(const DialogItem* item, const DialogCounts* counts);

// Virtual-key numbers used by dialogs.
enum : int {
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyUp = 0x26,
  kKeyDown = 0x28,
  kKeyInsert = 0x2D,
  kKeyDelete = 0x2E,
  kKeyF1 = 0x70,
  kKeyF12 = 0x7B,
};

struct SteppedText {
  std::u16string text;
  int caret = 0;  // after the changed token
};

// Steps the token under the caret (tokens are separated by , : ( ) & | !)
// by +1 (Up), -1 (Down), +10 (Page Up) or -10 (Page Down) within the range
// of the kinds; name kinds move to the next or previous name. Nothing when
// the key is not a stepping key or the range is empty.
std::optional<SteppedText> stepToken(const std::u16string& text, int caret, int key, int32_t kind1, int32_t kind2,
                                     const DialogCounts* counts);

}  // namespace velk
