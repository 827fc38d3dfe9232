/*
 * Reads a text command file that draws onto the grid. decodeVxaText turns its bytes into UTF-16,
 * and Importer::run splits that text into lines, dropping quotes and ;-comments, and hands each
 * line to command. Commands move an origin and a position relative to it, set line mode and width,
 * and place lines, texts, info points and symbols through the edit log inside one edit step.
 * Problems reach the host as warnings, whose answer continues, silences or stops. END, a stop or a
 * cancel ends reading, and a missing END is reported as an error.
 */
#include "interchange/vxa_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/codepage.h"
#include "base/format.h"
#include "base/subject_text.h"
#include "base/text_source.h"
#include "base/utf.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "interchange/line_builder.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/world.h"

namespace velk {

namespace {

// Longer lines are warned about and skipped; kMaxPath bounds the folder, a separator and an info
// file name together, in UTF-8 bytes.
constexpr size_t kMaxLine = 256;
constexpr size_t kMaxPath = 260;
// VXAFILEVERSION reads its number in hexadecimal: "3840" is 0x3840 = 14400, the newest. Versions
// before the newest take positions without a level.
constexpr int kVersionNewest = 14400, kVersionOldest = 14160;

// Text numbers.
enum : int {
  kTReadError = 23000,
  kTNoEnd = 23001,
  kTLongLine = 23002,
  kTNoVersion = 23003,
  kTSecondVersion = 23004,
  kTVersionNumber = 23005,
  kTVersionRange = 23006,
  kTTwoNumbers = 23007,
  kTXRange = 23008,
  kTYRange = 23009,
  kTUnknown = 23010,
  kTLineHere = 23012,
  kTLineMode = 23013,
  kTNumber = 23014,
  kTWidth = 23015,
  kTUnknownMode = 23016,
  kTNoText = 23017,
  kTSymbolLetter = 23018,
  kTSymbolN = 23020,
  kTSymbolI = 23021,
  kTSymbolR = 23022,
  kTCellUsed = 23023,
  kTNoName = 23024,
  kTNameLong = 23025,
  kTCannotOpen = 23026,
  kTFileLong = 23027,
  kTThreeNumbers = 23028,
  kTLevelRange = 23029,
  kTNoTexts = 23030,
  kTNoMemory = 8005,
  kTLineWord = 23101,
  kTCommandWord = 23102,
};

// Index k is keyword number k, as the search in command and vxaKeyword use it; entry 0 is what
// vxaKeyword gives for numbers out of range.
const char16_t* const kKeywords[] = {u"???",     u"VXAFILEVERSION", u"END",          u"ORIGIN",  u"SETPOSABS",
                                     u"LINEABS", u"WIDTH",          u"SETPOSREL",    u"LINEREL", u"LINEMODE",
                                     u"TEXT",    u"INFOTEXT",       u"INFOTEXTFILE", u"SYMBOL"};

// LINEMODE code m, matched with case, becomes line mode m + 1.
const char16_t* const kModes[] = {u"T0", u"T1", u"T2", u"T3", u"R0", u"R1", u"R2", u"R3", u"N0",
                                  u"N1", u"N2", u"N3", u"M0", u"M1", u"M2", u"M3", u"P0", u"W1",
                                  u"DE", u"W0", u"B0", u"B1", u"B2", u"B3", u"P1"};

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool sameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

// strtoll on the ASCII part of a UTF-16 text from position i: base 0 (%i),
// 10 (%u) or 16 (%x). Leading blanks are skipped. False when no digit was
// read or the value does not fit in 32 bits.
bool readNumber(std::u16string_view s, size_t& i, int base, int64_t& out) {
  // Only a run of printable ASCII up to a comma, blank or other character goes to strtoll, and i
  // advances by what strtoll used: from "  12,7" at 0, i ends at 4 with 12. Base 0 also takes 0x
  // and leading-zero octal forms.
  std::string ascii;
  size_t k = i;
  while (k < s.size() && blank(s[k])) ++k;
  const size_t start = k;
  while (k < s.size() && s[k] < 128 && s[k] > 32 && s[k] != u',') ascii.push_back(char(s[k++]));
  if (ascii.empty()) return false;
  if (base == 10 && (ascii[0] == '-' || ascii[0] == '+')) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(ascii.c_str(), &end, base);
  if (end == ascii.c_str() || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return false;
  i = start + size_t(end - ascii.c_str());
  out = v;
  return true;
}

// "%i,%i" or "%i,%i,%i": how many numbers were read (up to n).
int readNumbers(std::u16string_view s, int n, int64_t out[3]) {
  size_t i = 0;
  int count = 0;
  while (count < n) {
    // The comma must follow the previous number directly, and blanks may only come after it: "3,
    // 4" gives 2 numbers, "3 ,4" gives 1.
    if (count > 0) {
      if (i >= s.size() || s[i] != u',') break;
      ++i;
    }
    if (!readNumber(s, i, 0, out[count])) break;
    ++count;
  }
  return count;
}

class Importer {
 public:
  Importer(EditLog& log, const std::string& folder, VxaHost& host) : log_(log), folder_(folder), host_(host) {}

  VxaReport run(const std::u16string& text);

 private:
  bool warn(int text, std::u16string detail = {});
  void fail(int text, int keyword);
  void command(std::u16string_view cmd);
  bool position(std::u16string_view arg, int64_t out[3]);
  bool checkXY(int64_t x, int64_t y);
  bool checkLevel(int64_t level);
  void line(int64_t x, int64_t y);
  void text(std::u16string_view arg, bool info);
  void infoFile(std::u16string_view arg);
  void symbol(std::u16string_view arg);

  EditLog& log_;
  std::string folder_;
  VxaHost& host_;
  VxaReport report_;
  int lineNumber_ = 0;
  int keyword_ = 0;
  bool quiet_ = false;
  bool stop_ = false;
  int version_ = 0;
  int64_t ox_ = 0, oy_ = 0, ol_ = 0;  // origin
  int64_t dx_ = 0, dy_ = 0, dl_ = 0;  // position relative to the origin
  int mode_ = 2, width_ = 1;
  int lastDir_ = -1;  // direction of the last line drawn
  // lastX_ and lastY_ start at -1 and lastL_ at 1, outside the grid and the level range, so the
  // first line never joins.
  int64_t lastX_ = -1, lastY_ = -1, lastL_ = 1;
};

bool Importer::warn(int text, std::u16string detail) {
  ++report_.warnings;
  // A quiet import still counts the warning but skips the host; only a Stop answer returns false
  // and ends the import.
  if (quiet_) return true;
  VxaMessage m;
  m.line = lineNumber_;
  m.keyword = keyword_;
  m.text = text;
  m.detail = std::move(detail);
  switch (host_.warning(m)) {
    case VxaAnswer::Continue: return true;
    case VxaAnswer::Quiet: quiet_ = true; return true;
    case VxaAnswer::Stop: break;
  }
  stop_ = true;
  report_.stopped = true;
  return false;
}

// Errors are shown even when quiet and mark the report failed, with no choice for the host.
void Importer::fail(int text, int keyword) {
  VxaMessage m;
  m.error = true;
  m.line = lineNumber_;
  m.keyword = keyword;
  m.text = text;
  host_.error(m);
  report_.failed = true;
}

VxaReport Importer::run(const std::u16string& all) {
  // Every change below is made while this guard lives, so together they form one undo step.
  EditStepGuard step(log_);
  std::u16string current;
  bool quoted = false, comment = false, tooLong = false;
  int physical = 1;  // the line the current characters lie on
  size_t i = 0;
  auto finishLine = [&]() {
    lineNumber_ = physical;
    // A line cut at kMaxLine is not run at all; only the warning stands for it.
    if (tooLong) {
      keyword_ = kVxaUnknown;
      warn(kTLongLine);
    } else {
      size_t b = 0;
      while (b < current.size() && blank(current[b])) ++b;
      // Leading blanks are dropped, so a line of blanks or only a comment runs nothing.
      if (b < current.size()) command(std::u16string_view(current).substr(b));
    }
    current.clear();
    quoted = comment = tooLong = false;
  };
  while (i < all.size() && !stop_) {
    const char16_t c = all[i++];
    if (c < 32 && c != u'\t') {
      // Any control character ends the line; a line break counts one line
      // (CR LF together).
      finishLine();
      ++report_.lines;
      // Each control character (CR LF as one) ends a line and counts in report_.lines, but
      // physical only advances on CR or LF, so a lone form feed ends a line without moving the
      // line number that messages show.
      if (c == u'\r') {
        if (i < all.size() && all[i] == u'\n') ++i;
        ++physical;
      } else if (c == u'\n') {
        ++physical;
      }
      // The host is asked about cancelling once every 64 lines.
      if ((report_.lines & 63) == 0 && host_.cancelled()) {
        report_.stopped = stop_ = true;
      }
      continue;
    }
    if (comment) continue;
    // Quote marks are dropped and only toggle whether ; is text; finishLine resets them at each
    // line end.
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (c == u';' && !quoted) {
      comment = true;
      continue;
    }
    // Past kMaxLine characters the rest is dropped and the line is flagged; tabs are stored as
    // spaces.
    if (current.size() >= kMaxLine)
      tooLong = true;
    else
      current.push_back(c == u'\t' ? u' ' : c);
  }
  if (!stop_ && (!current.empty() || tooLong)) {
    finishLine();
    ++report_.lines;
  }
  // A file that ends before END is reported; what it built stays, as one
  // undo step the user can take back.
  if (!stop_ && !report_.ended) {
    lineNumber_ = physical;
    fail(kTNoEnd, kVxaEnd);
  }
  return report_;
}

void Importer::command(std::u16string_view cmd) {
  // The keyword ends at the first space; the argument starts after that one space and may keep
  // further blanks.
  const size_t space = cmd.find(u' ');
  const std::u16string_view word = cmd.substr(0, space);
  std::u16string_view arg = space == std::u16string_view::npos ? std::u16string_view() : cmd.substr(space + 1);
  keyword_ = kVxaUnknown;
  for (int k = 1; k <= kVxaSymbol; ++k)
    if (sameNoCase(word, kKeywords[k])) keyword_ = k;
  if (keyword_ == kVxaUnknown) {
    warn(kTUnknown, std::u16string(cmd));
    return;
  }
  // If VXAFILEVERSION does not come first, the newest version is assumed once with a warning; a
  // Stop answer drops this command too.
  if (version_ == 0 && keyword_ != kVxaVersion) {
    version_ = kVersionNewest;
    if (!warn(kTNoVersion)) return;
  }
  int64_t v[3] = {0, 0, 0};
  switch (keyword_) {
    case kVxaVersion: {
      if (version_ != 0) {
        warn(kTSecondVersion);
        return;
      }
      // Set before parsing, so a bad or out-of-range number leaves the newest version and a
      // repeated VXAFILEVERSION is still caught.
      version_ = kVersionNewest;
      size_t i = 0;
      int64_t n = 0;
      if (!readNumber(arg, i, 16, n))
        warn(kTVersionNumber);
      else if (n < kVersionOldest || n > kVersionNewest)
        warn(kTVersionRange);
      else
        version_ = int(n);
      return;
    }
    case kVxaEnd:
      report_.ended = true;
      stop_ = true;
      return;
    case kVxaOrigin:
      if (!position(arg, v)) return;
      // ORIGIN is absolute and resets the position to the origin itself.
      if (v[0] < 0 || v[0] > kGridMax) {
        warn(kTXRange);
        return;
      }
      if (v[1] < 0 || v[1] > kGridMax) {
        warn(kTYRange);
        return;
      }
      if (!checkLevel(v[2])) return;
      ox_ = v[0], oy_ = v[1], ol_ = v[2];
      dx_ = dy_ = dl_ = 0;
      return;
    case kVxaSetPosAbs:
    case kVxaSetPosRel: {
      if (!position(arg, v)) return;
      const bool rel = keyword_ == kVxaSetPosRel;
      // SETPOSABS is relative to the origin, SETPOSREL to the current position. Example: origin
      // 100,50,0, position 2,0,0 and SETPOSREL 5,-3,0 give position 7,-3,0, which is cell 107,47.
      const int64_t nx = (rel ? dx_ : 0) + v[0], ny = (rel ? dy_ : 0) + v[1], nl = (rel ? dl_ : 0) + v[2];
      if (!checkXY(ox_ + nx, oy_ + ny) || !checkLevel(ol_ + nl)) return;
      dx_ = nx, dy_ = ny, dl_ = nl;
      return;
    }
    case kVxaLineAbs:
    case kVxaLineRel: {
      if (readNumbers(arg, 2, v) < 2) {
        warn(kTTwoNumbers);
        return;
      }
      const int64_t nx = keyword_ == kVxaLineRel ? dx_ + v[0] : v[0], ny = keyword_ == kVxaLineRel ? dy_ + v[1] : v[1];
      if (!checkXY(ox_ + nx, oy_ + ny)) return;
      line(nx, ny);
      return;
    }
    case kVxaWidth: {
      size_t i = 0;
      int64_t n = 0;
      if (!readNumber(arg, i, 10, n))
        warn(kTNumber);
      else if (n < 1 || n > 9)
        warn(kTWidth);
      else
        width_ = int(n);
      return;
    }
    case kVxaLineMode: {
      size_t b = 0;
      while (b < arg.size() && blank(arg[b])) ++b;
      std::u16string_view code = arg.substr(b);
      while (!code.empty() && blank(code.back())) code.remove_suffix(1);
      // The code is matched after trimming blanks; an unknown code still changes the mode, to 1.
      for (int m = 0; m < 25; ++m) {
        if (code == kModes[m]) {
          mode_ = m + 1;
          return;
        }
      }
      mode_ = 1;
      warn(kTUnknownMode);
      return;
    }
    case kVxaText:
    case kVxaInfoText: text(arg, keyword_ == kVxaInfoText); return;
    case kVxaInfoTextFile: infoFile(arg); return;
    case kVxaSymbol: symbol(arg); return;
  }
}

// Reads "x,y" (versions before 14400) or "x,y,level".
bool Importer::position(std::u16string_view arg, int64_t v[3]) {
  const int need = version_ < kVersionNewest ? 2 : 3;
  v[2] = 0;
  if (readNumbers(arg, need, v) < need) {
    warn(need == 2 ? kTTwoNumbers : kTThreeNumbers);
    return false;
  }
  return true;
}

bool Importer::checkXY(int64_t x, int64_t y) {
  if (x < 0 || x > kGridMax) return warn(kTXRange), false;
  if (y < 0 || y > kGridMax) return warn(kTYRange), false;
  return true;
}

bool Importer::checkLevel(int64_t level) {
  if (level > 0 || level < kLevelLowest) return warn(kTLevelRange), false;
  return true;
}

void Importer::line(int64_t nx, int64_t ny) {
  // A line joins the last one only when it starts where that one ended, on the same level;
  // buildLine then gets the last direction.
  const int x0 = int(ox_ + dx_), y0 = int(oy_ + dy_), level = int(ol_ + dl_);
  const int x1 = int(ox_ + nx), y1 = int(oy_ + ny);
  const bool joins = x0 == lastX_ && y0 == lastY_ && level == lastL_;
  const int r = buildLine(log_, x0, y0, x1, y1, level, mode_ | 0x8000, width_, joins ? lastDir_ : -1);
  // The position moves to the end point even when the line was refused.
  dx_ = nx, dy_ = ny;
  lastX_ = x1, lastY_ = y1, lastL_ = level;
  // Only a built line leaves a direction, taken from the signs of its steps: 10,10 to 20,10 gives
  // (1,0). Any refusal makes the next line start fresh.
  lastDir_ = r == kLineBuilt ? directionCode(x1 > x0 ? 1 : x1 < x0 ? -1 : 0, y1 > y0 ? 1 : y1 < y0 ? -1 : 0) : -1;
  if (r == kLineRefusedHere)
    warn(kTLineHere);
  else if (r == kLineRefusedMode)
    warn(kTLineMode);
  else if (r == kLineNoMemory)
    warn(kTNoMemory);
}

void Importer::text(std::u16string_view arg, bool info) {
  if (arg.empty()) {
    warn(kTNoText);
    return;
  }
  const int x = int(ox_ + dx_), y = int(oy_ + dy_), level = int(ol_ + dl_);
  int r = 0;
  if (info) {
    r = host_.placeInfoPoint(x, y, level, std::u16string(arg));
  } else {
    const int n = int(arg.size());
    // A text of n characters takes (n + 3) / 4 cells centred on x and is pushed back onto the grid
    // at either edge: n = 10 takes 3 cells starting at x - 1.
    const int cells = (n + 3) / 4;
    int first = x - (n + 3) / 8;
    if (first < 0) first = 0;
    if (first > kGridSize - cells) first = kGridSize - cells;
    r = host_.placeText(first, y, level, std::u16string(arg));
  }
  // A host result of 1 warns of memory, and any other non-zero one gives kTNoTexts.
  if (r == 1)
    warn(kTNoMemory);
  else if (r != 0)
    warn(kTNoTexts);
}

void Importer::infoFile(std::u16string_view arg) {
  while (!arg.empty() && blank(arg.back())) arg.remove_suffix(1);
  if (arg.empty()) {
    warn(kTNoName);
    return;
  }
  const std::u16string name(arg);
  // The combined path is measured in UTF-8 bytes before anything is opened.
  if (folder_.size() + 1 + utf16ToUtf8(name).size() > kMaxPath) {
    warn(kTNameLong, name);
    return;
  }
  std::string path;
  int fd = -1;
  // Only a name that resolves below folder_ is opened; O_NONBLOCK keeps a FIFO from blocking the
  // open, and fstat then lets only regular files through.
  if (confinedPath(folder_, name, path)) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    warn(kTCannotOpen, name);
    return;
  }
  std::string bytes(kInfoFileLimit, '\0');
  size_t got = 0;
  bool readFailed = false;
  // At most kInfoFileLimit bytes are read, retrying after EINTR.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (readFailed) {
    warn(kTCannotOpen, name);
    return;
  }
  bytes.resize(got);
  // A file at or beyond the limit warns, and on Continue its first kInfoFileLimit bytes are
  // placed; decodeVxaText drops a UTF-8 character that the cut splits.
  if (st.st_size >= static_cast<off_t>(kInfoFileLimit) || got >= kInfoFileLimit) {
    if (!warn(kTFileLong)) return;
  }
  const std::u16string content = decodeVxaText(bytes);
  const int r = host_.placeInfoPoint(int(ox_ + dx_), int(oy_ + dy_), int(ol_ + dl_), content);
  if (r == 1)
    warn(kTNoMemory);
  else if (r != 0)
    warn(kTNoTexts);
}

void Importer::symbol(std::u16string_view arg) {
  size_t i = 0;
  while (i < arg.size() && blank(arg[i])) ++i;
  if (i >= arg.size()) {
    warn(kTSymbolLetter);
    return;
  }
  const char16_t letter = arg[i++];
  int64_t n = 0;
  // Letters are case-sensitive; X reads hexadecimal and the others decimal.
  const int base = letter == u'X' ? 16 : 10;
  if (letter != u'D' && letter != u'X' && letter != u'I' && letter != u'N' && letter != u'R') {
    warn(kTSymbolLetter);
    return;
  }
  if (!readNumber(arg, i, base, n) || n < 0) {
    warn(kTNumber);
    return;
  }
  const int x = int(ox_ + dx_), y = int(oy_ + dy_), level = int(ol_ + dl_);
  World& world = log_.world();
  uint16_t word = kCellEmpty;
  switch (letter) {
    case u'D':
    case u'X': {
      // Any symbol word: track forms (an installation form gets its objects
      // with their defaults below), symbols of the library, graphic
      // symbols. Words that are no symbol (above 16 bits, train codes,
      // reserved track, the empty code) are refused.
      const uint16_t w = uint16_t(n);
      const bool reserved = w < 30984 && (w & kReservationMark) && isTrackForm(uint16_t(w & ~kReservationMark));
      if (n > 0xFFFF || isTrainMark(w) || reserved || w == kCellEmpty || (isTrackForm(w) && FormIndex(w) == 0)) {
        warn(kTNumber);
        return;
      }
      word = w;
      break;
    }
    case u'I':
      // I, N and R take no symbol number of their own: world.random picks a word out of a fixed
      // range, and R 1 uses a second range.
      if (n != 0) return void(warn(kTSymbolI));
      word = uint16_t(0xCB00 + world.random.next(110));
      break;
    case u'N':
      if (n != 0) return void(warn(kTSymbolN));
      word = uint16_t(51200 + world.random.next(144));
      break;
    case u'R':
      if (n != 0 && n != 1) return void(warn(kTSymbolR));
      word = n == 0 ? uint16_t(0xD100 + world.random.next(102)) : uint16_t(53760 + world.random.next(90));
      break;
  }
  // A symbol never overwrites: the cell at the position must hold kCellEmpty.
  if (world.grid.get(x, y, level) != kCellEmpty) {
    warn(kTCellUsed);
    return;
  }
  const int r = log_.setCell(x, y, level, word);
  if (r == 1) return void(warn(kTNoMemory));
  if (r != 0) return void(warn(kTCellUsed));
  // The installations the word carries, made as building makes them, in
  // the import's undo step; a cell whose objects cannot be made is emptied.
  if (!(installationsOf(word) & ~kInstDepot)) return;
  for (const auto& m : world.modules) {
    // Each module's edit sections are recorded in the log first. A positive result from
    // createCellObjects counts as failure and empties the cell again.
    for (const std::string& tag : m->editSections()) log_.recordSection(tag);
    const int made = m->createCellObjects(x, y, level, word);
    if (made > 0) {
      log_.setCell(x, y, level, kCellEmpty);
      warn(kTNoMemory);
      return;
    }
  }
}

}  // namespace

const char16_t* vxaKeyword(int number) {
  return number >= 0 && number <= kVxaSymbol ? kKeywords[number] : kKeywords[0];
}

std::u16string vxaMessageText(const TextSource& texts, const VxaMessage& m) {
  std::u16string problem = texts.text(static_cast<uint32_t>(m.text));
  if (!m.detail.empty()) problem = subjectText(problem, m.detail);
  // Reads as line number, command word and keyword, then the problem text, with the detail worked
  // in by subjectText when there is one.
  return format(u"%s %u: %s %s: %s", texts.text(kTLineWord), unsigned(m.line), texts.text(kTCommandWord),
                vxaKeyword(m.keyword), problem);
}

std::u16string decodeVxaText(std::string_view b) {
  auto utf16 = [&](size_t start, bool big) {
    std::u16string out;
    out.reserve((b.size() - start) / 2);
    for (size_t i = start; i + 1 < b.size(); i += 2) {
      const uint8_t lo = uint8_t(b[big ? i + 1 : i]), hi = uint8_t(b[big ? i : i + 1]);
      out.push_back(char16_t(lo | (hi << 8)));
    }
    return out;
  };
  // A byte-order mark wins. Without one, an even-length text whose first two bytes are one zero
  // and one non-zero is taken as UTF-16, in the byte order the zero shows. A UTF-8 mark is
  // stripped, which skips that guess.
  if (b.size() >= 2 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE) return utf16(2, false);
  if (b.size() >= 2 && uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF) return utf16(2, true);
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
    b.remove_prefix(3);
  else if (b.size() >= 2 && b.size() % 2 == 0 && b[0] != 0 && b[1] == 0)
    return utf16(0, false);
  else if (b.size() >= 2 && b.size() % 2 == 0 && b[0] == 0 && b[1] != 0)
    return utf16(0, true);
  // UTF-8 when it decodes cleanly (an incomplete last character, as a cut at
  // the size limit leaves, is dropped); otherwise the 8-bit code page.
  size_t end = b.size();
  size_t back = 0;
  while (back < 3 && back < end && (uint8_t(b[end - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back < end) {
    const uint8_t lead = uint8_t(b[end - 1 - back]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > back + 1) end -= back + 1;
  }
  const std::string_view body = b.substr(0, end);
  bool valid = true;
  for (size_t i = 0; i < body.size() && valid;) {
    const uint8_t c = uint8_t(body[i]);
    // The lead byte decides the length, and each following byte must be a continuation; otherwise
    // the whole text, with any UTF-8 mark stripped, goes through the code page.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > body.size()) valid = false;
    for (size_t k = 1; valid && k < n; ++k)
      if ((uint8_t(body[i + k]) & 0xC0) != 0x80) valid = false;
    i += n ? n : 1;
  }
  if (valid) return utf8ToUtf16(body);
  return fromAnsi(b);
}

bool confinedPath(const std::string& folder, const std::u16string& name, std::string& out) {
  namespace fs = std::filesystem;
  // The name must be relative and free of "..", with backslashes read as slashes.
  if (folder.empty() || name.empty()) return false;
  std::string n = utf16ToUtf8(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  if (n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return false;  // absolute, or a drive letter
  for (const auto& part : fs::path(n))
    if (part == "..") return false;
  std::error_code ec;
  // canonical resolves links and needs both paths to exist, so a link pointing out of the folder
  // fails the component comparison below.
  const fs::path base = fs::canonical(fs::path(folder), ec);
  if (ec) return false;
  const fs::path real = fs::canonical(base / fs::path(n), ec);
  if (ec) return false;
  // The real path must lie below the real folder.
  auto b = base.begin(), r = real.begin();
  // Each component of the folder must begin the real path: folder /data takes notes/a.txt as
  // /data/notes/a.txt, and a name resolving to /data itself is refused.
  for (; b != base.end(); ++b, ++r)
    if (r == real.end() || *r != *b) return false;
  if (r == real.end()) return false;  // the folder itself
  out = real.string();
  return true;
}

VxaReport importVxaBytes(EditLog& log, std::string_view bytes, const std::string& folder, VxaHost& host) {
  Importer importer(log, folder, host);
  return importer.run(decodeVxaText(bytes));
}

VxaReport importVxaFile(EditLog& log, const std::string& path, VxaHost& host) {
  VxaReport report;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    report.result = kVxaCannotOpen;
    return report;
  }
  std::string bytes;
  char buffer[65536];
  bool failed = false;
  // The whole file is read into memory in 64 KiB pieces, retrying after EINTR.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(buffer, size_t(n));
  }
  ::close(fd);
  if (failed) {
    VxaMessage m;
    m.error = true;
    m.line = 1;
    m.text = kTReadError;
    host.error(m);
    report.result = kVxaReadError;
    report.failed = true;
    return report;
  }
  // Info files are looked up beside the command file; a bare file name gets the current folder
  // ".".
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return importVxaBytes(log, bytes, folder.empty() ? "." : folder, host);
}

}  // namespace velk
