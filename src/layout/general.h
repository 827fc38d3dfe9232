// The general settings of a layout (section "GENL"): view positions, named
// positions, marked area, clock and alarm, speed step, flags, random seed,
// scale, background placement, day-night times, the layout's graphics file
// lists, title, author and description.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "layout/file_io.h"

namespace velk {

struct GridPos {
  int x = 16384, y = 16384, level = 0;
  bool operator==(const GridPos&) const = default;
};

struct NamedPosition {
  GridPos pos;
  uint32_t time = 0;  // daily time value, 0 = none
  std::u16string name;
  bool operator==(const NamedPosition&) const = default;
};

// Flag bits of the general section.
enum : uint32_t {
  kFlagMarkActive = 1,
  kFlagDayNight = 2,
  kFlagProtected = 4,
  kFlagWeekdayFixed = 8,
  kFlagBackground = 16,
  kFlagFixedSeed = 32,
  kFlagDayNight2 = 64,
  kFlagEmbedFiles = 128,
};

constexpr int kNamedPositions = 200;
constexpr size_t kMaxListName = 259;
constexpr size_t kMaxTitle = 80;
constexpr uint32_t kMaxDescription = 20001;  // units including the terminator

struct GeneralSettings {
  uint32_t viewOriginX = 16384, viewOriginY = 16384;
  GridPos viewCursor;
  std::array<NamedPosition, kNamedPositions> positions{};
  GridPos position200;
  GridPos markFirst, markSecond;  // marked area corners (positions 201, 202)
  uint32_t position203x = 16384, position203y = 16384;
  uint8_t speedStep = 15;
  uint8_t weekday = 1, hour = 0, minute = 0, second = 0;
  uint32_t milliseconds = 0;  // hundredths of a second x 10
  uint32_t dayCount = 0;
  uint8_t alarmMinute = 255, alarmHour = 255, alarmWeekday = 0;
  uint32_t alarmRepeat = 0;
  GridPos extentMin, extentMax;  // informational
  uint32_t flags = 0;
  uint32_t randomSeed = 0;  // with kFlagFixedSeed
  uint32_t scale = 64;
  uint32_t background[6] = {0, 0, 64, 64, 16, 16};
  uint8_t backgroundMode = 'g';
  uint16_t dayBegins = 0x0700, duskBegins = 0x1100, nightBegins = 0x121E, dawnBegins = 0x051E;
  std::vector<std::u16string> vehicleGraphics = std::vector<std::u16string>(110);
  std::vector<std::u16string> symbolSets = std::vector<std::u16string>(60);
  std::vector<std::u16string> extraGraphics = std::vector<std::u16string>(20);
  std::vector<std::u16string> pictureFiles = std::vector<std::u16string>(100);
  std::u16string title, author, description;

  // 450000000 / scale, used by train movement and statistics.
  uint32_t scaleFactor() const { return scale ? 450000000u / scale : 0; }
};

// The owners of what the general section carries: the clock (speed step,
// time, alarm, day-night, weekday handling), the views (origin, cursor) and
// the marked area. The clock and windows modules implement this; the
// defaults only keep the values in the record.
class GeneralOwners {
 public:
  virtual ~GeneralOwners() = default;
  // After reading or resetting: take the values over.
  virtual void applyClock(const GeneralSettings&) {}
  virtual void applyViews(const GeneralSettings&) {}
  virtual void applyMarkedArea(const GeneralSettings&) {}
  // Before writing: put the current values into the record.
  virtual void captureClock(GeneralSettings&) {}
  virtual void captureViews(GeneralSettings&) {}
  // Size of the current window in cells, for the default view origin.
  virtual void currentViewSize(int& widthCells, int& heightCells) {
    widthCells = 0;
    heightCells = 0;
  }
};

// The simulation's random choices. With a fixed seed the program's own
// generator (s = s * 73 + 1) gives them; otherwise the platform generator
// seeded from the time.
class LayoutRandom {
 public:
  void seedFixed(uint32_t seed);
  void seedFromTime();
  bool fixed() const { return fixed_; }
  // A choice in 0..n-1 for n > 0; n <= 0 reseeds the own generator with -n
  // and returns 0.
  int next(int n);
  int32_t state() const { return s_; }

 private:
  bool fixed_ = false;
  int32_t s_ = 1;
  std::minstd_rand platform_;
};

// Resets the settings to the defaults of a new layout.
void resetGeneral(GeneralSettings& g, const TextSource& texts, GeneralOwners& owners, LayoutRandom& random);

// The title and author scramble: the amount added to unit i.
uint16_t scrambleAmount(size_t i);

int writeGeneralSection(WriteSlot& w, const GeneralSettings& g);
// Reads into g (values read before a failure stay); seeds `random`.
SectionRead readGeneralSection(ReadSlot& r, int version, GeneralSettings& g, const TextSource& texts,
                               LayoutRandom& random);

}  // namespace velk
