// Time in text form: day names and day ranges followed by a clock time, the
// readers that turn typed entries back into time words (with their
// messages), durations and the decimal forms of speeds and accelerations.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/text_source.h"

namespace velk {

class Messages;

// time_text flags.
enum : unsigned {
  kTimeNoSeconds = 0x01,
  kTimeTwoDigitHours = 0x02,
  kTimeEveryDayText = 0x04,
  kTimeDaysOnly = 0x08,
};

// The first character of the current C locale's decimal point ('.' when
// it is not a plain ASCII character).
char16_t localeDecimalSeparator();

struct TimeRead {
  int result = 1;     // 0 time read, -1 days only, 1..3 hours/days, minutes, seconds wrong
  uint32_t time = 0;  // the time word
  size_t end = 0;     // where a list reader continues
};

class TimeText {
 public:
  // messages may be null: then nothing is ever shown.
  TimeText(const TextSource& texts, Messages* messages = nullptr) : texts_(texts), messages_(messages) {}

  // The time separator (option ZeitTrenn); 0 for none.
  char16_t separator = u':';
  // The locale's decimal symbol, asked each time it is needed (default: the
  // first character of the process locale's decimal point).
  std::function<char16_t()> decimalSeparator = localeDecimalSeparator;

  // size counts the terminating zero of the caller's buffer; 1 when the
  // text does not fit (out unchanged).
  int time_text(uint32_t t, std::u16string& out, size_t size, unsigned flags = 0) const;
  std::u16string time_text(uint32_t t, unsigned flags = 0) const;
  int day_list_text(uint32_t dayMask, std::u16string& out, size_t size) const;
  std::u16string day_list_text(uint32_t dayMask) const;

  TimeRead read_time(std::u16string_view text, bool withSeconds, bool showMessages) const;
  // Three separate fields (seconds may be null); every day.
  TimeRead read_time_fields(std::u16string_view hours, std::u16string_view minutes, const std::u16string* seconds,
                            bool showMessages) const;
  // Characters used, 0 when nothing was read; seconds may be null.
  size_t read_clock(std::u16string_view text, int& hours, int& minutes, int* seconds) const;
  int read_day(std::u16string_view text, bool showMessages) const;
  uint32_t read_day_list(std::u16string_view text, size_t& end, bool showMessages) const;

  std::u16string duration_text(int seconds) const;
  int read_duration(std::u16string_view text) const;
  // Values in hundredths (digits 2) or thousandths (digits 3).
  std::u16string decimal_text(int value, int digits) const;
  int read_decimal(std::u16string_view text, int digits) const;

 private:
  std::u16string dayRuns(uint32_t mask, int firstText) const;
  bool endsDayWord(char16_t c) const;
  int matchDay(std::u16string_view word) const;

  const TextSource& texts_;
  Messages* messages_;
};

// Case-insensitive comparison of program texts (leading blanks skipped).
bool sameTextIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace velk
