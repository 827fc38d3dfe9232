/*
 * Reads animated-symbol definition text. Each definition line gives offsets, size, phase count and
 * symbol number, and is followed by that many phase lines; blank lines and lines starting with ';'
 * are skipped, and END stops the reading. read() appends the good definitions and reindexes, which
 * moves the generation that AnimationList watches. find() picks a definition by code and
 * sub-variant, and readAnimationFile() loads a file under a size bound and passes its text to
 * read().
 */
#include "animation/definitions.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/format.h"
#include "base/text_source.h"
#include "base/utf.h"

namespace velk {

namespace {

constexpr int kGridLast = 32767;

// Reads the text at `p` as a whole number (blanks before it allowed);
// false when there is none or it has more than nine digits.
bool readNumber(std::string_view s, size_t& p, int& out) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
  const size_t start = p;
  long long v = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    // At most nine digits keeps the value below 10^9, so it fits an int. A tenth digit fails with
    // p left inside the number, and a sign with no digit after it also fails.
    if (p - start >= 9) return false;
    v = v * 10 + (s[p++] - '0');
  }
  if (p == start) return false;
  out = static_cast<int>(negative ? -v : v);
  return true;
}

// Blanks before the word are skipped, and `p` stays past them even when the word does not match.
bool expect(std::string_view s, size_t& p, std::string_view word) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  if (s.substr(p, word.size()) != word) return false;
  p += word.size();
  return true;
}

bool onlyBlanksFrom(std::string_view s, size_t p) {
  for (; p < s.size(); ++p)
    if (s[p] != ' ' && s[p] != '\t') return false;
  return true;
}

// A trailing carriage return is removed, so CRLF lines read like LF lines.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// A definition line; an empty reason when it is good.
std::string parseDefinition(std::string_view s, int addOnFile, AnimationDefinition& d, int& phases) {
  size_t p = 0;
  int sym = 0;
  // The keys must come in this order. Blanks are allowed before each key, number and comma, but
  // not inside a key. For example: xd=0,b=1,yd=0,h=2,st=3,sym=49152.
  if (!expect(s, p, "xd=") || !readNumber(s, p, d.xOffset) || !expect(s, p, ",") || !expect(s, p, "b=") ||
      !readNumber(s, p, d.width) || !expect(s, p, ",") || !expect(s, p, "yd=") || !readNumber(s, p, d.yOffset) ||
      !expect(s, p, ",") || !expect(s, p, "h=") || !readNumber(s, p, d.height) || !expect(s, p, ",") ||
      !expect(s, p, "st=") || !readNumber(s, p, phases) || !expect(s, p, ",") || !expect(s, p, "sym=") ||
      !readNumber(s, p, sym))
    return "not of the form xd=X,b=W,yd=Y,h=H,st=N,sym=S";
  d.variant = 0;
  // A letter directly after the symbol number selects a sub-variant; OR-ing 0x20 lowers the case,
  // so 'C' or 'c' gives 3.
  if (p < s.size() && ((s[p] >= 'A' && s[p] <= 'D') || (s[p] >= 'a' && s[p] <= 'd'))) {
    d.variant = (s[p] | 0x20) - 'a' + 1;
    ++p;
  }
  if (!onlyBlanksFrom(s, p)) return "unexpected text after the symbol number";
  // For example, xd=-1 with b=3 gives -1+3=2, which is allowed and spans columns x-1..x+1.
  if (d.xOffset < -1 || d.width < 1 || d.xOffset + d.width > 2)
    return "x offset and width outside xd >= -1, b >= 1, xd + b <= 2";
  if (d.yOffset < -1 || d.height < 1 || d.yOffset + d.height > 6)
    return "y offset and height outside yd >= -1, h >= 1, yd + h <= 6";
  if (phases < 1 || phases > kAnimMaxPhases) return "number of phases outside 1..100";
  // An add-on symbol's code is kAnimAddOnFirst + (file-1)*kAnimAddOnSymbols + sym, so each add-on
  // file gets its own block of codes.
  if (addOnFile == 0) {
    if (sym < kAnimFirstCode || sym > 0xFFFF) return "symbol number outside 49152..65535";
    d.code = static_cast<uint16_t>(sym);
  } else {
    if (sym < 0 || sym >= kAnimAddOnSymbols) return "symbol number outside 0..89";
    d.code = static_cast<uint16_t>(kAnimAddOnFirst + (addOnFile - 1) * kAnimAddOnSymbols + sym);
  }
  return {};
}

std::string parsePhase(std::string_view s, AnimationPhase& ph) {
  size_t p = 0;
  int sound = 0;
  if (!readNumber(s, p, ph.picture) || !expect(s, p, ",") || !readNumber(s, p, ph.minimum) || !expect(s, p, ",") ||
      !readNumber(s, p, ph.maximum) || !expect(s, p, ",") || !readNumber(s, p, sound) || !onlyBlanksFrom(s, p))
    return "not of the form picture,minimum,maximum,sound";
  if (ph.picture < 0 || ph.picture > kAnimMaxPicture) return "picture outside 0..99";
  if (ph.minimum < 0 || ph.minimum > kAnimMaxDuration) return "minimum duration outside 0..1000000";
  if (ph.maximum < ph.minimum || ph.maximum > kAnimMaxDuration)
    return "maximum duration below the minimum or above 1000000";
  // A sound number outside 1..9999 is not an error; it becomes 0, meaning no sound.
  ph.sound = sound >= 1 && sound <= 9999 ? sound : 0;
  return {};
}

}  // namespace

// A missing add-on file returns no problem (message 0), while a missing main file returns
// kAnimMessageMissing. `found` tells the caller whether the file was read at all.
AnimationFileProblem readAnimationFile(const std::string& path, int addOnFile, AnimationDefinitions& definitions,
                                       bool* found) {
  constexpr std::streamoff kLargest = std::streamoff(16) << 20;
  if (found) *found = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    AnimationFileProblem p;
    if (addOnFile == 0) p = {kAnimMessageMissing, 0, "the file cannot be read"};
    return p;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // The size is checked before the text buffer is allocated.
  if (size < 0 || size > kLargest) return {kAnimMessageDefinition, 1, "the file is larger than 16 MB"};
  std::string text(size_t(size), '\0');
  if (!in.read(text.data(), size)) return {addOnFile == 0 ? kAnimMessageMissing : 0, 0, "the file cannot be read"};
  if (found) *found = true;
  return definitions.read(text, addOnFile);
}

std::u16string animationProblemText(const AnimationFileProblem& p, const TextSource& texts,
                                    const std::u16string& file) {
  // Message 0 and any unknown message give an empty text.
  switch (p.message) {
    case kAnimMessageMissing: return texts.text(kAnimTextMissing) + u": \"" + file + u"\"";
    case kAnimMessageDefinition:
    case kAnimMessagePhase:
      return texts.text(p.message == kAnimMessagePhase ? kAnimTextPhase : kAnimTextDefinition) + u": \"" + file +
             u"\", " + texts.text(kAnimTextLine) + u" " + utf8ToUtf16(std::to_string(p.line));
    default: return {};
  }
}

// For example, a symbol at x=50, y=100 with xd=-1, b=2, yd=-1, h=3 covers x 49..50 and y 99..101.
// The result is clipped to the grid, and false means nothing is left after clipping.
bool AnimationDefinition::covered(int x, int y, int& x0, int& y0, int& x1, int& y1) const {
  x0 = x + xOffset;
  x1 = x0 + width - 1;
  // The bottom row lies yOffset rows above the symbol's row.
  y1 = y - yOffset;
  y0 = y1 - height + 1;
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, kGridLast), y1 = std::min(y1, kGridLast);
  return x0 <= x1 && y0 <= y1;
}

AnimationFileProblem AnimationDefinitions::read(std::string_view text, int addOnFile,
                                                std::vector<AnimationFileProblem>* all) {
  AnimationFileProblem first;
  // 0 stands for the program's own file.
  if (addOnFile < 0 || addOnFile > kAnimAddOnFiles) {
    first = {kAnimMessageDefinition, 0, "add-on file number outside 1..110"};
    if (all) all->push_back(first);
    return first;
  }
  // A byte-order mark before the first line is not part of it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNumber = 0;
  size_t pos = 0;
  // Every line is counted, blank lines and comments included, so problem lines match the file.
  // Text ending in a line feed yields no extra empty line.
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    return true;
  };
  // The next line that is neither blank nor a comment.
  auto nextContent = [&](std::string_view& line) {
    while (nextLine(line))
      if (!line.empty() && line[0] != ';') return true;
    return false;
  };
  const size_t before = list_.size();
  std::string_view line;
  bool pending = false;  // `line` holds a line not yet looked at
  while (pending || nextContent(line)) {
    pending = false;
    // Lines after END are never read.
    if (line == "END") break;
    AnimationFileProblem problem;
    AnimationDefinition d;
    d.line = lineNumber;
    d.file = addOnFile;
    int phases = 0;
    if (std::string why = parseDefinition(line, addOnFile, d, phases); !why.empty()) {
      problem = {kAnimMessageDefinition, lineNumber, why};
    } else {
      long long sum = 0;
      for (int i = 0; i < phases; ++i) {
        AnimationPhase ph;
        std::string why;
        if (!nextContent(line)) {
          // The problem is reported on the line after the last one read.
          problem = {kAnimMessagePhase, lineNumber + 1,
                     "the file ends before phase " + std::to_string(i + 1) + " of " + std::to_string(phases)};
          break;
        }
        // An END among the phases is a phase problem at END's own line, and the outer loop then
        // stops at that END.
        if (line == "END")
          why = "END before phase " + std::to_string(i + 1) + " of " + std::to_string(phases);
        else
          why = parsePhase(line, ph);
        if (!why.empty()) {
          problem = {kAnimMessagePhase, lineNumber, why};
          break;
        }
        ph.line = lineNumber;
        sum += ph.minimum;
        d.phases.push_back(ph);
      }
      // The starting phase is drawn below the sum of the minimum durations.
      if (!problem.message && sum <= 0)
        problem = {kAnimMessageDefinition, d.line, "the minimum durations of the phases add up to 0"};
    }
    if (!problem.message) {
      list_.push_back(std::move(d));
      continue;
    }
    // The first problem is the one returned. Without `all`, reading stops there, and the
    // definitions accepted before it are kept.
    if (!first.message) first = problem;
    if (!all) break;
    // Checking goes on at the next definition line.
    all->push_back(problem);
    if (line == "END") break;
    // If the failed phase line was itself a definition line (too few phase lines before the next
    // one), that line is read again as the next definition instead of being skipped.
    if (line.substr(0, 3) == "xd=" && problem.line == lineNumber && problem.message == kAnimMessagePhase) {
      pending = true;
      continue;
    }
    // Otherwise, lines are skipped up to the next definition line or END.
    while (nextContent(line))
      if (line.substr(0, 3) == "xd=" || line == "END") {
        pending = true;
        break;
      }
  }
  // A read that accepted nothing leaves the generation unchanged, so running animations are not
  // rebuilt.
  if (list_.size() != before) reindex();
  return first;
}

void AnimationDefinitions::dropAddOns() {
  // Reindexing follows even when nothing was removed, so the generation always moves.
  std::erase_if(list_, [](const AnimationDefinition& d) { return d.file != 0; });
  reindex();
}

void AnimationDefinitions::clear() {
  list_.clear();
  reindex();
}

// Each code maps to the positions of its definitions in list order.
void AnimationDefinitions::reindex() {
  ++generation_;
  index_.clear();
  for (size_t i = 0; i < list_.size(); ++i) index_[list_[i].code].push_back(i);
}

const AnimationDefinition* AnimationDefinitions::find(uint16_t code, int subVariant) const {
  auto it = index_.find(code);
  if (it == index_.end()) return nullptr;
  for (size_t i : it->second) {
    const AnimationDefinition& d = list_[i];
    // The first definition in list order wins: one with variant 0, any definition when the cell
    // has sub-variant 0, or an exact match. For example, with definitions of variant 0 and then
    // variant 2, sub-variant 2 gets the variant-0 one.
    if (d.variant == 0 || subVariant == 0 || d.variant == subVariant) return &d;
  }
  return nullptr;
}

}  // namespace velk
