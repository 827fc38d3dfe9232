// The sound list (velk.skf): the numbered sounds with their lengths and
// wave files, the thirteen event slots, and the train sound assignments by
// vehicle type and variant. The reader reports every problem with its line
// so the program and `velk-cli sounds check` can show them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

constexpr int kSoundSlots = 13;
constexpr int kMaxSoundNumber = 9999;
constexpr size_t kMaxSoundFileName = 100;

// Event slots.
enum SoundSlot : int {
  kSlotUserAction = 0,
  kSlotFirstEvent = 1,
  kSlotFurtherEvent = 2,
  kSlotManyEvents = 3,
  kSlotAlarm = 4,
  kSlotHorn = 5,
  kSlotBell = 6,
  kSlotRunning = 7,
  kSlotDeparture = 8,
  kSlotArrival = 9,
  kSlotCrossing1 = 10,
  kSlotCrossing2 = 11,
  kSlotCrossingY = 12,
};

// The five train sound kinds, in the order of their slots 5 .. 9.
enum TrainSoundKind : int { kTrainHorn = 0, kTrainBell, kTrainRunning, kTrainDeparture, kTrainArrival };
constexpr int kTrainSoundKinds = 5;

// The three-letter code of a slot, and the slot of a code (-1 unknown).
const char* soundSlotCode(int slot);
int soundSlotOfCode(std::string_view code);

struct Sound {
  int number = 0;
  int length = 0;           // milliseconds, above 0
  std::u16string nearFile;  // without extension
  std::u16string farFile;   // empty: no far version
};

// A range of vehicles: keys are vehicle type * 16 + variant, inclusive.
struct SoundRange {
  uint32_t first = 0, last = 0;
  int sound = 0;
  int line = 0;
};

// A problem found while reading: its text number (3920 .. 3930 or 8005),
// the line (0 for none) and a file name (3926).
struct SoundListProblem {
  int text = 0;
  int line = 0;
  std::u16string name;
};

// Train sound numbers (-1 none) of the five kinds.
using TrainSoundSet = std::array<int32_t, kTrainSoundKinds>;

class SoundList {
 public:
  void clear();
  // The sounds in ascending number order.
  const std::vector<Sound>& sounds() const { return sounds_; }
  const Sound* find(int number) const;
  // Milliseconds of a sound; 0 when it is not in the list.
  int length(int number) const;
  // The sound number of a slot, -1 for none or a slot outside the table.
  int slot(int s) const { return s >= 0 && s < kSoundSlots ? slots_[static_cast<size_t>(s)] : -1; }
  const std::vector<SoundRange>& ranges(int kind) const { return ranges_[static_cast<size_t>(kind)]; }

  // The train's five sounds from its vehicle references (vehicle number
  // << 4 | variant, bit 31 add-on), front first: per kind the first
  // vehicle that lies in a range, else the slot's default.
  TrainSoundSet trainSounds(const std::vector<uint32_t>& vehicleRefs) const;

  // Reads the list from its text. `fileExists` answers whether a named
  // wave file (name without extension) is in the sounds folder. Problems
  // go to `problems` in the order found; what could be read is kept.
  void read(std::string_view text, const std::function<bool(const std::u16string&)>& fileExists,
            std::vector<SoundListProblem>& problems);

 private:
  std::vector<Sound> sounds_;
  std::array<int, kSoundSlots> slots_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::vector<SoundRange>, kTrainSoundKinds> ranges_;
};

// Reads the file into `list`; a missing or unreadable file is problem 3920.
void readSoundListFile(const std::string& path, const std::u16string& folder, SoundList& list,
                       std::vector<SoundListProblem>& problems);

}  // namespace velk

namespace velk {

class TextSource;

// The message text of a problem: its text, then the line number, or the
// file name for a missing file.
std::u16string soundProblemText(const TextSource& texts, const SoundListProblem& p);

// The program shows at most this many problems of one reading, then one
// summary of the rest.
constexpr size_t kMaxSoundProblemBoxes = 10;

}  // namespace velk
