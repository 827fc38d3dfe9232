/*
 * Builds a plain-text report of a layout as UTF-16 with CR LF line ends and encodes it for the
 * list export. listExportText appends, as the option bits select, the general part and, when a
 * TrainSystem is given, the lines, depots and trains tables, then each module's own tables;
 * columns are split by the character listSeparator returns. listExportBytes turns the text into
 * ANSI, UTF-8 or UTF-16 bytes, and exportList passes them to writeExportFile and returns its
 * result.
 */
#include "interchange/list_export.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

#include "base/codepage.h"
#include "base/format.h"
#include "base/text_source.h"
#include "base/utf.h"
#include "interchange/export_file.h"
#include "layout/world.h"
#include "sim/time_text.h"
#include "trains/train_system.h"

namespace velk {

namespace {

constexpr int kTextLayout = 11443, kTextTitle = 11440, kTextAuthor = 11441, kTextElapsed = 11446;
constexpr int kTextDescription = 11442, kTextSimTime = 11450, kTextScale = 11451;
constexpr int kTextWidth = 11452, kTextHeight = 11453, kTextLevels = 11454, kTextDayNames = 17020;

void generalPart(std::u16string& out, const World& world, const TextSource& texts) {
  const GeneralSettings& g = world.general;
  const std::u16string nl = u"\r\n";
  out += format(texts.text(kTextLayout), world.file.name) + nl;
  out += texts.text(kTextTitle) + g.title + nl;
  out += texts.text(kTextAuthor) + g.author + nl;
  // The clock keeps the minutes elapsed since it was set in the day count.
  const uint32_t minutes = g.dayCount;
  // Splits dayCount into days, hours and minutes: 1505 minutes print as 1 and 1:05.
  out += format(u"%s %u %u:%02u", texts.text(kTextElapsed), minutes / 1440, (minutes % 1440) / 60, minutes % 60) + nl;
  out += texts.text(kTextDescription) + g.description + nl;
  out += nl + nl;
  // A weekday outside 1..8 uses the text kTextDayNames itself.
  const unsigned day = g.weekday >= 1 && g.weekday <= 8 ? g.weekday : 0;
  out += format(u"\r\n%s: %s %s\r\n\r\n", texts.text(kTextSimTime), texts.text(kTextDayNames + day),
                format(u"%02u:%02u:%02u", unsigned(g.hour), unsigned(g.minute), unsigned(g.second)));
  out += format(texts.text(kTextScale), g.scale) + nl;
  GridExtent e;
  // A failing or empty extent prints every width, height and level figure as 0.
  const bool empty = extentWithObjects(world.grid, true, world.objectExtents, e) != 0 || e.empty();
  // A scale of 0 counts as 1 so the divisions below never divide by zero.
  const int64_t scale = g.scale ? g.scale : 1;
  auto extentLine = [&](int text, int lo, int hi) {
    const int64_t w = empty ? 0 : int64_t(hi) - lo + 1;
    if (empty) lo = hi = 0;
    // The size in scale units prints as a whole part and three decimals: width 250 at scale 87
    // gives 2 and 873.
    out += format(texts.text(text), lo, hi, w, w / scale, (w * 1000 / scale) % 1000) + nl;
  };
  extentLine(kTextWidth, e.minX, e.maxX);
  extentLine(kTextHeight, e.minY, e.maxY);
  const int lowLevel = empty ? 0 : e.minLevel, highLevel = empty ? 0 : e.maxLevel;
  // The level count is high minus low plus one, or 0 when empty.
  out += format(texts.text(kTextLevels), lowLevel, highLevel, empty ? 0 : highLevel - lowLevel + 1) + nl;
  out += nl;
}

// The printouts of lines, depots and trains.
constexpr int kTextLines = 12100, kTextLineHeading = 12101, kTextLineText = 12102;
constexpr int kTextTrains = 19280, kTextTrainHeading = 19281, kTextTrainNote = 19282, kTextTrainText = 19284;
constexpr int kTextClassLetters = 19285, kTextStateLetters = 19286, kTextMarkLetters = 19287;
constexpr int kTextDepots = 19830, kTextDepotHeading = 19831, kTextDepotTracks = 19832;
constexpr int kTextDirectionCodes = 19833, kTextOptionLetters = 19834;
// The first category (A) and category group (P) texts; their first
// characters are the codes.
constexpr int kTextCategoryFirst = 19600, kTextGroupFirst = 19615;
const char16_t* const kNl = u"\r\n";

char16_t letterOf(const TextSource& texts, int text, size_t at, char16_t fallback) {
  const std::u16string t = texts.text(static_cast<uint32_t>(text));
  // The fallback is used when the text is too short or holds a blank at that position.
  return at < t.size() && t[at] != u' ' ? t[at] : fallback;
}

// A text's words, split at blanks.
std::vector<std::u16string> wordsOf(const std::u16string& t) {
  std::vector<std::u16string> out;
  std::u16string w;
  for (char16_t c : t) {
    // Runs of blanks produce no empty words.
    if (c == u' ') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

void linesTable(std::u16string& out, const TrainSystem& s, const TextSource& texts, char16_t sep, bool withTexts) {
  out += format(u"\r\n%s %d\r\n", texts.text(kTextLines), s.lines.count());
  out += texts.text(kTextLineHeading);
  for (const Line& l : s.lines.lines()) {
    std::u16string name;
    s.lines.name(l.id, name, true);
    const LineUsage u = s.lineUsage(l.id);
    // On the layout as this line: its own trains that run as it and are
    // not stored, and the guests.
    const int layout = u.home + u.othersRunningThis - u.homeRunningOther - u.storedAsHome;
    out += format(u"%8s%c   %4u%c   %4u%c   %4u%c   %4u%c   %4u", name, sep, unsigned(u.home), sep,
                  unsigned(u.storedAsHome), sep, unsigned(u.homeRunningOther), sep, unsigned(u.othersRunningThis), sep,
                  unsigned(std::max(layout, 0)));
    out += kNl;
    if (withTexts && !l.text.empty()) out += texts.text(kTextLineText) + l.text + kNl;
  }
  out += kNl;
}

// What names a depot track: trains at home there, trains heading there,
// call and departure entries (one per day of their day masks) and trains
// stored there.
struct DepotUse {
  int home = 0, target = 0, calls = 0, departures = 0, stored = 0;
};

DepotUse depotUse(const TrainSystem& s, uint16_t id, int track) {
  DepotUse u;
  auto days = [](uint32_t time) {
    const uint32_t mask = (time >> 24) & 0x7F;
    // Bits 24..30 of a time are its day mask; mask 0x05 counts 2 days, and a mask of 0 counts all
    // seven.
    return std::popcount(mask ? mask : 0x7Fu);
  };
  for (const auto& tp : s.trains()) {
    const Train& t = *tp;
    if (t.homeDepot == id && t.homeTrack == track) ++u.home;
    if ((t.flags & kTrainTarget) && t.targetDepot == id && (t.targetTrack & 0x7FFF) == track) ++u.target;
    for (const auto* table : {&t.calls, &t.departures}) {
      for (const TimetableEntry& e : *table) {
        // Entries with a zero time are not counted at all.
        if (!e.time) continue;
        const uint16_t d = e.depot ? e.depot : t.homeDepot;
        const int k = e.depot ? (e.track & 0x7FFF) : t.homeTrack;
        // An entry without its own depot counts at the train's home depot and track; a track of 0
        // matches every track of the depot, and bit 0x8000 of a given track is ignored.
        if (d != id || (k != track && k != 0)) continue;
        (table == &t.calls ? u.calls : u.departures) += days(e.time);
      }
    }
    if (t.flags & kTrainStored) {
      // Stored where its cells lie, or (a train never on the layout) in
      // its home depot.
      uint16_t at = 0;
      int n = 0;
      // Only the first cell decides; depots.at fills the depot id and track number when that cell
      // lies in a depot.
      const bool placed = !t.cells.empty() && s.depots.at(t.cells[0].x, t.cells[0].y, t.cells[0].level, at, n);
      if (placed ? at == id && n == track : t.homeDepot == id && t.homeTrack == track) ++u.stored;
    }
  }
  return u;
}

void depotsTable(std::u16string& out, const TrainSystem& s, const TextSource& texts, char16_t sep) {
  out += format(u"\r\n%s %u\r\n", texts.text(kTextDepots), unsigned(s.depots.count()));
  out += texts.text(kTextDepotHeading);
  const std::vector<std::u16string> directions = wordsOf(texts.text(kTextDirectionCodes));
  const std::u16string optionLetters = texts.text(kTextOptionLetters);
  const uint32_t optionBits[] = {0x1, 0x2, 0x4, 0x8, 0x2000, 0x4000, 0x8000};
  for (const Depot& d : s.depots.depots()) {
    out += format(u"\r\n%s\r\n %s %u %s %u\r\n", d.name, d.shortName, unsigned(d.id), texts.text(kTextDepotTracks),
                  unsigned(d.tracks.size()));
    for (const DepotTrack& t : d.tracks) {
      std::u16string name;
      s.depots.name(d.id, t.number, name);
      // Speeds print in thousands; 0 or less prints "----".
      const std::u16string speed = t.speed > 0 ? format(u"%u", unsigned(t.speed / 1000)) : u"----";
      std::u16string direction = u"---";
      for (int k = 0; k < 8; ++k) {
        // Only a direction with exactly one of its low eight bits set, and a word for it in
        // kTextDirectionCodes, replaces "---".
        if (t.direction == (1u << k) && size_t(k) < directions.size()) direction = directions[size_t(k)];
      }
      std::u16string options;
      for (size_t k = 0; k < std::size(optionBits); ++k) {
        // Letters follow the order of optionBits; a bit with no letter prints '?', and no bit at
        // all prints "-xx-".
        if (t.options & optionBits[k]) options += k < optionLetters.size() ? optionLetters[k] : u'?';
      }
      if (options.empty()) options = u"-xx-";
      const DepotUse u = depotUse(s, d.id, t.number);
      out += format(u"%19s%c%4s%c%5i%c%5i%c%+i%c%3s%c%20s%c %5i%c  %5i%c  %5i%c  %5i%c  %5i", name, sep, speed, sep,
                    t.x, sep, t.y, sep, t.level, sep, direction, sep, options, sep, u.home, sep, u.target, sep, u.calls,
                    sep, u.departures, sep, u.stored);
      out += kNl;
    }
  }
  out += kNl;
}

// One timetable entry: its time, the depot short name with the track.
std::u16string entryText(const TrainSystem& s, const TextSource& texts, const TimeText& time, const TimetableEntry& e,
                         uint16_t homeDepot, uint16_t homeTrack, char16_t sep) {
  // An entry with no time prints dashes in the same column widths, keeping the row aligned.
  if (!e.time) return format(u"           ---%c ----:--%c", sep, sep);
  const uint16_t depot = e.depot ? e.depot : homeDepot;
  const int track = e.depot ? (e.track & 0x7FFF) : homeTrack;
  std::u16string shortName;
  const Depot* d = s.depots.byId(depot);
  if (d) shortName = d->shortName;
  std::u16string place = d ? format(u"%s:%2d", shortName, track) : std::u16string(u"----:--");
  // Bit 0x8000 of the track adds the first character of text 19000, or '!' when that text has
  // none.
  if (e.track & 0x8000) place += letterOf(texts, 19000, 0, u'!');
  // The low eight bits of the time are cleared before it is formatted without seconds.
  return format(u"%15s%c%7s%c", time.time_text(e.time & 0xFFFFFF00u, kTimeNoSeconds), sep, place, sep);
}

void trainsTable(std::u16string& out, const TrainSystem& s, const TextSource& texts, char16_t sep, bool withTexts) {
  out += format(u"\r\n%s %u\r\n", texts.text(kTextTrains), unsigned(s.trainCount()));
  out += texts.text(kTextTrainHeading);
  out += texts.text(kTextTrainNote);
  TimeText time(texts);
  const std::u16string classLetters = texts.text(kTextClassLetters);
  // A code of 0 prints '-'; code n uses the first character of text first + n - 1, so category 3
  // reads text 19602.
  auto code = [&](int first, uint32_t n) { return n ? letterOf(texts, first + int(n) - 1, 0, u'-') : u'-'; };
  for (const auto& tp : s.trains()) {
    const Train& t = *tp;
    std::u16string home, line, depot;
    s.lines.name(t.homeLine, home, true);
    s.lines.name(t.line ? t.line : t.homeLine, line);
    // A depot whose name cannot be built prints "--:--".
    if (s.depots.name(t.homeDepot, t.homeTrack, depot) != 0) depot = u"--:--";
    std::u16string cls;
    for (int k = 0; k < 3; ++k) {
      if (t.vehicleClass & (1 << k)) cls += size_t(k) < classLetters.size() ? classLetters[size_t(k)] : u'?';
    }
    if (cls.empty()) cls = u"-";
    // The state: where the train is, and a mark for a depot target or
    // manual control.
    size_t state = 0;
    // Flags are tested in this order, so a stored train shows as stored even when also halted; no
    // matching flag leaves state 0.
    if (t.flags & kTrainStored)
      state = 4;
    else if (t.flags & kTrainStopped)
      state = 5;
    else if (t.flags & kTrainParked)
      state = 6;
    else if (t.flags & kTrainHeld)
      state = 3;
    else if (t.flags & kTrainHalted)
      state = 2;
    else if (t.flags & (kTrainDeparting | kTrainBufferWait))
      state = 7;
    else if (t.flags & (kTrainBlocked | kTrainAtExit))
      state = 1;
    // Manual control wins over a depot target.
    const size_t mark = (t.flags & kTrainManual) ? 2 : (t.flags & kTrainTarget) ? 1 : 0;
    out += format(u"%12s%c%5d.%c%8s%c%19s%c%5s%c %c%c%c%c%c%c %c%c%c %3u%c %3u%c ", home, sep, t.number, sep, line, sep,
                  depot, sep, cls, sep, code(kTextGroupFirst, t.categoryGroupDefault),
                  code(kTextCategoryFirst, t.categoryDefault), sep, code(kTextGroupFirst, t.categoryGroup),
                  code(kTextCategoryFirst, t.category), sep, letterOf(texts, kTextStateLetters, state, u'?'),
                  letterOf(texts, kTextMarkLetters, mark, u'-'), sep, unsigned(std::max(t.maxSpeed, 0) / 1000), sep,
                  unsigned(std::max(t.speed, 0) / 1000), sep);
    // The calls go below the departures.
    const size_t indent = out.size() - out.rfind(u'\n') - 1;
    for (const TimetableEntry& e : t.departures) out += entryText(s, texts, time, e, t.homeDepot, t.homeTrack, sep);
    out += kNl + std::u16string(indent, u' ');
    for (const TimetableEntry& e : t.calls) out += entryText(s, texts, time, e, t.homeDepot, t.homeTrack, sep);
    out += kNl;
    if (withTexts && !t.text.empty()) out += texts.text(kTextTrainText) + t.text + kNl;
  }
  out += kNl;
}

}  // namespace

// Control characters below 32 become a blank, so the separator can never break a line.
char16_t listSeparator(char16_t c) { return c < 32 ? u' ' : c; }

std::u16string listExportText(const World& world, const TrainSystem* trains, const TextSource& texts,
                              const ListOptions& options) {
  std::u16string out;
  const char16_t sep = listSeparator(options.separator);
  const uint32_t b = options.bits;
  if (b & kListGeneral) generalPart(out, world, texts);
  if (trains) {
    if (b & kListLines) linesTable(out, *trains, texts, sep, b & kListTexts);
    if (b & kListDepots) depotsTable(out, *trains, texts, sep);
    if (b & kListTrains) trainsTable(out, *trains, texts, sep, b & kListTexts);
  }
  // The installation tables follow in the order time points, changers,
  // switches, reversing points, signal installations, signal elements,
  // stops, speed-limit installations and log points.
  for (const auto& m : world.modules) out += m->listTables(b, texts);
  return out;
}

std::string listExportBytes(const std::u16string& text, uint32_t bits) {
  // ANSI takes precedence; UTF-8 with its byte-order mark needs kListUtf8 without kListUtf16;
  // every other case gives UTF-16.
  if (bits & kListAnsi) return toAnsi(text);
  if (!(bits & kListUtf16) && (bits & kListUtf8)) return "\xEF\xBB\xBF" + utf16ToUtf8(text);
  // UTF-16 little endian: the FF FE mark, then each unit as its low byte followed by its high
  // byte.
  std::string s = "\xFF\xFE";
  s.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    s.push_back(static_cast<char>(c & 0xFF));
    s.push_back(static_cast<char>(c >> 8));
  }
  return s;
}

int exportList(const World& world, const TrainSystem* trains, const TextSource& texts, const ListOptions& options,
               const std::string& path) {
  // The whole text is built and encoded in memory before anything is written; the result codes are
  // those listExportMessage maps.
  return writeExportFile(path, listExportBytes(listExportText(world, trains, texts, options), options.bits));
}

}  // namespace velk
