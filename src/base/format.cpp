/*
 * Implements a printf-like formatter for UTF-16 and a checker that tests a format against the
 * kinds of its arguments. FormatArg holds one of four kinds, and its as* accessors convert between
 * the numeric kinds, giving 0 for text. formatArgs walks the format once, takes arguments left to
 * right as fields and '*' widths need them, and lets pad place each converted body. checkFormat
 * parses with the same grammar but only matches conversions against a string of kind letters, so a
 * format can be rejected before formatArgs ever runs it.
 */
#include "base/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velk {

// A double is truncated toward zero; text has no number and reads as 0.
int64_t FormatArg::asSigned() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned: return static_cast<int64_t>(u_);
    case Kind::Double: return static_cast<int64_t>(d_);
    case Kind::Text: return 0;
  }
  return 0;
}

uint64_t FormatArg::asUnsigned() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<uint64_t>(i_);
    case Kind::Unsigned: return u_;
    case Kind::Double: return static_cast<uint64_t>(d_);
    case Kind::Text: return 0;
  }
  return 0;
}

double FormatArg::asDouble() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Double: return d_;
    case Kind::Text: return 0;
  }
  return 0;
}

namespace {

// Widths and precisions come from language files too; a text holds at most
// 248 characters, so no field of a formatted text needs more than this.
constexpr int kMaxField = 256;

// Clamps to 0..kMaxField: -5 gives 0 and 1000 gives 256, so width and precision never build huge
// strings.
int boundField(int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 0), kMaxField)); }

// width counts sign plus body. Left-justified output is sign, body, then spaces; zero fill puts
// the zeros after the sign ("-0042" for width 5); otherwise the spaces go before the sign ("
// -42").
void pad(std::u16string& out, std::u16string_view body, int width, bool left, char16_t fill,
         std::u16string_view sign = {}) {
  int len = static_cast<int>(body.size() + sign.size());
  if (left) {
    out.append(sign);
    out.append(body);
    if (width > len) out.append(width - len, u' ');
  } else if (fill == u'0') {
    out.append(sign);
    if (width > len) out.append(width - len, u'0');
    out.append(body);
  } else {
    if (width > len) out.append(width - len, u' ');
    out.append(sign);
    out.append(body);
  }
}

// Digits are produced from the least significant up by inserting at the front; the do-while yields
// "0" for zero. Example: 255 in base 16 gives "ff".
std::u16string digits(uint64_t v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(set[v % base]));
    v /= base;
  } while (v);
  return s;
}

}  // namespace

std::u16string formatArgs(std::u16string_view fmt, std::initializer_list<FormatArg> args) {
  std::u16string out;
  out.reserve(fmt.size() + 16);
  const FormatArg* next = args.begin();
  const FormatArg* end = args.end();
  size_t i = 0;
  while (i < fmt.size()) {
    char16_t c = fmt[i++];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // A '%' that ends the format is copied as is.
    if (i >= fmt.size()) {
      out.push_back(u'%');
      break;
    }
    bool left = false, plus = false, space = false;
    char16_t fill = u' ';
    // Flags may repeat in any order; '#' is accepted but changes nothing.
    for (; i < fmt.size(); ++i) {
      char16_t f = fmt[i];
      if (f == u'-')
        left = true;
      else if (f == u'0')
        fill = u'0';
      else if (f == u'+')
        plus = true;
      else if (f == u' ')
        space = true;
      else if (f == u'#') {
      } else
        break;
    }
    int64_t width = 0;
    // A '*' width takes the next argument, or 0 when none is left.
    if (i < fmt.size() && fmt[i] == u'*') {
      width = next != end ? (next++)->asSigned() : 0;
      if (width < 0) {  // a negative width argument means left-justified
        left = true;
        // Negating INT64_MIN would overflow, so it is set straight to the cap; boundField clamps
        // every other value.
        width = width == INT64_MIN ? kMaxField : -width;
      }
      ++i;
    }
    while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9')
      width = std::min<int64_t>(width * 10 + (fmt[i++] - u'0'), kMaxField);
    width = boundField(width);
    int precision = -1;
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      int64_t p = 0;
      while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9')
        p = std::min<int64_t>(p * 10 + (fmt[i++] - u'0'), kMaxField);
      precision = boundField(p);
    }
    // Length modifiers such as "l", "hh", "I64" or "w" are skipped; the argument's own kind
    // decides its size.
    while (i < fmt.size() && (fmt[i] == u'l' || fmt[i] == u'h' || fmt[i] == u'z' || fmt[i] == u'L' || fmt[i] == u'I' ||
                              fmt[i] == u'6' || fmt[i] == u'4' || fmt[i] == u'w'))
      ++i;
    // A field cut off before its conversion ends the output without taking an argument.
    if (i >= fmt.size()) break;
    char16_t conv = fmt[i++];
    if (conv == u'%') {
      out.push_back(u'%');
      continue;
    }
    // A field with no argument left formats as 0, '?' or empty text, depending on the conversion.
    const FormatArg* a = next != end ? next++ : nullptr;
    switch (conv) {
      case u'd':
      case u'i': {
        int64_t v = a ? a->asSigned() : 0;
        // An unsigned argument to %d is read as 32 bits, so 0xFFFFFFFF prints "-1", as C printf
        // does for a 32-bit int.
        if (a && a->kind() == FormatArg::Kind::Unsigned) v = static_cast<int32_t>(a->asUnsigned());
        // The magnitude is computed as -(v+1)+1 in unsigned arithmetic, so INT64_MIN does not
        // overflow.
        std::u16string body = digits(v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v), 10, false);
        if (precision > static_cast<int>(body.size())) body.insert(0, precision - body.size(), u'0');
        std::u16string_view sign = v < 0 ? u"-" : plus ? u"+" : space ? u" " : u"";
        // With a precision the '0' flag is ignored, as in printf: %05.3d of 7 gives "  007".
        pad(out, body, static_cast<int>(width), left, precision >= 0 ? u' ' : fill, sign);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        uint64_t v = a ? a->asUnsigned() : 0;
        // A signed argument to %u, %x or %o is read as 32 bits, so -1 under %x gives "ffffffff".
        if (a && a->kind() == FormatArg::Kind::Signed) v = static_cast<uint32_t>(a->asSigned());
        unsigned base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
        std::u16string body = digits(v, base, conv == u'X');
        if (precision > static_cast<int>(body.size())) body.insert(0, precision - body.size(), u'0');
        pad(out, body, static_cast<int>(width), left, precision >= 0 ? u' ' : fill);
        break;
      }
      case u'c': {
        // Only the low 16 bits of the value are kept as the character.
        char16_t ch = a ? static_cast<char16_t>(a->asUnsigned()) : u'?';
        pad(out, std::u16string_view(&ch, 1), static_cast<int>(width), left, u' ');
        break;
      }
      case u's':
      case u'S': {
        // A numeric argument to %s prints nothing; the precision cuts the text, so %.3s of
        // "abcdef" gives "abc".
        std::u16string_view s = a && a->kind() == FormatArg::Kind::Text ? a->text() : std::u16string_view();
        if (precision >= 0 && static_cast<size_t>(precision) < s.size()) s = s.substr(0, precision);
        pad(out, s, static_cast<int>(width), left, u' ');
        break;
      }
      case u'f':
      case u'e':
      case u'g': {
        char conversion[16];
        // Builds a narrow conversion such as "%.2f" and lets snprintf write the digits; the
        // precision defaults to 6.
        std::snprintf(conversion, sizeof conversion, "%%.%d%c", precision < 0 ? 6 : precision, static_cast<char>(conv));
        // Room for the integer digits of the largest double plus at most kMaxField decimals.
        char buf[kMaxField + 320];  // the largest double has 309 integer digits
        double v = a ? a->asDouble() : 0.0;
        // Only the magnitude is formatted here; pad adds the sign, so zero fill lands after it.
        std::snprintf(buf, sizeof buf, conversion, v < 0 ? -v : v);
        std::u16string body;
        for (const char* p = buf; *p; ++p) body.push_back(static_cast<char16_t>(*p));
        std::u16string_view sign = v < 0 ? u"-" : plus ? u"+" : u"";
        pad(out, body, static_cast<int>(width), left, fill, sign);
        break;
      }
      default:
        // An unknown conversion is copied back literally, its '%' included.
        out.push_back(u'%');
        out.push_back(conv);
        break;
    }
  }
  return out;
}

}  // namespace velk

namespace velk {

// Parses with the same grammar as formatArgs, but each field and each '*' width consumes one kind
// letter, and the first letter that does not fit is reported.
std::string checkFormat(std::u16string_view fmt, std::string_view args) {
  size_t next = 0;
  // take returns an empty string when the next letter is one that `accepts` lists. The field
  // number in its messages is 1-based because next has already advanced.
  auto take = [&](const char* accepts, char conv) -> std::string {
    if (next >= args.size()) return std::string("more fields than the ") + std::to_string(args.size()) + " argument(s)";
    char kind = args[next++];
    for (const char* a = accepts; *a; ++a)
      if (*a == kind) return {};
    return std::string("field ") + std::to_string(next) + " (%" + conv + ") does not take " +
           (kind == 's'   ? "a text"
            : kind == 'f' ? "a number with decimals"
                          : "an integer");
  };
  size_t i = 0;
  while (i < fmt.size()) {
    if (fmt[i++] != u'%') continue;
    if (i >= fmt.size()) return "a lone % at the end";
    while (i < fmt.size() && (fmt[i] == u'-' || fmt[i] == u'0' || fmt[i] == u'+' || fmt[i] == u' ' || fmt[i] == u'#'))
      ++i;
    if (i < fmt.size() && fmt[i] == u'*') {
      ++i;
      // A '*' width must be an integer argument.
      if (std::string e = take("i", '*'); !e.empty()) return e;
    }
    while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') ++i;
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') ++i;
    }
    while (i < fmt.size() && (fmt[i] == u'l' || fmt[i] == u'h' || fmt[i] == u'z' || fmt[i] == u'L' || fmt[i] == u'I' ||
                              fmt[i] == u'6' || fmt[i] == u'4' || fmt[i] == u'w'))
      ++i;
    if (i >= fmt.size()) return "a field without a conversion at the end";
    char16_t conv = fmt[i++];
    // A conversion outside ASCII shows as '?' in the messages.
    char c = conv < 128 ? static_cast<char>(conv) : '?';
    std::string e;
    switch (conv) {
      // %% consumes no argument.
      case u'%': break;
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o':
      case u'c': e = take("i", c); break;
      case u's':
      case u'S': e = take("s", c); break;
      case u'f':
      case u'e':
      // Float conversions accept integers as well, since formatArgs converts them; integer and
      // text conversions accept only their own letter.
      case u'g': e = take("if", c); break;
      default: return std::string("unknown conversion %") + c;
    }
    if (!e.empty()) return e;
  }
  // Arguments left over after the last field are allowed.
  return {};
}

}  // namespace velk
