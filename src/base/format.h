// printf-style formatting of UTF-16 text. The program's texts carry C format
// strings ("%s %i", "%02u", "%04x", "%c"), so one formatter serves them all.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace velk {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Text, Double };
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char>, int> = 0>
  FormatArg(T v) : kind_(Kind::Signed), i_(v) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) : kind_(Kind::Unsigned), u_(v) {}
  FormatArg(char16_t c) : kind_(Kind::Unsigned), u_(c) {}
  FormatArg(double d) : kind_(Kind::Double), d_(d) {}
  FormatArg(std::u16string_view s) : kind_(Kind::Text), s_(s) {}
  FormatArg(const std::u16string& s) : kind_(Kind::Text), s_(s) {}
  FormatArg(const char16_t* s) : kind_(Kind::Text), s_(s ? std::u16string_view(s) : std::u16string_view()) {}

  Kind kind() const { return kind_; }
  int64_t asSigned() const;
  uint64_t asUnsigned() const;
  double asDouble() const;
  std::u16string_view text() const { return s_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::u16string_view s_;
};

// Formats like C printf: flags "-", "0", "+", " ", width, precision, length
// modifiers (ignored), conversions d i u x X o c s f %. A missing argument
// gives an empty field; a wrong kind is converted.
std::u16string formatArgs(std::u16string_view fmt, std::initializer_list<FormatArg> args);

template <typename... Args>
std::u16string format(std::u16string_view fmt, const Args&... args) {
  return formatArgs(fmt, {FormatArg(args)...});
}

}  // namespace velk

namespace velk {

// Checks a format against the arguments a caller gives it: `args` holds one
// letter per argument, 'i' an integer, 'f' a floating-point number, 's' a
// text. Returns an empty string when every field of the format takes an
// argument of a fitting kind (a format may leave trailing arguments unused),
// else a short description of the first misfit.
std::string checkFormat(std::u16string_view fmt, std::string_view args);

}  // namespace velk
