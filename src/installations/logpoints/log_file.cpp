/*
 * Checks and parses the log options, formats one log line and writes lines to a numbered log file.
 * checkLogOptions and readLogOptionsText validate the stored option text, and formatLogLine builds
 * a fourteen-column line whose text columns are cleared of the separator. LogFile opens the first
 * free "velk_NN.log" with exclusive creation and writes a byte order mark for 16-bit text. Each
 * writeLine then encodes, writes and flushes its line until close. Every step returns 0 on success
 * and its own small code on failure.
 */
#include "installations/logpoints/log_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/codepage.h"
#include "base/format.h"
#include "base/utf.h"

namespace velk {

namespace {

// Characters the fixed-format columns (day, time, numbers, position,
// distance) are written with: as a separator they would split a column.
bool fixedColumnCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u' ' || c == u':' || c == u'.' || c == u'+' || c == u'-' || c == u'?';
}

// Each round clears the lowest set bit, so the loop runs once per set bit: 0x24 gives 0x20, then
// 0, so the count is 2.
int bitCount(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// The separator, CR and LF become blanks, so a text column can neither add a column nor break the
// line: with ',' the text "A,B" becomes "A B".
std::u16string blankSeparator(std::u16string_view text, char16_t separator) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c == separator || c == u'\r' || c == u'\n') c = u' ';
  }
  return out;
}

}  // namespace

// No encoding bit at all passes, because only more than one is refused: word 0x0C (ANSI and
// UTF-16) returns 1. The word is tested first, so a bad word gives 1 even when the characters are
// also bad.
int checkLogOptions(const LogOptions& o) {
  if (!(o.word & kLogContentBits) || bitCount(o.word & kLogEncodingBits) > 1 ||
      (o.word & ~(kLogContentBits | kLogEncodingBits)))
    return 1;
  // The separator test runs before the comment test, so a comment equal to the separator yields 2,
  // not 3.
  if (o.separator < 32 || fixedColumnCharacter(o.separator) || o.separator == o.comment) return 2;
  if (o.comment < 32) return 3;
  return 0;
}

bool readLogOptionsText(std::u16string_view word, std::u16string_view separator, std::u16string_view comment,
                        LogOptions& out) {
  LogOptions o;
  // One to three decimal digits, at most 255: "37" gives 37 and "256" fails below. "0" is accepted
  // here and is refused later by checkLogOptions.
  if (word.empty() || word.size() > 3) return false;
  uint32_t w = 0;
  for (char16_t c : word) {
    if (c < u'0' || c > u'9') return false;
    w = w * 10 + static_cast<uint32_t>(c - u'0');
  }
  if (w > 255) return false;
  o.word = w;
  // Exactly three UTF-16 units are required, a quote, the character and a quote. A character
  // outside the basic plane takes two units, so it is refused.
  auto character = [](std::u16string_view t, char16_t& c) {
    if (t.size() != 3 || t.front() != u'"' || t.back() != u'"') return false;
    c = t[1];
    return true;
  };
  if (!character(separator, o.separator) || !character(comment, o.comment)) return false;
  // `out` is written only after all three parts parse, so a failure leaves it unchanged.
  out = o;
  return true;
}

std::u16string quotedLogCharacter(char16_t c) { return std::u16string{u'"', c, u'"'}; }

std::u16string formatLogLine(const LogLine& l, char16_t sep) {
  const std::u16string s(1, sep);
  auto text = [sep](std::u16string_view t) { return blankSeparator(t, sep); };
  std::u16string out = text(l.kind) + s;
  // The speed column divides thousandths by 1000, so 85500 prints as " 85". Manual metres 12345
  // print as "   12.345", and a negative value prints as "    0.000".
  out += (l.day >= 0 && l.day <= 999 ? format(u"%3u", static_cast<unsigned>(l.day)) : std::u16string(u"???")) + s;
  out += format(u"%02u:%02u:%02u", static_cast<unsigned>(l.hours), static_cast<unsigned>(l.minutes),
                static_cast<unsigned>(l.seconds)) +
         s;
  out += (l.timeColumn.empty() ? std::u16string(8, u' ') : text(l.timeColumn)) + s;
  out += text(l.line) + s + text(l.line2) + s;
  out += format(u"%5d", l.number) + s;
  out += text(l.trainClass) + s;
  out += format(u" %3d", l.speed / 1000) + s;
  out += format(u"%5d", l.x) + s + format(u"%5d", l.y) + s + format(u"%+d", l.level) + s;
  if (l.manualMetres < 0) {
    out += u"    0.000";
  } else {
    out += format(u"%5i.%03i", static_cast<int>((l.manualMetres / 1000) % 100000),
                  static_cast<int>(l.manualMetres % 1000));
  }
  out += s;
  std::u16string object = text(l.object);
  // Only the last column is cut. If the fixed part is 100 characters, a 1000-character object is
  // cut to 979. If the fixed part alone reaches kMaxLogLine, the object is emptied.
  if (out.size() + object.size() > kMaxLogLine) object.resize(out.size() < kMaxLogLine ? kMaxLogLine - out.size() : 0);
  return out + object;
}

// n = 7 gives "velk_07.log".
std::u16string logFileName(unsigned n) { return format(u"velk_%02u.log", n); }

LogFile::~LogFile() { close(); }

int LogFile::create(const std::string& folder, uint32_t optionsWord) {
  // lstat does not follow links, so a dangling link also counts as a taken name. Only the first
  // free name is tried: if opening it fails, 2 is returned without trying the next one.
  for (unsigned n = 0; n < 100; ++n) {
    const std::string path = folder + u8(logFileName(n));
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) continue;
    return open(path, optionsWord);
  }
  return 1;
}

int LogFile::createAt(const std::string& path, uint32_t optionsWord) { return open(path, optionsWord); }

// The previous file is closed first. path_ is set before fopen so that path() names a file that
// could not be created. When several encoding bits are set, ANSI wins over UTF-16 and UTF-16 over
// UTF-8.
int LogFile::open(const std::string& path, uint32_t optionsWord) {
  close();
  path_ = path;
  // "x": never overwrite a file that appeared meanwhile.
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) return 2;
  file_ = f;
  encoding_ = optionsWord & kLogAnsi ? kLogAnsi : optionsWord & kLogUtf16 ? kLogUtf16 : kLogUtf8;
  if (encoding_ == kLogUtf16) {
    // FF FE marks little-endian text. If the mark cannot be written, the half-made file is
    // removed.
    static const unsigned char bom[2] = {0xFF, 0xFE};
    if (std::fwrite(bom, 1, 2, file_) != 2 || std::fflush(file_) != 0) {
      std::fclose(file_);
      file_ = nullptr;
      std::remove(path.c_str());
      return 2;
    }
  }
  return 0;
}

int LogFile::writeLine(std::u16string_view text) {
  if (!file_) return 5;
  std::string bytes;
  const std::u16string line = std::u16string(text) + u"\r\n";
  if (encoding_ == kLogUtf16) {
    bytes.reserve(line.size() * 2);
    for (char16_t c : line) {
      // The low byte goes first, matching the FF FE mark.
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  } else if (encoding_ == kLogAnsi) {
    bytes = toAnsi(line);
  } else {
    bytes = u8(line);
  }
  // A failed write or flush leaves the file open; the caller closes it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return 5;
  if (std::fflush(file_) != 0) return 6;
  return 0;
}

int LogFile::close() {
  if (!file_) return 0;
  // file_ is cleared even when fclose fails, so a later close does nothing.
  const int r = std::fclose(file_);
  file_ = nullptr;
  return r == 0 ? 0 : 7;
}

}  // namespace velk
