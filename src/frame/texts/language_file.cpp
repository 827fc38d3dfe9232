#include "frame/texts/language_file.h"

#include "frame/texts/text_file.h"

namespace velk {

namespace {

bool isBlank(char16_t c) { return c == u' '; }

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A decimal number of at most nine digits between optional blanks; -1 when
// the token is something else.
int64_t parseNumber(std::u16string_view t) {
  size_t i = 0, end = t.size();
  while (i < end && isBlank(t[i])) ++i;
  while (end > i && isBlank(t[end - 1])) --end;
  if (i == end || end - i > 9) return -1;
  int64_t v = 0;
  for (; i < end; ++i) {
    if (t[i] < u'0' || t[i] > u'9') return -1;
    v = v * 10 + (t[i] - u'0');
  }
  return v;
}

}  // namespace

std::u16string decodeEntryText(std::u16string_view raw, bool& faulty) {
  size_t i = 0, end = raw.size();
  while (i < end && isBlank(raw[i])) ++i;
  while (end > i && isBlank(raw[end - 1])) --end;
  std::u16string out;
  out.reserve(kMaxTextLength);
  auto put = [&](char16_t c) {
    if (out.size() < kMaxTextLength)
      out.push_back(c);
    else
      faulty = true;  // cut at 248 characters
  };
  while (i < end) {
    char16_t c = raw[i++];
    if (c != u'#') {
      put(c);
      continue;
    }
    if (i >= end) {  // a lone # at the end
      put(u'?');
      faulty = true;
      break;
    }
    char16_t e = raw[i++];
    switch (e) {
      case u'#': put(u'#'); break;
      case u'0': return out;  // the text ends here; blanks before it stay
      case u'1': put(u' '); break;
      case u'2':
        put(u' ');
        put(u' ');
        break;
      case u'H': put(u'&'); break;
      case u'n':
        put(u'\r');
        put(u'\n');
        break;
      case u't': put(u'\t'); break;
      case u'U': {
        int v = 0;
        bool ok = i + 4 <= end;
        for (size_t k = 0; ok && k < 4; ++k) {
          int h = hexValue(raw[i + k]);
          if (h < 0)
            ok = false;
          else
            v = v * 16 + h;
        }
        if (ok) {
          put(static_cast<char16_t>(v));
          i += 4;
        } else {
          put(u'?');
          faulty = true;
        }
        break;
      }
      default:
        put(u'?');
        faulty = true;
        break;
    }
  }
  return out;
}

ParsedLanguage parseLanguageText(std::u16string_view text, bool secondary) {
  ParsedLanguage p;
  size_t pos = 0, size = text.size();
  bool haveNumber = false;  // a number waits for its text
  int64_t number = 0;
  int64_t lastGood = -1;  // last number stored
  auto refuse = [&](LanguageIssue issue) {
    p.result = kLoadWrongContents;
    p.issues.push_back(std::move(issue));
    p.table.clear();
    return std::move(p);
  };
  while (pos < size) {
    // Characters below 32 separate tokens.
    while (pos < size && text[pos] < 32) ++pos;
    size_t start = pos;
    while (pos < size && text[pos] >= 32) ++pos;
    std::u16string_view token = text.substr(start, pos - start);
    size_t lead = 0;
    while (lead < token.size() && isBlank(token[lead])) ++lead;
    if (lead == token.size()) continue;  // nothing but blanks
    char16_t first = token[lead];
    if (first == u';') {  // comment up to the end of the line
      while (pos < size && text[pos] != u'\n' && text[pos] != u'\r') ++pos;
      continue;
    }
    // A "." where a number is due ends the file; in a text it is text.
    if (first == u'.' && !haveNumber) break;
    if (!haveNumber) {
      number = parseNumber(token);
      bool inRange = secondary ? number >= kSecondaryFirstNumber : (number >= 0 && number < kSecondaryFirstNumber);
      if (number < 0 || !inRange) return refuse({kWarnBadNumber, kTextBadNumber, {lastGood < 0 ? 0 : lastGood}});
      if (lastGood >= 0 && number <= lastGood)
        return refuse({kWarnNotAscending, kTextNotAscending, {lastGood, number}});
      haveNumber = true;
      continue;
    }
    bool faulty = false;
    std::u16string entry = decodeEntryText(token, faulty);
    p.table.append(static_cast<uint32_t>(number), entry);
    if (faulty) p.faulty.push_back(static_cast<uint32_t>(number));
    lastGood = number;
    haveNumber = false;
  }
  // A number without its text ends the file too early.
  if (haveNumber) return refuse({kWarnBadNumber, kTextBadNumber, {lastGood < 0 ? 0 : lastGood}});
  // A file without a single entry would leave every text missing.
  if (p.table.empty()) {
    p.result = kLoadWrongContents;
    return p;
  }
  p.result = kLoadOk;
  return p;
}

int64_t firstDifference(const TextTable& a, const TextTable& b) {
  std::vector<uint32_t> x = a.numbers(), y = b.numbers();
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (x[i] == y[j]) {
      ++i, ++j;
    } else {
      return x[i] < y[j] ? x[i] : y[j];
    }
  }
  if (i < x.size()) return x[i];
  if (j < y.size()) return y[j];
  return -1;
}

}  // namespace velk
