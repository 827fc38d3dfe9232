/*
 * Reads and writes the GENL section of a layout file and holds the layout's random generator. The
 * section covers the view origin and cursor, named positions, the marked area, clock and alarm,
 * extent, flags with an optional fixed random seed, scale, background, day phases, graphics and
 * picture lists, and the scrambled title, author and description. writeGeneralSection writes one
 * fixed form, with 32-bit numbers and 16-bit strings. readGeneralSection takes the file's format
 * version v and picks field widths and presence by it, collecting errors through the local Reader,
 * where the first failure stops further reads. Reading seeds LayoutRandom from the stored seed or
 * from the clock, as resetGeneral does.
 */
#include "layout/general.h"

#include <chrono>

#include "base/utf.h"
#include "layout/grid_file.h"

namespace velk {

// ---- random numbers ----

void LayoutRandom::seedFixed(uint32_t seed) {
  // A fixed seed makes next() run the stored 73x+1 sequence in s_; the platform generator still
  // gets a nonzero seed, since 0 becomes 1.
  fixed_ = true;
  s_ = static_cast<int32_t>(seed);
  platform_.seed(seed ? seed : 1);
}

void LayoutRandom::seedFromTime() {
  fixed_ = false;
  // Setting bit 0 keeps the platform seed nonzero whatever the clock count is.
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  platform_.seed(static_cast<uint32_t>(now) | 1u);
}

int LayoutRandom::next(int n) {
  // A non-positive n reseeds instead of drawing: s_ becomes -n and the result is 0, so next(-5)
  // makes the next fixed draw start from 5.
  if (n <= 0) {
    s_ = static_cast<int32_t>(-static_cast<int64_t>(n));
    return 0;
  }
  // Unfixed draws take the platform generator modulo n, so the stored sequence only matters after
  // seedFixed.
  if (!fixed_) return static_cast<int>(platform_() % static_cast<uint32_t>(n));
  // Wrapping 32-bit arithmetic as the generator is defined.
  uint32_t times73 = static_cast<uint32_t>(s_) * 73u;
  int32_t t = static_cast<int32_t>(times73 + 1u);
  // A negative sum is replaced by its negation before the modulo. Example: s_ = 1 gives 74 and
  // next(10) returns 4; the following call gives 74*73+1 = 5403 and returns 3.
  if (t < 0) t = static_cast<int32_t>(0u - times73 - 1u);
  s_ = t;
  return s_ % n;
}

// ---- defaults ----

void resetGeneral(GeneralSettings& g, const TextSource& texts, GeneralOwners& owners, LayoutRandom& random) {
  g = GeneralSettings();
  int w = 0, h = 0;
  owners.currentViewSize(w, h);
  // The view is centred on 16384 in both axes: a view 800 wide gives origin x 16384 - 400 = 15984.
  g.viewOriginX = static_cast<uint32_t>(16384 - w / 2);
  g.viewOriginY = static_cast<uint32_t>(16384 - h / 2);
  // Title and description share text 11061; the author gets text 11062.
  g.title = texts.text(11061);
  g.description = texts.text(11061);
  g.author = texts.text(11062);
  random.seedFromTime();
  // The owners apply the clock, views and marked area to the freshly reset settings after the
  // generator is seeded.
  owners.applyClock(g);
  owners.applyViews(g);
  owners.applyMarkedArea(g);
}

// Offset added to unit i of a title or author: 0x2B + 11i + (i*i) mod 7, so units 0..3 get 43, 55,
// 69 and 78; the reader subtracts the same amounts.
uint16_t scrambleAmount(size_t i) { return static_cast<uint16_t>(0x2B + 11 * i + (i * i) % 7); }

namespace {

// ---- writing helpers ----

void writeString(WriteSlot& w, const std::u16string& s, size_t maxUnits) {
  // Writes at most maxUnits units, stopping early at an embedded 0, and then a 0 terminator in
  // every case.
  size_t n = std::min(s.size(), maxUnits);
  for (size_t i = 0; i < n && s[i]; ++i) w.writeU16(s[i]);
  w.writeU16(0);
}

void writeList(WriteSlot& w, const std::vector<std::u16string>& list, size_t from, size_t count) {
  // Entries past the end of list are written as empty strings, so the count written is the
  // requested one; each entry is followed by a zero u32, which readers from 14421 consume.
  w.writeU32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    writeString(w, from + i < list.size() ? list[from + i] : std::u16string(), kMaxListName);
    w.writeU32(0);
  }
}

void writeScrambled(WriteSlot& w, const std::u16string& s) {
  size_t n = std::min(s.size(), kMaxTitle);
  size_t i = 0;
  // Scrambling stops at an embedded 0, and the terminator gets the amount of its own index, so
  // subtraction turns it back into 0 for the reader.
  for (; i < n && s[i]; ++i) w.writeU16(static_cast<uint16_t>(s[i] + scrambleAmount(i)));
  w.writeU16(scrambleAmount(i));  // the terminator, scrambled too
}

void writePos(WriteSlot& w, const GridPos& p) { writeGridPosition(w, p.x, p.y, p.level); }

// ---- reading helpers ----

struct Reader {
  ReadSlot& r;
  // The file's format version, which readGridPosition also needs.
  int v;
  int e = 0;  // first error; later reads are skipped

  uint32_t u8() {
    uint8_t x = 0;
    if (!e) e = r.readU8(x);
    return x;
  }
  uint32_t u16() {
    uint16_t x = 0;
    if (!e) e = r.readU16(x);
    return x;
  }
  uint32_t u32() {
    uint32_t x = 0;
    if (!e) e = r.readU32(x);
    return x;
  }
  GridPos pos() {
    GridPos p;
    if (!e) e = readGridPosition(r, v, p.x, p.y, p.level);
    return p;
  }
  void invalid() {
    // Status 3 is kFileInvalid; like a read error it is recorded only when no failure came first.
    if (!e) e = 3;
  }
  // A 16-bit string of at most maxUnits units before its 0.
  std::u16string str16(size_t maxUnits) {
    std::u16string s;
    for (;;) {
      uint32_t c = u16();
      if (e) return s;
      if (c == 0) return s;
      // A string with more than maxUnits units before its 0 fails as invalid instead of being cut.
      if (s.size() >= maxUnits) {
        invalid();
        return s;
      }
      s.push_back(static_cast<char16_t>(c));
    }
  }
  std::u16string str8(size_t maxUnits) {
    std::string s;
    for (;;) {
      uint32_t c = u8();
      if (e) break;
      if (c == 0) break;
      if (s.size() >= maxUnits) {
        invalid();
        break;
      }
      s.push_back(static_cast<char>(c));
    }
    // 8-bit strings are taken as Latin-1 and widened to UTF-16.
    return latin1ToUtf16(s);
  }
  // A list: count, then per entry the string (16-bit from 14389, else 8-bit)
  // and, from 14421, a u32.
  void list(std::vector<std::u16string>* out, uint32_t count, size_t capacity) {
    // A count above capacity stops before reading any entry; entries beyond out's size, or all of
    // them when out is null, are read and dropped.
    if (count > capacity) {
      invalid();
      return;
    }
    for (uint32_t i = 0; i < count && !e; ++i) {
      std::u16string s = v >= 14389 ? str16(kMaxListName) : str8(kMaxListName);
      if (v >= 14421) u32();
      if (out && i < out->size()) (*out)[i] = s;
    }
  }
  std::u16string scrambled(bool wide) {
    std::u16string s;
    for (size_t i = 0;; ++i) {
      uint32_t c = wide ? u16() : u8();
      if (e) return s;
      // Narrow titles subtract modulo 256, so byte 43 at index 0 is the terminator, as 0x002B is
      // in the wide form.
      uint16_t plain = wide ? static_cast<uint16_t>(c - scrambleAmount(i))
                            : static_cast<uint16_t>(static_cast<uint8_t>(c - scrambleAmount(i)));
      if (plain == 0) return s;
      if (s.size() >= kMaxTitle) {
        invalid();
        return s;
      }
      s.push_back(static_cast<char16_t>(plain));
    }
  }
};

}  // namespace

int writeGeneralSection(WriteSlot& w, const GeneralSettings& g) {
  // Writes the 4-byte tag and 32-bit numbers, the layout the reader's v >= 14396 branches expect.
  for (const char* t = "GENL"; *t; ++t) w.writeU8(static_cast<uint8_t>(*t));
  w.writeU32(g.viewOriginX);
  w.writeU32(g.viewOriginY);
  writePos(w, g.viewCursor);
  w.writeU32(kNamedPositions);
  for (const NamedPosition& p : g.positions) {
    writePos(w, p.pos);
    w.writeU32(p.time);
    writeString(w, p.name, 64);
  }
  writePos(w, g.position200);
  w.writeU32(static_cast<uint32_t>(g.markFirst.x));
  w.writeU32(static_cast<uint32_t>(g.markFirst.y));
  w.writeU32(static_cast<uint32_t>(g.markSecond.x));
  w.writeU32(static_cast<uint32_t>(g.markSecond.y));
  w.writeU32(static_cast<uint32_t>(g.markFirst.level));
  w.writeU32(static_cast<uint32_t>(g.markSecond.level));
  w.writeU32(g.position203x);
  w.writeU32(g.position203y);
  w.writeU8(g.speedStep);
  w.writeU8(g.weekday);
  w.writeU8(g.hour);
  w.writeU8(g.minute);
  w.writeU8(g.second);
  w.writeU32(g.milliseconds);
  w.writeU32(g.dayCount);
  w.writeU8(g.alarmMinute);
  w.writeU8(g.alarmHour);
  w.writeU8(g.alarmWeekday);
  w.writeU32(g.alarmRepeat);
  writePos(w, g.extentMin);
  writePos(w, g.extentMax);
  // The seed is stored only when the flag is set and the seed is 1..0x7FFFFFFF as a signed number;
  // otherwise the flag is cleared, because the reader expects the seed word exactly when the flag
  // is set.
  bool fixedSeed = (g.flags & kFlagFixedSeed) && g.randomSeed >= 1 && static_cast<int32_t>(g.randomSeed) >= 1;
  uint32_t flags = fixedSeed ? g.flags : (g.flags & ~kFlagFixedSeed);
  w.writeU32(flags);
  if (fixedSeed) w.writeU32(g.randomSeed);
  w.writeU32(g.scale);
  for (uint32_t b : g.background) w.writeU32(b);
  w.writeU8(g.backgroundMode);
  w.writeU16(g.dayBegins);
  w.writeU16(g.duskBegins);
  w.writeU16(g.nightBegins);
  w.writeU16(g.dawnBegins);
  writeList(w, g.vehicleGraphics, 0, 110);
  writeList(w, g.symbolSets, 0, 20);
  // The 60 symbol sets go out as three lists of 20, followed by two empty reserved lists given
  // only by their zero counts.
  writeList(w, g.symbolSets, 20, 20);
  writeList(w, g.symbolSets, 40, 20);
  w.writeU32(0);
  w.writeU32(0);
  writeList(w, g.extraGraphics, 0, 20);
  writeList(w, g.pictureFiles, 0, 100);
  writeScrambled(w, g.title);
  writeScrambled(w, g.author);
  size_t n = std::min<size_t>(g.description.size(), kMaxDescription - 1);
  // The count includes the terminator: a 5-unit description writes 6, then 5 units and a 0; longer
  // text is cut to kMaxDescription - 1 units.
  w.writeU32(static_cast<uint32_t>(n + 1));
  for (size_t i = 0; i < n; ++i) w.writeU16(g.description[i]);
  w.writeU16(0);
  return w.failed() ? 2 : 0;
}

SectionRead readGeneralSection(ReadSlot& r, int v, GeneralSettings& g, const TextSource& texts, LayoutRandom& random) {
  Reader in{r, v};
  // Tag.
  if (v < 14389) {
    // Files before 14389 carry the two-byte tag 'G','N'; the second byte is read only if the first
    // matched.
    if (in.u8() != 'G' || in.u8() != 'N') in.invalid();
  } else {
    for (const char* t = "GENL"; *t; ++t) {
      if (in.u8() != static_cast<uint8_t>(*t)) in.invalid();
    }
  }
  if (in.e) return asSectionRead(in.e);
  // Before 14389 these numbers are 16 bits wide, later 32.
  g.viewOriginX = v < 14389 ? in.u16() : in.u32();
  g.viewOriginY = v < 14389 ? in.u16() : in.u32();
  g.viewCursor = in.pos();

  // Before 14338 there are 10 positions with no count, index, time or name.
  uint32_t count = 10;
  if (v >= 14338) {
    count = v < 14389 ? in.u16() : in.u32();
    if (count > static_cast<uint32_t>(kNamedPositions)) in.invalid();
  }
  for (uint32_t i = 0; i < count && !in.e; ++i) {
    NamedPosition p;
    // Versions 14338..14388 prefix each position with its own index, which must match its place.
    if (v >= 14338 && v <= 14388 && in.u16() != i) in.invalid();
    p.pos = in.pos();
    if (v >= 14338 && v <= 14394) {
      uint32_t t = in.u16();
      // Old 16-bit times are scaled and offset: t = 2 becomes 2*256 + 0x7F000000 = 0x7F000200;
      // 65280 and above mean 0.
      p.time = t < 65280 ? t * 256 + 0x7F000000u : 0;
    } else if (v == 14395) {
      p.time = in.u32();
      if (p.time == 0xFFFF) p.time = 0;
    } else if (v >= 14396) {
      p.time = in.u32();
    }
    if (v >= 14389) {
      p.name = in.str16(64);
    } else if (v >= 14338) {
      p.name = in.str8(64);
    }
    // A position is stored only when read without error, so a failure leaves the earlier entries
    // in place.
    if (!in.e) g.positions[i] = p;
  }
  if (in.e) return asSectionRead(in.e);

  // Files before 13574 have no such position; 1024, 1024 on level 0 is used.
  g.position200 = v < 13574 ? GridPos{1024, 1024, 0} : in.pos();
  if (v >= 13576) {
    bool wide = v >= 14389;
    // 16-bit corners are zero-extended and so never negative; only 32-bit corners can be.
    auto num = [&]() { return static_cast<int>(static_cast<int32_t>(wide ? in.u32() : in.u16())); };
    g.markFirst.x = num();
    g.markFirst.y = num();
    g.markSecond.x = num();
    g.markSecond.y = num();
    g.markFirst.level = v >= 14396 ? static_cast<int32_t>(in.u32()) : 0;
    // Before 14405 the second corner shares the first corner's level.
    g.markSecond.level = v >= 14405 ? static_cast<int32_t>(in.u32()) : g.markFirst.level;
  }
  if (v < 14344) {
    // Before 14344 this position is taken from the first named position.
    g.position203x = static_cast<uint32_t>(g.positions[0].pos.x);
    g.position203y = static_cast<uint32_t>(g.positions[0].pos.y);
  } else if (v < 14389) {
    g.position203x = in.u16();
    g.position203y = in.u16();
  } else {
    g.position203x = in.u32();
    g.position203y = in.u32();
  }
  g.speedStep = static_cast<uint8_t>(in.u8());
  g.weekday = static_cast<uint8_t>(in.u8());
  // A weekday outside 1..7 becomes 1.
  if (g.weekday == 0 || g.weekday > 7) g.weekday = 1;
  g.hour = static_cast<uint8_t>(in.u8());
  g.minute = static_cast<uint8_t>(in.u8());
  if (v < 14160) {
    // Old files store tenths of seconds: 127 gives second 12 and 700 ms.
    uint32_t s = in.u16();
    g.second = static_cast<uint8_t>(s / 10);
    g.milliseconds = (s % 10) * 100;
  } else {
    g.second = static_cast<uint8_t>(in.u8());
    g.milliseconds = v < 14389 ? in.u16() : in.u32();
  }
  g.dayCount = v < 14162 ? 0 : in.u32();
  if (v < 13576) {
    // Before 13576 there is no alarm field; hour and minute are set to 255.
    g.alarmMinute = g.alarmHour = 255;
    g.alarmWeekday = 0;
  } else if (v < 14389) {
    uint32_t a = in.u16();
    // The packed word holds the hour in the high byte: 0x0715 gives hour 7, minute 21.
    g.alarmHour = static_cast<uint8_t>(a >> 8);
    g.alarmMinute = static_cast<uint8_t>(a);
    g.alarmWeekday = 0;
  } else {
    g.alarmMinute = static_cast<uint8_t>(in.u8());
    g.alarmHour = static_cast<uint8_t>(in.u8());
    g.alarmWeekday = static_cast<uint8_t>(in.u8());
  }
  g.alarmRepeat = 0;
  if (v >= 14337) {
    g.alarmRepeat = in.u32();
    // A repeat value that is negative as a signed number makes the section invalid.
    if (static_cast<int32_t>(g.alarmRepeat) < 0) in.invalid();
  }
  // These versions keep a 16-bit word here that must be 0.
  if (v >= 13576 && v <= 14388 && in.u16() != 0) in.invalid();
  g.extentMin = in.pos();
  g.extentMax = in.pos();
  // Unused words: two 16-bit ones before 14389, one 32-bit one up to 14395, none later.
  if (v < 14389) {
    in.u16();
    in.u16();
  } else if (v <= 14395) {
    in.u32();
  }
  g.flags = v < 14389 ? in.u16() : in.u32();
  if (in.e) return asSectionRead(in.e);
  int32_t seed = 0;
  // The seed exists only from 14384 and only with the fixed-seed flag; any value below 1,
  // including a missing seed, clears the flag and seeds from the clock.
  if (v >= 14384 && (g.flags & kFlagFixedSeed)) seed = static_cast<int32_t>(in.u32());
  if (in.e) return asSectionRead(in.e);
  if (seed >= 1) {
    g.randomSeed = static_cast<uint32_t>(seed);
    random.seedFixed(g.randomSeed);
  } else {
    g.flags &= ~kFlagFixedSeed;
    g.randomSeed = 0;
    random.seedFromTime();
  }
  g.scale = v < 14389 ? in.u16() : in.u32();
  // The derived factor divides by the scale: a zero scale is not a layout.
  if (!in.e && g.scale == 0) in.invalid();
  if (v > 13568) {
    // Files up to 13568 have no background values, so these fields keep what g held.
    for (uint32_t& b : g.background) b = v < 14389 ? in.u16() : in.u32();
  }
  if (v >= 13574) {
    g.backgroundMode = static_cast<uint8_t>(in.u8());
    // Only 'G' or 'g' is accepted as the background mode.
    if (!in.e && g.backgroundMode != 'G' && g.backgroundMode != 'g') in.invalid();
  }
  if (v > 13576) {
    g.dayBegins = static_cast<uint16_t>(in.u16());
    g.duskBegins = static_cast<uint16_t>(in.u16());
    g.nightBegins = static_cast<uint16_t>(in.u16());
    g.dawnBegins = static_cast<uint16_t>(in.u16());
  }
  if (in.e) return asSectionRead(in.e);

  if (v > 13572) {
    for (auto& s : g.vehicleGraphics) s.clear();
    uint32_t n = in.u32();
    // Before 14160 the vehicle list must have 0 or 4 entries.
    if (!in.e && v < 14160 && n != 0 && n != 4) in.invalid();
    in.list(&g.vehicleGraphics, n, 110);
    if (v > 14406) {
      for (auto& s : g.symbolSets) s.clear();
      for (int part = 0; part < 3 && !in.e; ++part) {
        // Each part is read into its own 20 entries and copied from place part*20 on, so part 2
        // fills 40..59.
        std::vector<std::u16string> tmp(20);
        in.list(&tmp, in.u32(), 20);
        for (size_t i = 0; i < 20; ++i) g.symbolSets[part * 20 + i] = tmp[i];
      }
      in.list(nullptr, in.u32(), 1000);  // reserved lists: skipped
      in.list(nullptr, in.u32(), 1000);
    }
    if (v > 14419) {
      for (auto& s : g.extraGraphics) s.clear();
      in.list(&g.extraGraphics, in.u32(), 20);
    }
    for (auto& s : g.pictureFiles) s.clear();
    // Up to 14164 a 16-bit flag of 1 is followed by two 8-bit names; only the second is kept, as
    // picture file 0.
    if (v <= 14164) {
      uint32_t flag = in.u16();
      if (flag == 1) {
        in.str8(kMaxListName);
        g.pictureFiles[0] = in.str8(kMaxListName);
      }
    } else {
      in.list(&g.pictureFiles, v <= 14388 ? in.u16() : in.u32(), 100);
    }
  }
  if (in.e) return asSectionRead(in.e);

  bool wide = v > 14388;
  g.title = in.scrambled(wide);
  g.author = in.scrambled(wide);
  if (in.e) return asSectionRead(in.e);
  uint32_t n = wide ? in.u32() : in.u16();
  if (in.e) return asSectionRead(in.e);
  // A count below 1 as a signed number gives the default description; above kMaxDescription the
  // section is invalid.
  if (static_cast<int32_t>(n) < 1) {
    g.description = texts.text(11061);
  } else if (n > kMaxDescription) {
    return kSectionInvalid;
  } else {
    std::u16string d;
    d.reserve(n);
    // Narrow descriptions widen each byte directly to one unit.
    for (uint32_t i = 0; i < n && !in.e; ++i) d.push_back(static_cast<char16_t>(wide ? in.u16() : in.u8()));
    if (in.e) return asSectionRead(in.e);
    // The text ends at the first 0 unit even when the count reaches further.
    size_t end = d.find(u'\0');
    if (end != std::u16string::npos) d.resize(end);
    g.description = d;
  }
  return kSectionOk;
}

}  // namespace velk
