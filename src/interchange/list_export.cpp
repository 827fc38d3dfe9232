#include "interchange/list_export.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/format.h"
#include "base/text_source.h"
#include "base/utf.h"
#include "interchange/export_file.h"
#include "layout/world.h"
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
  out += format(u"%s %u %u:%02u", texts.text(kTextElapsed), minutes / 1440, (minutes % 1440) / 60, minutes % 60) + nl;
  out += texts.text(kTextDescription) + g.description + nl;
  out += nl + nl;
  const unsigned day = g.weekday >= 1 && g.weekday <= 8 ? g.weekday : 0;
  out += format(u"\r\n%s: %s %s\r\n\r\n", texts.text(kTextSimTime), texts.text(kTextDayNames + day),
                format(u"%02u:%02u:%02u", unsigned(g.hour), unsigned(g.minute), unsigned(g.second)));
  out += format(texts.text(kTextScale), g.scale) + nl;
  GridExtent e;
  const bool empty = extentWithObjects(world.grid, true, world.objectExtents, e) != 0 || e.empty();
  const int64_t scale = g.scale ? g.scale : 1;
  auto extentLine = [&](int text, int lo, int hi) {
    const int64_t w = empty ? 0 : int64_t(hi) - lo + 1;
    if (empty) lo = hi = 0;
    out += format(texts.text(text), lo, hi, w, w / scale, (w * 1000 / scale) % 1000) + nl;
  };
  extentLine(kTextWidth, e.minX, e.maxX);
  extentLine(kTextHeight, e.minY, e.maxY);
  const int lowLevel = empty ? 0 : e.minLevel, highLevel = empty ? 0 : e.maxLevel;
  out += format(texts.text(kTextLevels), lowLevel, highLevel, empty ? 0 : highLevel - lowLevel + 1) + nl;
  out += nl;
}

// The tables of lines, depots and trains: one line per object with its
// identifying fields, a heading line first.
void linesTable(std::u16string& out, const TrainSystem& s, char16_t sep, bool withTexts) {
  for (const Line& l : s.lines.lines()) {
    out += format(u"%u", l.id) + sep + l.name;
    if (withTexts) out += sep + l.text;
    out += u"\r\n";
  }
  out += u"\r\n";
}

void depotsTable(std::u16string& out, const TrainSystem& s, char16_t sep) {
  for (const Depot& d : s.depots.depots()) {
    for (const DepotTrack& t : d.tracks) {
      out += format(u"%u", unsigned(d.id)) + sep + d.name + sep + d.shortName + sep + format(u"%i", t.number) + sep +
             format(u"%i%c%i%c%i", t.x, sep, t.y, sep, t.level) + u"\r\n";
    }
  }
  out += u"\r\n";
}

void trainsTable(std::u16string& out, const TrainSystem& s, char16_t sep) {
  for (const auto& t : s.trains()) {
    std::u16string line;
    s.lines.name(t->homeLine, line);
    std::u16string depot;
    s.depots.name(t->homeDepot, t->homeTrack, depot);
    out += line + sep + format(u"%i", t->number) + sep + depot + sep + format(u"%i", t->maxSpeed / 1000) + sep +
           format(u"%i", t->length / 32) + u"\r\n";
  }
  out += u"\r\n";
}

}  // namespace

char16_t listSeparator(char16_t c) { return c < 32 ? u' ' : c; }

std::u16string listExportText(const World& world, const TrainSystem* trains, const TextSource& texts,
                              const ListOptions& options) {
  std::u16string out;
  const char16_t sep = listSeparator(options.separator);
  const uint32_t b = options.bits;
  if (b & kListGeneral) generalPart(out, world, texts);
  if (trains) {
    if (b & kListLines) linesTable(out, *trains, sep, b & kListTexts);
    if (b & kListDepots) depotsTable(out, *trains, sep);
    if (b & kListTrains) trainsTable(out, *trains, sep);
  }
  // The installation tables follow in the order time points, changers,
  // switches, reversing points, signal installations, signal elements,
  // stops, speed-limit installations and log points.
  for (const auto& m : world.modules) out += m->listTables(b, texts);
  return out;
}

std::string listExportBytes(const std::u16string& text, uint32_t bits) {
  if (bits & kListAnsi) return toAnsi(text);
  if (!(bits & kListUtf16) && (bits & kListUtf8)) return "\xEF\xBB\xBF" + utf16ToUtf8(text);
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
  return writeExportFile(path, listExportBytes(listExportText(world, trains, texts, options), options.bits));
}

}  // namespace velk
