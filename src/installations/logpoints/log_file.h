// The log file: its options (contents, encoding, column separator and
// comment character), the choice of a free file name in the log folder,
// the fourteen-column line and the writing of lines in the chosen
// encoding. The file stays open while the log runs and every line is
// flushed as it is written, so an evaluation program can read it at once.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velk {

// Bits of the options word (option Log_Opt).
enum : uint32_t {
  kLogPoints = 0x01,         // passages and train events at log points
  kLogStatusEvents = 0x02,   // dispatcher messages
  kLogAnsi = 0x04,           // single-byte text in the system code page
  kLogUtf16 = 0x08,          // 16-bit text with a byte order mark
  kLogInstallations = 0x10,  // installations passed by trains under manual control
  kLogUtf8 = 0x20,           // multi-byte text; also the text without an encoding bit
  kLogContentBits = kLogPoints | kLogStatusEvents | kLogInstallations,
  kLogEncodingBits = kLogAnsi | kLogUtf16 | kLogUtf8,
};

struct LogOptions {
  uint32_t word = kLogPoints;
  char16_t separator = u',';
  char16_t comment = u';';
  bool operator==(const LogOptions&) const = default;
};

// 0 usable; 1 the word has no content bit, more than one encoding bit or a
// bit no option uses; 2 the separator is below 32, one of the characters
// the fixed columns are written with (digits, blank, ':', '.', '+', '-',
// '?'), or equal to the comment character; 3 the comment character is
// below 32.
int checkLogOptions(const LogOptions& o);

// The options file forms: Log_Opt decimal, Log_Sep and Log_Comm one
// character in double quotes. False when the text is malformed.
bool readLogOptionsText(std::u16string_view word, std::u16string_view separator, std::u16string_view comment,
                        LogOptions& out);
std::u16string quotedLogCharacter(char16_t c);

// The columns of one log line, unformatted.
struct LogLine {
  std::u16string kind;  // the entry kind's text
  int day = 0;          // days since the log was opened
  int hours = 0, minutes = 0, seconds = 0;
  std::u16string timeColumn;  // a time or empty (eight blanks)
  std::u16string line, line2;
  int32_t number = 0;
  std::u16string trainClass;  // blank, group letter, category letter
  int32_t speed = 0;          // thousandths of a km/h
  int x = 0, y = 0, level = 0;
  int64_t manualMetres = -1;  // metres driven under manual control; < 0 not manual
  std::u16string object;      // the log point's name or the installation
};

// Longest line in characters (without the line break); a longer line is
// cut in its last column.
constexpr size_t kMaxLogLine = 1079;

// The line text: fourteen columns joined by the separator. A separator
// inside a text column becomes a blank so the columns never shift.
std::u16string formatLogLine(const LogLine& l, char16_t separator);

// The file name "velk_%02u.log" of number n.
std::u16string logFileName(unsigned n);

class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Creates the first "velk_NN.log" of 0..99 that does not exist in the
  // folder ('/'-terminated or empty for the current one). 0 open; 1 all 100
  // names are taken; 2 the file could not be created.
  int create(const std::string& folder, uint32_t optionsWord);
  // Opens exactly this path (no existing file is overwritten): 0 or 2.
  int createAt(const std::string& path, uint32_t optionsWord);
  bool isOpen() const { return file_ != nullptr; }
  // The file written, or the one that could not be created.
  const std::string& path() const { return path_; }
  // Appends the text and a line break in the file's encoding and flushes:
  // 0 written; 5 the write was short; 6 the flush failed (disk full).
  int writeLine(std::u16string_view text);
  // 0 closed; 7 closing failed. Closing a closed file does nothing.
  int close();

 private:
  int open(const std::string& path, uint32_t optionsWord);
  std::FILE* file_ = nullptr;
  std::string path_;
  uint32_t encoding_ = kLogUtf8;
};

}  // namespace velk
