// The file sections and clipboard blocks of layout texts and info points.
#include <cstdio>
#include <new>

#include "base/codepage.h"
#include "base/format.h"
#include "base/text_lines.h"
#include "base/utf.h"
#include "installations/texts/texts.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

constexpr int kVersionWide = 14389;       // u32 tags, counts and lengths, 16-bit characters
constexpr int kVersionAnsi = 14162;       // single-byte texts in the Windows code page from here on
constexpr int kVersionOldLayout = 13577;  // texts before this had a form this program does not read
constexpr uint16_t kOldTextTag = 0x4B5A;  // "ZK"
constexpr uint16_t kOldInfoTag = 0x4649;  // "IF"
constexpr uint32_t kMaxInfoLength = kInfoTextMax + 1;
constexpr uint32_t kMaxRunLength = kMaxTextRunCells * 4;

void writeTag4(WriteSlot& w, const char* tag) {
  for (const char* t = tag; *t; ++t) w.writeU8(static_cast<uint8_t>(*t));
}

int readTag4(ReadSlot& r, const char* tag) {
  for (const char* t = tag; *t; ++t) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(*t)) return 3;
  }
  return 0;
}

// The older forms: a 16-bit tag, then the count.
int readHead(ReadSlot& r, int version, const char* tag4, uint16_t tag2, uint32_t& count) {
  if (version >= kVersionWide) {
    if (int e = readTag4(r, tag4)) return e;
    return r.readU32(count);
  }
  uint16_t tag, n;
  if (int e = r.readU16(tag)) return e;
  if (tag != tag2) return 3;
  if (int e = r.readU16(n)) return e;
  count = n;
  return 0;
}

int readLength(ReadSlot& r, int version, uint32_t& length) {
  if (version >= kVersionWide) return r.readU32(length);
  uint16_t n;
  if (int e = r.readU16(n)) return e;
  length = n;
  return 0;
}

// `length` characters: 16 bits each, or single bytes in the older forms.
int readCharacters(ReadSlot& r, int version, uint32_t length, std::u16string& out) {
  out.clear();
  out.reserve(length);
  if (version >= kVersionWide) {
    for (uint32_t k = 0; k < length; ++k) {
      uint16_t c;
      if (int e = r.readU16(c)) return e;
      out.push_back(static_cast<char16_t>(c));
    }
    return 0;
  }
  std::string bytes(length, '\0');
  for (uint32_t k = 0; k < length; ++k) {
    uint8_t c;
    if (int e = r.readU8(c)) return e;
    bytes[k] = static_cast<char>(c);
  }
  // Texts of the oldest files were written in the DOS code page.
  const int codePage = version < kVersionAnsi ? 850 : 1252;
  for (char b : bytes) {
    if (b == 0) {
      out.push_back(0);
    } else {
      const std::u16string c = fromAnsi(std::string_view(&b, 1), codePage);
      out.push_back(c.size() == 1 ? c[0] : u'?');
    }
  }
  return 0;
}

// Reads the comma-separated fields of a copy line: numbers in the given
// bases ('x' hexadecimal, 'i' decimal); `pos` is left behind the last one.
bool fields(std::u16string_view s, size_t& pos, const char* bases, long long* out) {
  for (size_t k = 0; bases[k]; ++k) {
    if (k) {
      if (pos >= s.size() || s[pos] != u',') return false;
      ++pos;
    }
    bool negative = false;
    if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) negative = s[pos++] == u'-';
    const int base = bases[k] == 'x' ? 16 : 10;
    long long v = 0;
    size_t digits = 0;
    for (; pos < s.size(); ++pos, ++digits) {
      const char16_t c = s[pos];
      int d = -1;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (base == 16 && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (base == 16 && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      if (d < 0) break;
      if (digits >= 10) return false;
      v = v * base + d;
    }
    if (digits == 0) return false;
    out[k] = negative ? -v : v;
  }
  return true;
}

}  // namespace

// ---- section "ZKTN" ----

int LayoutTexts::writeSection(WriteSlot& w) const {
  writeTag4(w, "ZKTN");
  w.writeU32(static_cast<uint32_t>(runs_.size()));
  for (const TextRun& r : runs_) {
    writeGridPosition(w, r.x, r.y, r.level);
    w.writeU32(static_cast<uint32_t>(r.chars.size()));
    w.writeU32(0);
    w.writeU32(r.textColour);
    w.writeU32(r.backColour);
    for (char16_t c : r.chars) w.writeU16(c);
  }
  return w.failed() ? 2 : 0;
}

int LayoutTexts::readSection(ReadSlot& r, int version) {
  clear();
  int e = 0;
  try {
    uint32_t count = 0;
    e = readHead(r, version, "ZKTN", kOldTextTag, count);
    if (!e && count > 0 && version < kVersionOldLayout) e = 3;
    for (uint32_t n = 0; !e && n < count; ++n) {
      TextRun run;
      uint32_t length = 0, reserved = 0;
      if ((e = readGridPosition(r, version, run.x, run.y, run.level))) break;
      if ((e = readLength(r, version, length))) break;
      if (length == 0 || length % 4 || length > kMaxRunLength || !inGridRange(run.x, run.y, run.level) ||
          run.x + static_cast<int64_t>(length / 4) - 1 > kGridMax) {
        e = 3;
        break;
      }
      if ((e = r.readU32(reserved)) || (e = r.readU32(run.textColour)) || (e = r.readU32(run.backColour))) break;
      if ((e = readCharacters(r, version, length, run.chars))) break;
      // Runs of one row may not share a cell.
      if (findRun(run.x, run.y, run.level) >= 0 || findRun(run.x + run.cells() - 1, run.y, run.level) >= 0) {
        e = 3;
        break;
      }
      auto after = index_.upper_bound(Key{run.level, run.y, run.x});
      if (after != index_.end() && std::get<0>(after->first) == run.level && std::get<1>(after->first) == run.y &&
          std::get<2>(after->first) < run.x + run.cells()) {
        e = 3;
        break;
      }
      runs_.push_back(std::move(run));
      index_[Key{runs_.back().level, runs_.back().y, runs_.back().x}] = runs_.size() - 1;
    }
  } catch (const std::bad_alloc&) {
    e = 4;
  }
  if (e) clear();
  return e;
}

LayoutSection LayoutTexts::section() {
  LayoutSection s;
  s.tag = "ZKTN";
  s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
  // What the module's own check rejects is refused as invalid content.
  s.afterLoad = [this](World&, int) { return checkInvariants().empty() ? 0 : 3; };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

// ---- section "INFO" ----

int InfoPoints::writeSection(WriteSlot& w) const {
  writeTag4(w, "INFO");
  w.writeU32(static_cast<uint32_t>(points_.size()));
  for (const InfoPoint& p : points_) {
    writeGridPosition(w, p.x, p.y, p.level);
    w.writeU32(static_cast<uint32_t>(p.text.size() + 1));
    for (char16_t c : p.text) w.writeU16(c);
    w.writeU16(0);
  }
  return w.failed() ? 2 : 0;
}

int InfoPoints::readSection(ReadSlot& r, int version) {
  clear();
  int e = 0;
  try {
    uint32_t count = 0;
    e = readHead(r, version, "INFO", kOldInfoTag, count);
    for (uint32_t n = 0; !e && n < count; ++n) {
      InfoPoint p;
      uint32_t length = 0;
      if ((e = readGridPosition(r, version, p.x, p.y, p.level))) break;
      if ((e = readLength(r, version, length))) break;
      if (length == 0 || length > kMaxInfoLength || !inGridRange(p.x, p.y, p.level) || at(p.x, p.y, p.level)) {
        e = 3;
        break;
      }
      if ((e = readCharacters(r, version, length, p.text))) break;
      // The text ends with its 0 and holds no other.
      if (p.text.back() != 0 || p.text.find(char16_t(0)) != p.text.size() - 1) {
        e = 3;
        break;
      }
      p.text.pop_back();
      points_.push_back(std::move(p));
      index_[Key{points_.back().level, points_.back().y, points_.back().x}] = points_.size() - 1;
    }
  } catch (const std::bad_alloc&) {
    e = 4;
  }
  if (e) clear();
  return e;
}

LayoutSection InfoPoints::section() {
  LayoutSection s;
  s.tag = "INFO";
  s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
  // What the module's own check rejects is refused as invalid content.
  s.afterLoad = [this](World&, int) { return checkInvariants().empty() ? 0 : 3; };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

// ---- clipboard: "STRING_A" ----
// Per text cell: "x,y,level,text colour,background colour" (level decimal,
// the rest hexadecimal) and the four characters, each as ",c", or as ",\n"
// with the decimal code for blanks and controls, backslashes and commas.

void LayoutTexts::writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const {
  out.push_back(u"STRING_A");
  for (const TextRun& r : runs_) {
    for (int k = 0; k < r.cells(); ++k) {
      const int x = r.x + k;
      if (!box.contains(x, r.y, r.level)) continue;
      const std::u16string_view four = std::u16string_view(r.chars).substr(static_cast<size_t>(k) * 4, 4);
      if (four == u"    ") continue;
      std::u16string line = format(u"%x,%x,%i,%x,%x", static_cast<unsigned>(x), static_cast<unsigned>(r.y), r.level,
                                   r.textColour, r.backColour);
      for (char16_t c : four) {
        if (c <= 32 || c == u'\\' || c == u',')
          line += format(u",\\%u", static_cast<unsigned>(c));
        else
          line += std::u16string(u",") + c;
      }
      out.push_back(std::move(line));
    }
  }
  out.push_back(u"STRING_E");
}

int LayoutTexts::readCopyBlock(PasteLines& in, int dx, int dy, int dlevel) {
  std::u16string line;
  if (!in.next(line) || line != u"STRING_A") return 2;
  int result = 0;
  for (;;) {
    if (!in.next(line)) return 2;
    if (line == u"STRING_E") return result;
    size_t pos = 0;
    long long f[5];
    if (!fields(line, pos, "xxixx", f)) return 2;
    std::u16string four;
    for (int k = 0; k < 4; ++k) {
      if (pos + 1 >= line.size() || line[pos] != u',') return 2;
      ++pos;
      if (line[pos] == u'\\') {
        ++pos;
        long long code = 0;
        if (!fields(line, pos, "i", &code) || code < 0 || code > 0xFFFF) return 2;
        four.push_back(static_cast<char16_t>(code));
      } else {
        four.push_back(line[pos++]);
      }
    }
    if (pos != line.size()) return 2;
    const long long x = f[0] + dx, y = f[1] + dy, level = f[2] + dlevel;
    // Only inside the pasted box: a text elsewhere is not the paste's.
    if (!in.place(x, y, level)) {
      result = 1;
      continue;
    }
    if (set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(level), four, static_cast<uint32_t>(f[3]),
            static_cast<uint32_t>(f[4])) > 1) {
      in.refuse(kPasteIssueRefused, PasteLines::posText(x, y, level));
      result = 1;
    }
  }
}

// ---- clipboard: "INFO_A" ----
// Per point: "x,y,level,length" (level decimal, the rest hexadecimal; the
// length counts the terminating 0), then the text in its lines.

void InfoPoints::writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const {
  out.push_back(u"INFO_A");
  for (const InfoPoint& p : points_) {
    if (!box.contains(p.x, p.y, p.level)) continue;
    out.push_back(format(u"%x,%x,%i,%x", static_cast<unsigned>(p.x), static_cast<unsigned>(p.y), p.level,
                         static_cast<unsigned>(p.text.size() + 1)));
    for (std::u16string& l : escapeTextLines(p.text)) out.push_back(std::move(l));
  }
  out.push_back(u"INFO_E");
}

int InfoPoints::readCopyBlock(PasteLines& in, int dx, int dy, int dlevel) {
  std::u16string line;
  if (!in.next(line) || line != u"INFO_A") return 2;
  int result = 0;
  for (;;) {
    if (!in.next(line)) return 2;
    if (line == u"INFO_E") return result;
    size_t pos = 0;
    long long f[4];
    // A length beyond what any copy holds is a damaged line.
    if (!fields(line, pos, "xxix", f) || pos != line.size() || f[3] < 1 || f[3] > 0x1000000) return 2;
    std::u16string text;
    if (!readTextLines(in.lines, in.at, static_cast<size_t>(f[3] - 1), text)) return 2;
    const long long x = f[0] + dx, y = f[1] + dy, level = f[2] + dlevel;
    if (!in.place(x, y, level)) {
      result = 1;
    } else if (set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(level), text) != 0) {
      in.refuse(kPasteIssueRefused, PasteLines::posText(x, y, level));
      result = 1;
    }
  }
}

}  // namespace velk
