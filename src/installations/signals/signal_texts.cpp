/*
 * Turns signal data into text and back. Expressions and reference lists render as names and
 * operators and parse back with shared name checks. Installations and elements are written as
 * tagged copy blocks; reading a block in a paste creates installations, or places elements at an
 * offset and resolves their links afterwards. Timer settings are copied and pasted as fixed line
 * layouts, and list tables are exported for installations and elements. The Signals members at the
 * end choose the block by tag and turn the result bits into a CopyRead. Readers share a
 * NameReading, which carries the rejected name and an optional callback for unknown names.
 */
#include "installations/signals/signal_texts.h"

#include <algorithm>

#include "base/format.h"
#include "base/text_lines.h"
#include "base/text_source.h"
#include "layout/list_bits.h"
#include "trains/depots.h"

namespace velk {

namespace {

// These five characters are the expression operators. validSignalName also forbids them in names,
// so readExpressionText can end a name at the first one it meets.
bool operatorChar(char16_t c) { return c == u'|' || c == u'&' || c == u'!' || c == u'(' || c == u')'; }

// Only spaces and tabs are removed, at both ends; a view that holds nothing but blanks becomes
// empty.
std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// Every character other than the four listed maps to kTokenClose, so callers pass only characters
// that operatorChar accepts.
uint32_t tokenOf(char16_t c) {
  switch (c) {
    case u'|': return kTokenOr;
    case u'&': return kTokenAnd;
    case u'!': return kTokenNot;
    case u'(': return kTokenOpen;
    default: return kTokenClose;
  }
}

// The inverse of tokenOf: any token that is not one of the four listed prints as ')'.
char16_t charOf(uint32_t t) {
  switch (t) {
    case kTokenOr: return u'|';
    case kTokenAnd: return u'&';
    case kTokenNot: return u'!';
    case kTokenOpen: return u'(';
    default: return u')';
  }
}

// An installation number with no installation still prints, as a placeholder that holds the
// number, so the text keeps its shape.
std::u16string nameOf(const Signals& s, uint32_t n) {
  const SignalInstallation* i = s.installation(n);
  return i ? i->name : format(u"?@F%u", n);
}

// One name of an expression or list: the checks common to both.
int takeName(const Signals& s, std::u16string_view raw, uint32_t& number, NameReading& names) {
  // The check order below fixes which error is reported. names.bad is set first so the caller can
  // show the offending text whichever check fails.
  const std::u16string_view name = trim(raw);
  names.bad = std::u16string(name);
  if (name.empty()) return 954;
  if (name.size() > kSignalNameMax) {
    // For an over-long name, only the first 23 characters are kept for the report.
    names.bad = std::u16string(name.substr(0, 23));
    return 955;
  }
  if (!validSignalName(name)) return 956;
  // An installation of this name wins; the element-name check only runs when no installation has
  // it.
  number = s.installationNamed(name);
  if (number) return 0;
  if (s.elementNamed(name)) return 957;
  // An unknown name only succeeds when names.missing exists and returns a non-zero number; without
  // that callback the result is 958.
  number = names.missing ? names.missing(std::u16string(name)) : 0;
  return number ? 0 : 958;
}

// The value is built even when ok turns false, so callers must test ok. Example "1F": v becomes 1,
// then (1<<4)|15 = 31. The limit of 8 digits keeps the value within 32 bits.
uint32_t hexValue(std::u16string_view s, bool& ok) {
  s = trim(s);
  ok = !s.empty() && s.size() <= 8;
  uint32_t v = 0;
  for (char16_t c : s) {
    v <<= 4;
    if (c >= u'0' && c <= u'9')
      v |= c - u'0';
    else if (c >= u'a' && c <= u'f')
      v |= c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      v |= c - u'A' + 10;
    else
      ok = false;
  }
  return v;
}

// One sign is allowed, and at most 10 digits, so the value stays far inside int64. Example " -42
// ": trimmed, neg set, "42" gives 42, returned as -42. A lone sign leaves nothing and sets ok to
// false.
int64_t decValue(std::u16string_view s, bool& ok) {
  s = trim(s);
  bool neg = !s.empty() && s.front() == u'-';
  if (neg || (!s.empty() && s.front() == u'+')) s.remove_prefix(1);
  ok = !s.empty() && s.size() <= 10;
  int64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9')
      ok = false;
    else
      v = v * 10 + (c - u'0');
  }
  return neg ? -v : v;
}

// A quoted name at `pos`; pos moves behind the quote and its comma.
bool quotedName(std::u16string_view s, size_t& pos, std::u16string& out) {
  // There is no escape for a quote inside a name; validSignalName forbids '"', so written names
  // read back whole.
  if (pos >= s.size() || s[pos] != u'"') return false;
  const size_t end = s.find(u'"', pos + 1);
  if (end == std::u16string_view::npos) return false;
  out = std::u16string(s.substr(pos + 1, end - pos - 1));
  pos = end + 1;
  if (pos < s.size() && s[pos] == u',') ++pos;
  // pos has already moved when a too-long name returns false.
  return out.size() <= kSignalNameMax;
}

// Always gives at least one item: "" gives one empty view, and "a,,b" gives "a", "" and "b". A
// trailing comma yields a trailing empty item.
std::vector<std::u16string_view> splitCommas(std::u16string_view s) {
  std::vector<std::u16string_view> out;
  size_t p = 0;
  for (;;) {
    const size_t c = s.find(u',', p);
    out.push_back(s.substr(p, c == std::u16string_view::npos ? std::u16string_view::npos : c - p));
    if (c == std::u16string_view::npos) break;
    p = c + 1;
  }
  return out;
}

// List references keep the installation number as the magnitude and the "adds" mark as the sign:
// positive means adds, negative means not. Negating in int64 avoids overflow; for example -7 gives
// 7.
uint32_t refNumber(int32_t r) { return static_cast<uint32_t>(r > 0 ? r : -int64_t(r)); }

}  // namespace

// Names may contain inner spaces but no control characters and none of the separators used by
// expressions, lists and blocks (operators, comma, plus, quote). No leading or trailing blank is
// allowed either, since readers trim them away.
bool validSignalName(std::u16string_view name) {
  if (name.empty() || name.size() > kSignalNameMax) return false;
  for (char16_t c : name)
    if (c < 32 || operatorChar(c) || c == u',' || c == u'+' || c == u'"') return false;
  return trim(name).size() == name.size();
}

std::u16string expressionText(const Signals& s, const std::vector<uint32_t>& tokens) {
  std::u16string out;
  // Tokens are joined with no spaces: operators as single characters, every other token as an
  // installation name.
  for (uint32_t t : tokens) out += isOperatorToken(t) ? std::u16string(1, charOf(t)) : nameOf(s, t);
  return out;
}

// Example: refs {5, -6}, naming installations P and Q, give "P+,Q". readListText turns this back
// into the same signs.
std::u16string listText(const Signals& s, const std::vector<int32_t>& refs) {
  std::u16string out;
  for (int32_t r : refs) {
    if (!out.empty()) out += u',';
    out += nameOf(s, refNumber(r));
    if (r > 0) out += u'+';
  }
  return out;
}

// out is cleared at the start and filled only on success, so any error leaves it empty.
int readExpressionText(const Signals& s, std::u16string_view text, std::vector<uint32_t>& out, NameReading& names) {
  out.clear();
  std::vector<uint32_t> tokens;
  int depth = 0;
  size_t p = 0;
  while (p < text.size()) {
    const char16_t c = text[p];
    if (c == u' ' || c == u'\t') {
      ++p;
      continue;
    }
    if (operatorChar(c)) {
      // A name must follow "|" and "&" and stand between two of them.
      const bool binary = c == u'|' || c == u'&';
      // The start, or any operator except ')', counts as "after an operator". So "(|a" and "!&a"
      // are refused, while ")&a" passes.
      const bool afterOperator = tokens.empty() || (isOperatorToken(tokens.back()) && tokens.back() != kTokenClose);
      if (binary && afterOperator) return 954;
      if (c == u'(') ++depth;
      // A ')' with no open '(' fails at once, before the depth check at the end.
      if (c == u')' && --depth < 0) return 940;
      tokens.push_back(tokenOf(c));
      ++p;
    } else {
      size_t e = p;
      while (e < text.size() && !operatorChar(text[e])) ++e;
      uint32_t n = 0;
      if (int r = takeName(s, text.substr(p, e - p), n, names)) return r;
      tokens.push_back(n);
      p = e;
    }
    // The token limit is checked after each token, so an over-long text stops early.
    if (tokens.size() > kMaxExpressionTokens) return 968;
  }
  if (depth != 0) return 940;
  // A trailing '|', '&', '!' or '(' leaves the form unfinished.
  if (!tokens.empty() && isOperatorToken(tokens.back()) && tokens.back() != kTokenClose) return 954;
  // The form is checked with every installation taken as true.
  if (evaluateExpression(tokens, [](uint32_t) { return kSignalTrue; }) == 0) return 967;
  out.swap(tokens);
  return 0;
}

// Blank text is a valid empty list. Empty items between commas are skipped, and a trailing '+'
// marks adds. Example "A+, B" gives {+number of A, -number of B}.
int readListText(const Signals& s, std::u16string_view text, std::vector<int32_t>& out, NameReading& names) {
  out.clear();
  std::vector<int32_t> refs;
  if (trim(text).empty()) return 0;
  for (std::u16string_view item : splitCommas(text)) {
    item = trim(item);
    if (item.empty()) continue;
    bool adds = false;
    // The '+' is removed before takeName, so the name checks never see it; "A +" trims to "A".
    if (item.back() == u'+') {
      adds = true;
      item.remove_suffix(1);
    }
    uint32_t n = 0;
    if (int r = takeName(s, item, n, names)) return r;
    // Duplicates are found by number whatever their sign, so "A,A+" is refused with 951.
    for (int32_t r : refs)
      if (refNumber(r) == n) {
        names.bad = std::u16string(trim(item));
        return 951;
      }
    // This check runs before the push, so exactly kMaxSignalListRefs names are allowed; one more
    // returns 950.
    if (refs.size() >= kMaxSignalListRefs) return 950;
    refs.push_back(adds ? static_cast<int32_t>(n) : -static_cast<int32_t>(n));
  }
  out.swap(refs);
  return 0;
}

// ---- installation block ----

void writeSignalInstallationBlock(const Signals& s, const CopyBox& box, const std::set<uint32_t>& also,
                                  std::vector<std::u16string>& out) {
  // Installations are collected from the expressions and both lists of the elements inside the
  // box, from the depot tracks inside it, and from the caller's extra numbers.
  std::set<uint32_t> wanted = also;
  for (const auto& e : s.elements()) {
    if (!box.contains(e->x, e->y, e->level)) continue;
    for (uint32_t t : e->expression)
      if (!isOperatorToken(t)) wanted.insert(t);
    for (const auto* l : {&e->listA, &e->listB})
      for (int32_t r : *l) wanted.insert(refNumber(r));
  }
  if (s.depots) {
    for (const Depot& d : s.depots->depots())
      for (const DepotTrack& t : d.tracks) {
        if (!box.contains(t.x, t.y, t.level)) continue;
        for (uint32_t c : t.condition)
          if (!isOperatorToken(c)) wanted.insert(c);
        for (const auto* l : {&t.exitList, &t.entryList})
          for (uint32_t r : *l) wanted.insert(refNumber(static_cast<int32_t>(r)));
      }
  }
  // The reader requires this tag as the first line of the block.
  out.push_back(u"SIGANL_A");
  // In list order, so that a paste creates them in the same order.
  for (const auto& ip : s.installations()) {
    const SignalInstallation& i = *ip;
    if (!wanted.count(i.number)) continue;
    // Each installation line holds the quoted name, then hex flags, then decimal capacity,
    // threshold and comment length. The reader expects exactly four fields after the name.
    out.push_back(format(u"\"%s\",%x,%d,%d,%d", i.name, i.flags, i.capacity, i.threshold,
                         static_cast<unsigned>(i.comment.size())));
    if (i.flags & kInstallationTimer) {
      // With a timer, a second line holds hex timer flags, the schedule length and the duration.
      // The bytes follow as two hex digits each, 40 per line: 100 bytes give lines of 40, 40 and
      // 20. An empty schedule writes no byte lines.
      out.push_back(format(u"%x,%d,%d", i.timerFlags, static_cast<unsigned>(i.schedule.size()), i.duration));
      std::u16string line;
      for (size_t k = 0; k < i.schedule.size(); ++k) {
        line += format(u"%02x", i.schedule[k]);
        if (k % 40 == 39 || k + 1 == i.schedule.size()) {
          out.push_back(line);
          line.clear();
        } else {
          line += u',';
        }
      }
    }
    // The comment lines come last. The reader takes them by the length announced in the
    // installation line.
    if (!i.comment.empty())
      for (std::u16string& l : escapeTextLines(i.comment)) out.push_back(std::move(l));
  }
  out.push_back(u"SIGANL_E");
}

namespace {

// The comment lines of an installation in the text line form, keeping at
// most the comment's limit of the announced length.
bool readComment(PasteLines& in, uint32_t length, std::u16string& out) {
  return readTextLines(in.lines, in.at, length, out, kSignalCommentMax);
}

}  // namespace

int readSignalInstallationBlock(Signals& s, PasteLines& in) {
  std::u16string line;
  // Result bits: 2 means damaged, and reading stops while installations already made stay; 4 means
  // the name exists; 8 means setInstallation returned 1; 0x10 means refused.
  if (!in.next(line) || line != u"SIGANL_A") return 2;
  int result = 0;
  for (;;) {
    if (!in.next(line)) return result | 2;
    // A line without a leading quote ends the block. Only the end tag ends it cleanly; any other
    // line marks it damaged.
    if (line.empty() || line[0] != u'"') return line == u"SIGANL_E" ? result : result | 2;
    size_t pos = 0;
    std::u16string name;
    if (!quotedName(line, pos, name)) return result | 2;
    const auto f = splitCommas(std::u16string_view(line).substr(pos));
    if (f.size() != 4) return result | 2;
    bool ok[4];
    const uint32_t flags = hexValue(f[0], ok[0]);
    const int64_t capacity = decValue(f[1], ok[1]), threshold = decValue(f[2], ok[2]),
                  commentLength = decValue(f[3], ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || commentLength < 0 || commentLength > 1000000) return result | 2;
    InstallationData d;
    d.name = name;
    // Only the timer bit of the pasted flags is kept.
    d.flags = flags & kInstallationTimer;
    // An out-of-range capacity or threshold becomes 0 instead of refusing the installation; for
    // example 70000 gives 0.
    d.capacity = capacity < 0 || capacity > 0xFFFF ? 0 : static_cast<uint32_t>(capacity);
    d.threshold = threshold < 0 || threshold > 0xFFFF ? 0 : static_cast<uint32_t>(threshold);
    bool timerOk = true;
    if (flags & kInstallationTimer) {
      if (!in.next(line)) return result | 2;
      const auto t = splitCommas(line);
      if (t.size() != 3) return result | 2;
      bool tk[3];
      d.timerFlags = hexValue(t[0], tk[0]);
      const int64_t length = decValue(t[1], tk[1]), duration = decValue(t[2], tk[2]);
      if (!(tk[0] && tk[1] && tk[2]) || length < 0 || length > 65536) return result | 2;
      // A bad duration does not damage the block. It only refuses the installation later, and the
      // schedule lines are still read so the next line stays in step.
      timerOk = duration >= 0 && duration <= kMaxTimerDuration;
      d.duration = timerOk ? static_cast<uint32_t>(duration) : 0;
      while (d.schedule.size() < static_cast<size_t>(length)) {
        if (!in.next(line)) return result | 2;
        const auto items = splitCommas(line);
        // Each byte line holds at most 40 items and may not run past the announced length,
        // matching the writer's layout.
        if (items.size() > 40 || d.schedule.size() + items.size() > static_cast<size_t>(length)) return result | 2;
        for (auto item : items) {
          bool hk;
          const uint32_t b = hexValue(item, hk);
          if (!hk || b > 0xFF) return result | 2;
          d.schedule.push_back(static_cast<uint8_t>(b));
        }
      }
      // An invalid schedule is refused, not treated as damage.
      if (!validSchedule(d.schedule)) timerOk = false;
    }
    // The comment is read even for an installation that is skipped below, so the following line
    // starts the next installation.
    if (commentLength > 0 && !readComment(in, static_cast<uint32_t>(commentLength), d.comment)) return result | 2;
    // A name in use (by an installation or an element) is not created again.
    // An installation of that name is the one the pasted objects mean.
    if (validSignalName(name) && s.installationNamed(name)) {
      result |= 4;
      continue;
    }
    if (!validSignalName(name) || s.elementNamed(name) || !timerOk) {
      in.refuse(kPasteIssueRefused, name);
      result |= 0x10;
      continue;
    }
    // Number 0 asks setInstallation for a new installation. A return of 1 sets bit 8, any other
    // non-zero sets 0x10, and both report the name.
    const int r = s.setInstallation(0, d);
    if (r != 0) in.refuse(kPasteIssueRefused, name);
    if (r == 1)
      result |= 8;
    else if (r != 0)
      result |= 0x10;
  }
}

// ---- element block ----

int writeSignalElementBlock(const Signals& s, const CopyBox& box, const SignalTextContext& ctx,
                            std::vector<std::u16string>& out, std::u16string* which) {
  // The block is built apart from out and appended only when every element fits. On a too-long
  // text, out is untouched, *which names the element and its position, and the copy is refused.
  std::vector<std::u16string> block{u"SIGELEM_A"};
  for (const auto& ep : s.elements()) {
    const SignalElement& e = *ep;
    if (!box.contains(e.x, e.y, e.level)) continue;
    const SignalElement* l = e.link ? s.element(e.link) : nullptr;
    // After the two quoted names come 14 fields: x, y, a decimal level, flags, form, both delays,
    // token count, caution speed, speed limit, both list sizes, number and link. The reader
    // indexes them in this order.
    block.push_back(format(u"\"%s\",\"%s\",%x,%x,%i,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x", e.name,
                           l ? l->name : std::u16string(), e.x, e.y, e.level, e.flags, e.form, e.delayA, e.delayB,
                           static_cast<unsigned>(e.expression.size()), static_cast<uint32_t>(e.cautionSpeed),
                           static_cast<uint32_t>(e.speedLimit), static_cast<unsigned>(e.listA.size()),
                           static_cast<unsigned>(e.listB.size()), e.number, e.link));
    // A text that does not fit its line refuses the copy rather than
    // arriving cut (a cut condition would read back as another one).
    bool fits = true;
    // Each text line is checked against the block line limit; a single long line makes the whole
    // copy fail.
    auto add = [&](std::u16string t) {
      if (t.size() >= kSignalBlockLineMax) fits = false;
      block.push_back(std::move(t));
    };
    // The expression and list lines are written only for non-zero sizes, the same conditions the
    // reader uses to expect them.
    if (!e.expression.empty()) add(expressionText(s, e.expression));
    if (!e.listA.empty()) add(listText(s, e.listA));
    if (!e.listB.empty()) add(listText(s, e.listB));
    // The rules line is written whenever either rules flag is set, even when empty, because the
    // reader decides from the flags alone.
    if (e.flags & (kElemRules | kElemRulesNegated))
      add(ctx.rulesText && !e.rules.empty() ? ctx.rulesText(e.rules) : std::u16string());
    if (e.flags & (kElemDepots | kElemDepotsNegated)) add(depotTargetsText(e.depots, ctx.depots));
    if (!fits) {
      if (which) *which = format(u"%s (%d,%d,%d)", e.name, e.x, e.y, e.level);
      return kSignalCopyTooLongText;
    }
  }
  block.push_back(u"SIGELEM_E");
  out.insert(out.end(), block.begin(), block.end());
  return 0;
}

// counter grows once per pasted block and feeds the new element names. Damage stops the loop, but
// elements already placed stay and their links are still resolved.
int readSignalElementBlock(Signals& s, PasteLines& in, int dx, int dy, int dlevel, const SignalTextContext& ctx,
                           unsigned& counter) {
  std::u16string line;
  if (!in.next(line) || line != u"SIGELEM_A") return 2;
  struct Pasted {
    uint32_t number, copied, link;
    std::u16string linkName;
  };
  std::vector<Pasted> pasted;
  int result = 0;
  ++counter;
  for (;;) {
    if (!in.next(line)) {
      result |= 2;
      break;
    }
    if (line == u"SIGELEM_E") break;
    size_t pos = 0;
    std::u16string name, linkName;
    if (!quotedName(line, pos, name) || !quotedName(line, pos, linkName)) {
      result |= 2;
      break;
    }
    const auto f = splitCommas(std::u16string_view(line).substr(pos));
    if (f.size() != 14) {
      result |= 2;
      break;
    }
    bool ok = true;
    uint32_t v[14];
    int64_t level = 0;
    for (int k = 0; k < 14; ++k) {
      bool fk;
      // Field 2, the level, is signed decimal; all others are hex.
      if (k == 2) {
        level = decValue(f[k], fk);
        v[k] = 0;
      } else {
        v[k] = hexValue(f[k], fk);
      }
      ok = ok && fk;
    }
    const uint32_t tokens = v[7], countA = v[10], countB = v[11];
    // The token and list counts are bounded before they decide which lines to read.
    if (!ok || tokens > kMaxExpressionTokens || countA > kMaxSignalListRefs || countB > kMaxSignalListRefs) {
      result |= 2;
      break;
    }
    ElementData d;
    // Unknown flag bits are dropped.
    d.flags = v[3] & kElemFlagsKnown;
    d.form = v[4];
    d.delayA = v[5];
    d.delayB = v[6];
    d.cautionSpeed = static_cast<int32_t>(v[8]);
    d.speedLimit = static_cast<int32_t>(v[9]);
    std::u16string exprLine, aLine, bLine, rulesLine, depotLine;
    // The optional lines must be read in the writer's order: expression, list A, list B, rules,
    // depots. Each is present only by its count or flag.
    bool lines = (tokens == 0 || in.next(exprLine)) && (countA == 0 || in.next(aLine)) &&
                 (countB == 0 || in.next(bLine)) &&
                 (!(d.flags & (kElemRules | kElemRulesNegated)) || in.next(rulesLine)) &&
                 (!(d.flags & (kElemDepots | kElemDepotsNegated)) || in.next(depotLine));
    if (!lines) {
      result |= 2;
      break;
    }
    NameReading names;  // unknown names are refused
    // What does not read back (a name this layout lacks) is refused: the
    // element would hold other trains than the copied one.
    if (tokens && readExpressionText(s, exprLine, d.expression, names) != 0) {
      d.expression.clear();
      in.refuse(kPasteIssueRefused, name + u": " + exprLine);
      result |= 4;
    }
    // Lists are read one item at a time, so an unknown name drops only that item. Example "A+,X,B"
    // with X unknown keeps A+ and B and reports X. A repeated number is dropped without a report.
    for (auto [text, list] : {std::pair{&aLine, &d.listA}, std::pair{&bLine, &d.listB}}) {
      if (text->empty()) continue;
      for (std::u16string_view item : splitCommas(*text)) {
        std::vector<int32_t> one;
        if (readListText(s, item, one, names) != 0 || one.empty()) {
          in.refuse(kPasteIssueRefused, name + u": " + std::u16string(item));
          result |= 4;
          continue;
        }
        const uint32_t n = refNumber(one[0]);
        if (std::none_of(list->begin(), list->end(), [n](int32_t r) { return refNumber(r) == n; }))
          list->push_back(one[0]);
      }
    }
    // A list that does not read, or of which nothing is left, goes with
    // its flags (a negated empty list would change whom the element holds).
    if (d.flags & (kElemRules | kElemRulesNegated)) {
      // An empty rules line keeps the flags with no rules. A line that fails to read, or reads as
      // empty, drops both flags and the rules.
      if (!rulesLine.empty() && !(ctx.readRules && ctx.readRules(rulesLine, d.rules) && !d.rules.empty())) {
        d.rules.clear();
        d.flags &= ~(kElemRules | kElemRulesNegated);
        in.refuse(kPasteIssueRefused, name + u": " + rulesLine);
        result |= 4;
      }
    }
    if (d.flags & (kElemDepots | kElemDepotsNegated)) {
      // Depot targets follow the same rule; readDepotTargetsText returns 0 on success.
      const bool empty = trim(depotLine).empty();
      if (!empty &&
          !(ctx.depots && readDepotTargetsText(depotLine, *ctx.depots, false, d.depots) == 0 && !d.depots.empty())) {
        d.depots.clear();
        d.flags &= ~(kElemDepots | kElemDepotsNegated);
        in.refuse(kPasteIssueRefused, name + u": " + depotLine);
        result |= 4;
      }
    }
    // Offsets are added in int64 so in.place can check the range before the narrowing casts below.
    const int64_t x = int64_t(v[0]) + dx, y = int64_t(v[1]) + dy, lv = level + dlevel;
    // A position that in.place rejects skips the element; only bit 4 records it here.
    if (!in.place(x, y, lv)) {
      result |= 4;
      continue;
    }
    const int cx = static_cast<int>(x), cy = static_cast<int>(y), cl = static_cast<int>(lv);
    uint32_t number = 0;
    if (s.createElement(cx, cy, cl, d.form, &number) != 0) {
      in.refuse(kPasteIssueRefused, name + u" " + PasteLines::posText(x, y, lv));
      result |= 4;
      continue;
    }
    const SignalElement* made = s.element(number);
    // New names join the kind's letter, the six-digit element number and a two-digit suffix:
    // number 42 with counter 7 gives letter + "_000042_07". k is raised until the name is free, up
    // to k = 101.
    const char16_t letter = s.nameLetter(Signals::letterIndex(made->kind));
    for (unsigned k = 0;; ++k) {
      d.name = format(u"%c_%06u_%02u", letter, number, (counter + k) % 100);
      if (!s.installationNamed(d.name) && !s.elementNamed(d.name)) break;
      if (k > 100) {
        d.name.clear();  // keeps the default name
        break;
      }
    }
    // The pasted data, including the new name, is applied after creation; an empty name keeps the
    // default one.
    s.updateElement(cx, cy, cl, d);
    // The copied number and link are kept so links can be mapped once every element of the block
    // exists.
    pasted.push_back({number, v[12], v[13], linkName});
  }
  // Links: to an element of the same paste by its new number; to one
  // outside only when the linked name still names that number.
  for (const Pasted& p : pasted) {
    if (!p.link) continue;
    uint32_t link = 0;
    for (const Pasted& q : pasted)
      if (q.copied == p.link) link = q.number;
    if (!link && !p.linkName.empty() && s.elementNamed(p.linkName) == p.link) link = p.link;
    const SignalElement* e = s.element(p.number);
    if (!e || !link) continue;
    ElementData d = s.dataOf(*e);
    d.link = link;
    s.updateElement(e->x, e->y, e->level, d);
  }
  // The animation is reset once, after all changes.
  s.resetAnimation();
  return result;
}

// ---- settings copy ----

std::vector<std::u16string> timerCopyLines(const std::u16string& name, uint32_t duration, const ScheduleBytes& schedule,
                                           const RuleTextContext& ctx) {
  // The layout is: name, blank line, duration padded to width 5, then 24 lines for each of days 1
  // to 7, then a blank line, 172 lines in all. resize(24) keeps each day exactly 24 lines so the
  // paste can index them.
  std::vector<std::u16string> out;
  out.push_back(name);
  out.push_back(u"");
  out.push_back(format(u"%5d", duration));
  for (int day = 1; day <= 7; ++day) {
    std::vector<std::u16string> hours = scheduleDayLines(schedule, day, ctx);
    hours.resize(24);
    for (std::u16string& h : hours) out.push_back(std::move(h));
  }
  out.push_back(u"");
  return out;
}

int pasteTimerLines(char type, const std::vector<std::u16string>& lines, uint32_t& duration, ScheduleBytes& schedule,
                    const RuleTextContext& ctx) {
  // Unknown types and D return 0 and leave duration and schedule as they are.
  if (type != 'A' && type != 'T' && type != 'D') return 0;
  if (type == 'D') return 0;
  // Both copies hold the schedule from the fourth line on: A after its
  // duration, T after the time point's settings line.
  const size_t at = 3;
  // For A, the duration is checked before the schedule is read. An error then leaves both outputs
  // unchanged.
  if (type == 'A') {
    const std::u16string field = lines.size() > 2 ? lines[2] : std::u16string();
    if (field.size() > 10) return 971;
    bool ok;
    const int64_t v = decValue(field, ok);
    if (!ok) return 971;
    if (v < 0 || v > kMaxTimerDuration) return 972;
  }
  // The days are read into a copy, which starts from an empty schedule when the current one is
  // invalid. The copy replaces the schedule only after all seven days read.
  ScheduleBytes s = validSchedule(schedule) ? schedule : emptySchedule();
  for (int day = 1; day <= 7; ++day) {
    std::vector<std::u16string> hours;
    for (size_t k = 0; k < 24; ++k) {
      // Line index is 3 + (day-1)*24 + hour: day 3, hour 5 gives 3+48+5 = 56. Lines past the end
      // count as empty.
      const size_t i = at + size_t(day - 1) * 24 + k;
      hours.push_back(i < lines.size() ? lines[i] : std::u16string());
    }
    if (int r = readScheduleDay(s, day, hours, false, ctx)) return r;
  }
  if (type == 'A') {
    bool ok;
    // lines[2] exists here, because with two or fewer lines the field above was empty and returned
    // 971.
    duration = static_cast<uint32_t>(decValue(lines[2], ok));
  }
  schedule = s;
  return 0;
}

// ---- list export ----

namespace {

// The separator is CRLF, 60 dashes, CRLF.
const std::u16string kSeparator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";

void info(std::u16string& out, const SignalListContext& ctx, int x, int y, int level) {
  // The info text is added only when texts are wanted and a callback exists; an empty result adds
  // nothing.
  if (!ctx.withTexts || !ctx.infoText) return;
  const std::u16string t = ctx.infoText(x, y, level);
  if (!t.empty()) out += ctx.texts.text(3820) + t + u"\r\n";
}

}  // namespace

// Each bit chooses one section: a header with the count, then one block per object, each closed by
// the separator.
std::u16string signalListTables(const Signals& s, uint32_t bits, const SignalListContext& ctx) {
  const TextSource& tx = ctx.texts;
  std::u16string out;
  if (bits & kListSignals) {
    out += tx.text(14000) + format(u" %u", static_cast<unsigned>(s.installations().size())) + u"\r\n" + kSeparator;
    for (const auto& ip : s.installations()) {
      const SignalInstallation& i = *ip;
      unsigned listA = 0, listB = 0;
      for (const auto& e : s.elements()) {
        const bool inA =
            std::any_of(e->listA.begin(), e->listA.end(), [&](int32_t r) { return refNumber(r) == i.number; });
        const bool inB =
            std::any_of(e->listB.begin(), e->listB.end(), [&](int32_t r) { return refNumber(r) == i.number; });
        const bool inExpr = std::find(e->expression.begin(), e->expression.end(), i.number) != e->expression.end();
        // For a contact element, the installation counts in the first figure if it appears in
        // either list or in the expression; for other kinds, only list A counts. List B membership
        // counts for every kind.
        if (e->kind == kSignalContact ? (inA || inB || inExpr) : inA) ++listA;
        if (inB) ++listB;
      }
      out += format(u"%s %s", tx.text(14020), i.name);
      out += format(u"%s %3u", tx.text(14021), static_cast<unsigned>(i.dependants.size()));
      out += format(u"%s %3u", tx.text(14022), listA);
      out += format(u"%s %3u", tx.text(14023), listB);
      out += format(tx.text(14024), i.capacity, i.threshold);
      out += format(tx.text(14025), i.count);
      // The state text has three cases: true, false, and anything else.
      out += tx.text(i.value == kSignalTrue ? 14033 : i.value == kSignalFalse ? 14032 : 14030);
      if (i.flags & kInstallationTimer) {
        out += tx.text(14061);
        out += tx.text((i.timerFlags & kTimerAdds) ? 14062 : 14063);
        out += i.duration ? format(u"%s %u %s", tx.text(14065), i.duration, tx.text(14066)) : tx.text(14064);
        if (ctx.scheduleText) out += ctx.scheduleText(i.schedule);
      } else {
        out += tx.text(14060);
      }
      if (ctx.withTexts && !i.comment.empty()) out += tx.text(14069) + i.comment + u"\r\n";
      if (ctx.lists.depots) {
        for (const Depot& d : ctx.lists.depots->depots())
          for (const DepotTrack& t : d.tracks) {
            // Depot tracks that name the installation in their condition or their exit or entry
            // list are listed with their position and depot.
            bool uses = std::find(t.condition.begin(), t.condition.end(), i.number) != t.condition.end();
            for (const auto* l : {&t.exitList, &t.entryList})
              for (uint32_t r : *l) uses = uses || refNumber(static_cast<int32_t>(r)) == i.number;
            if (!uses) continue;
            out += format(u"\r\n %5i,%5i,%+i   ", t.x, t.y, t.level);
            out += format(u"%s %s", tx.text(14050), d.name);
            info(out, ctx, t.x, t.y, t.level);
          }
      }
      out += kSeparator;
    }
  }
  if (bits & kListSignalElements) {
    out += tx.text(14001) + format(u" %u", static_cast<unsigned>(s.elements().size())) + u"\r\n" + kSeparator;
    for (const auto& ep : s.elements()) {
      const SignalElement& e = *ep;
      out += format(u"%s %s\r\n", tx.text(14080), e.name);
      out += format(u"%s %5i,%5i,%+i\r\n", tx.text(14081), e.x, e.y, e.level);
      const int kindText = e.kind == kSignalMain       ? 14094
                           : e.kind == kSignalDistant  ? 14095
                           : e.kind == kSignalCombined ? 14096
                           : e.kind == kSignalCrossing ? 14093
                           : e.kind == kSignalContact  ? 14092
                                                       : 14091;
      out += tx.text(kindText);
      if (e.flags & kElemSpeedLimit) out += tx.text(14097);
      out += u"\r\n";
      if (!e.listA.empty() || !e.listB.empty()) out += tx.text((e.flags & kElemCountUnits) ? 14082 : 14083) + u"\r\n";
      if (e.flags & kElemDelays)
        out += format(u"%s %d %s %d %s\r\n", tx.text(14084), e.delayA, tx.text(14085), e.delayB, tx.text(14085));
      // Distant elements get no rules or depot lines.
      if (e.kind != kSignalDistant) {
        if (!e.rules.empty() && ctx.lists.rulesText)
          out += tx.text((e.flags & kElemRules) ? 14070 : 14071) + ctx.lists.rulesText(e.rules) + u"\r\n";
        else
          out += tx.text((e.flags & kElemRulesNegated) ? 14073 : 14072);
        if (!e.depots.empty())
          out +=
              tx.text((e.flags & kElemDepots) ? 14074 : 14075) + depotTargetsText(e.depots, ctx.lists.depots) + u"\r\n";
        else
          out += tx.text((e.flags & kElemDepotsNegated) ? 14077 : 14076);
      }
      if (e.kind == kSignalDistant || e.kind == kSignalCombined) {
        const SignalElement* l = e.link ? s.element(e.link) : nullptr;
        // Only distant and combined elements show a link; without one, text 14091 is shown.
        out += format(u"%s %s\r\n", tx.text(14086), l ? l->name : tx.text(14091));
      }
      info(out, ctx, e.x, e.y, e.level);
      out += kSeparator;
    }
  }
  return out;
}

// ---- the kind's blocks and tables ----

int Signals::writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                            std::vector<std::u16string>& out, std::u16string& why) const {
  // SIGANL always writes and succeeds. Any other tag writes the element block, which can refuse a
  // too-long text and fill why.
  if (tag == u"SIGANL") {
    writeSignalInstallationBlock(*this, box, namedBySwitches ? namedBySwitches(box) : std::set<uint32_t>(), out);
    return 0;
  }
  return writeSignalElementBlock(*this, box, signalTextContext(rules, depots), out, &why);
}

CopyRead Signals::readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                                const RuleTextContext& rules) {
  if (tag == u"SIGANL") {
    const int r = readSignalInstallationBlock(*this, in);
    // Bit 4 (the name exists: that installation is kept) is no refusal.
    return (r & 2) ? CopyRead::Damaged : (r & ~4) ? CopyRead::Refused : CopyRead::Done;
  }
  const int r = readSignalElementBlock(*this, in, dx, dy, dlevel, signalTextContext(rules, depots), pasteCounter_);
  // For elements, any bit, including 4 for skipped parts, makes the read Refused.
  return (r & 2) ? CopyRead::Damaged : r ? CopyRead::Refused : CopyRead::Done;
}

std::u16string Signals::listTable(const KindListContext& c) const {
  // Texts go into the table only when kListTexts is set in the bits.
  SignalListContext ctx{c.texts, signalTextContext(c.rules, depots), (c.bits & kListTexts) != 0, c.info, {}};
  if (scheduleText) {
    const TextSource& texts = c.texts;
    // The lambda keeps a reference to c.texts, which is valid only while signalListTables runs
    // inside this call.
    ctx.scheduleText = [this, &texts](const ScheduleBytes& s) { return scheduleText(s, texts); };
  }
  return signalListTables(*this, c.bits, ctx);
}

}  // namespace velk
