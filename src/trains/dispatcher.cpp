/*
 * Keeps the list of status messages. Per-kind settings decide whether a posted event is refused,
 * recorded, or recorded and a reason to stop the simulation, and the settings and options convert
 * to and from short character strings. post stamps a message with the clock from now, checks the
 * kind's setting, refuses a second message of most kinds at one place, and refuses everything once
 * kMaxMessages are held. A recorded message goes to log, sets the unread flag and triggers
 * onChanged. Each callback is tested before it is called, so any of them may be left unset. text
 * builds a displayable line from a stored message: the kind's text plus its details.
 */
#include "trains/dispatcher.h"

#include <algorithm>

#include "base/format.h"

namespace velk {

Dispatcher::Dispatcher() { resetSettings(); }

void Dispatcher::resetSettings() {
  // Every kind starts at 0 (not recorded); the loop then sets the listed kinds, 30 and 31 among
  // them, to 1 (recorded, no stop).
  settings.fill(0);
  for (int k : {3, 4, 5, 6, 7, 10, 11, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31})
    settings[static_cast<size_t>(k)] = 1;
  // No option bits means no stop condition; the long-wait limit returns to 600 seconds.
  options = 0;
  longWaitSeconds = 600;
}

std::u16string Dispatcher::optionsText() const {
  std::u16string s;
  // When both stop bits are set only S is written, so reading this text back keeps
  // kStopEveryMessage and loses kStopMarkedKinds.
  s += (options & kStopEveryMessage) ? u'S' : (options & kStopMarkedKinds) ? u'X' : u'0';
  s += (options & kStopWhenFull) ? u'V' : u'0';
  return s;
}

std::u16string Dispatcher::settingsText() const {
  std::u16string s;
  // Kind k goes to character k-1: 0 as j, 1 as B, any other value as C, giving 29 characters for
  // kinds 1..29.
  for (int k = 1; k <= kEventKinds; ++k) {
    uint8_t v = settings[static_cast<size_t>(k)];
    s += v == 0 ? u'j' : v == 1 ? u'B' : u'C';
  }
  return s;
}

bool Dispatcher::setOptionsText(std::u16string_view t) {
  if (t.size() != 2) return false;
  // The word is built locally, so a bad character returns false with options untouched.
  uint32_t o = 0;
  if (t[0] == u'S')
    o |= kStopEveryMessage;
  else if (t[0] == u'X')
    o |= kStopMarkedKinds;
  else if (t[0] != u'0')
    return false;
  if (t[1] == u'V')
    o |= kStopWhenFull;
  else if (t[1] != u'0')
    return false;
  options = o;
  return true;
}

std::u16string Dispatcher::stuckSettingsText() const {
  std::u16string s;
  // Only kinds 30 and 31, so the text is always two characters in the same j/B/C code.
  for (int k = kEventKinds + 1; k <= kLastEventKind; ++k) {
    uint8_t v = settings[static_cast<size_t>(k)];
    s += v == 0 ? u'j' : v == 1 ? u'B' : u'C';
  }
  return s;
}

bool Dispatcher::setStuckSettingsText(std::u16string_view t) {
  // The length must be exactly kLastEventKind - kEventKinds, which is 2.
  if (t.size() != kLastEventKind - kEventKinds) return false;
  // All values are parsed before any is stored, so a bad second character leaves both settings
  // unchanged.
  uint8_t v[kLastEventKind - kEventKinds];
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'j')
      v[i] = 0;
    else if (t[i] == u'B')
      v[i] = 1;
    else if (t[i] == u'C')
      v[i] = 2;
    else
      return false;
  }
  // Character i sets kind 30 + i.
  for (size_t i = 0; i < t.size(); ++i) settings[kEventKinds + 1 + i] = v[i];
  return true;
}

bool Dispatcher::setSettingsText(std::u16string_view t) {
  if (t.size() != kEventKinds) return false;
  // The copy is taken of all 32 entries and only kinds 1..29 are overwritten, so kinds 30 and 31
  // survive; settings is replaced only after every character has parsed.
  std::array<uint8_t, kLastEventKind + 1> s = settings;
  for (int k = 1; k <= kEventKinds; ++k) {
    char16_t c = t[static_cast<size_t>(k - 1)];
    if (c == u'j')
      s[static_cast<size_t>(k)] = 0;
    else if (c == u'B')
      s[static_cast<size_t>(k)] = 1;
    else if (c == u'C')
      s[static_cast<size_t>(k)] = 2;
    else
      return false;
  }
  settings = s;
  return true;
}

// Builds a message with no parts and detail 0 and passes it to the other overload, which does all
// the checks.
int Dispatcher::post(int kind, int x, int y, int32_t key, int32_t number, int32_t line, int32_t homeLine, int level) {
  DispatcherMessage m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.level = level;
  m.key = key;
  m.number = number;
  m.line = line;
  m.homeLine = homeLine;
  return post(std::move(m));
}

int Dispatcher::post(DispatcherMessage given) {
  // Starting from the clock's message takes the date and time fields from now (all defaults when
  // now is unset); every other field is then copied from the given message.
  DispatcherMessage m = now ? now() : DispatcherMessage();
  const int kind = given.kind;
  const int32_t key = given.key;
  m.kind = kind;
  // The clamp comes before the duplicate check, so an off-grid place compares as its clamped edge:
  // x = -5 is stored and matched as 0.
  m.x = std::clamp(given.x, 0, 32767);
  m.y = std::clamp(given.y, 0, 32767);
  m.level = given.level;
  m.key = key;
  m.number = given.number;
  m.line = given.line;
  m.homeLine = given.homeLine;
  m.parts = std::move(given.parts);
  m.detail = given.detail;
  int result = 0;
  // Kinds above 31 and kinds whose setting is 0 return 1. A kind of 0 or below skips the settings
  // lookup and carries on to be recorded.
  if (kind > kLastEventKind || (kind >= 1 && settings[static_cast<size_t>(kind)] == 0)) {
    result = 1;
  } else {
    // The removal happens before the fullness check, so a late departure can free the slot it then
    // takes.
    if (kind == 26) {
      // A late departure replaces the missed departure of that second,
      // which its time point posted at its first place.
      int fx = m.x, fy = m.y, fl = m.level;
      // Without the callback, or when no time point has a place here, the message's own place is
      // used; only x and y are clamped afterwards, not the level.
      if (timePointFirstPlace && timePointFirstPlace(fx, fy, fl)) {
        fx = std::clamp(fx, 0, 32767);
        fy = std::clamp(fy, 0, 32767);
      }
      std::erase_if(messages_, [&](const DispatcherMessage& o) {
        return o.kind == 13 && o.key == key && o.x == fx && o.y == fy && o.level == fl;
      });
    }
    // Kinds 13, 14 and 26 may stand many times at one place. Any other kind returns 2 when one of
    // the same kind is already at the same x, y and level.
    if (kind != 13 && kind != 14 && kind != 26) {
      for (const DispatcherMessage& o : messages_) {
        if (o.kind == kind && o.x == m.x && o.y == m.y && o.level == m.level) {
          result = 2;
          break;
        }
      }
    }
    // A full list refuses with 3 yet still hands the message to log, with recording() false so
    // observers can tell it was not kept.
    if (result == 0 && messages_.size() >= kMaxMessages) {
      result = 3;
      recording_ = false;
      if (log) log(m);
    }
    if (result == 0) {
      messages_.push_back(m);
      // recording() reads true only for the duration of this log call.
      recording_ = true;
      if (log) log(m);
      recording_ = false;
      unread_ = true;
      if (onChanged) onChanged();
      // The checks use the size after the push, so with kStopWhenFull the message that makes the
      // list full stops the simulation. With kStopMarkedKinds, only kinds whose setting is 2 stop
      // it.
      bool stop = (options & kStopEveryMessage) ||
                  ((options & kStopMarkedKinds) && kind >= 1 && settings[static_cast<size_t>(kind)] == 2) ||
                  ((options & kStopWhenFull) && messages_.size() >= kMaxMessages);
      if (stop && stopSimulation) stopSimulation();
    }
  }
  // A trace entry is added for every post, refused ones included, with tick 0 when no tick source
  // is set.
  if (traceEvents) trace.push_back({tick ? tick() : 0, m, result});
  return result;
}

void Dispatcher::clear() {
  messages_.clear();
  unread_ = false;
  if (onChanged) onChanged();
}

// An index past the end removes nothing, but onChanged is still called.
void Dispatcher::remove(size_t index) {
  if (index < messages_.size()) messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(index));
  if (onChanged) onChanged();
}

void Dispatcher::moveArea(int x1, int y1, int level1, int x2, int y2, int level2, int dx, int dy, int dlevel) {
  // The box is inclusive, and its corners may come in either order: x1 10 with x2 4 covers x
  // 4..10.
  auto inside = [&](const DispatcherMessage& m) {
    return m.x >= std::min(x1, x2) && m.x <= std::max(x1, x2) && m.y >= std::min(y1, y2) && m.y <= std::max(y1, y2) &&
           m.level >= std::min(level1, level2) && m.level <= std::max(level1, level2);
  };
  std::vector<DispatcherMessage> kept;
  for (DispatcherMessage m : messages_) {
    if (inside(m)) {
      m.x += dx;
      m.y += dy;
      m.level += dlevel;
      // A moved message that leaves x/y 0..32767 or level -4..0 is dropped. Messages outside the
      // box are kept unmoved, and the list keeps its order.
      if (m.x < 0 || m.x > 32767 || m.y < 0 || m.y > 32767 || m.level < -4 || m.level > 0) continue;
    }
    kept.push_back(m);
  }
  messages_ = std::move(kept);
}

void Dispatcher::deleteArea(int x1, int y1, int level1, int x2, int y2, int level2) {
  // Uses the same inclusive, either-order box as moveArea.
  std::erase_if(messages_, [&](const DispatcherMessage& m) {
    return m.x >= std::min(x1, x2) && m.x <= std::max(x1, x2) && m.y >= std::min(y1, y2) && m.y <= std::max(y1, y2) &&
           m.level >= std::min(level1, level2) && m.level <= std::max(level1, level2);
  });
}

std::u16string Dispatcher::text(const DispatcherMessage& m, const TextSource& texts,
                                const std::function<std::u16string(int, int, int)>& depotAt) const {
  // The text number is 4500 plus the kind for kinds 1..31, and plain 4500 for any other kind.
  uint32_t n = m.kind >= 1 && m.kind <= kLastEventKind ? 4500u + static_cast<uint32_t>(m.kind) : 4500u;
  std::u16string s = texts.text(n);
  // The kinds' texts end where the name follows (with their own blank).
  auto name = [&] {
    std::u16string o = objectName ? objectName(m) : std::u16string();
    return o.empty() ? std::u16string(u"???") : o;
  };
  switch (m.kind) {
    case 26: {
      // The delay: now minus the scheduled second, a day added when negative.
      int now = m.hour * 3600 + m.minute * 60 + m.second;
      int late = now - m.key;
      if (late < 0) late += 86400;
      std::u16string delay = m.key >= 0 ? format(u"%2d:%02d:%02d ", late / 3600, (late / 60) % 60, late % 60)
                                        : std::u16string(u"??:??:?? ");
      s = delay + s + name();
      if (m.key >= 0) {
        // Seconds are shown only when key is not a whole minute: 3630 prints " ( 1:00:30)", 3600
        // prints " ( 1:00)".
        s += m.key % 60 ? format(u" (%2d:%02d:%02d)", m.key / 3600, (m.key / 60) % 60, m.key % 60)
                        : format(u" (%2d:%02d)", m.key / 3600, (m.key / 60) % 60);
      } else {
        s += u" (?"
             u"?:?"
             u"?)";  // split: no trigraph
      }
      break;
    }
    case 13:
    case 27:
    case 28:
    case 29:
    // For these kinds the name follows the kind's text directly.
    case 8: s += name(); break;
    case 1:
    case 2: s += u": " + name(); break;
    case 10: {
      std::u16string d = depotAt ? depotAt(m.x, m.y, m.level) : std::u16string();
      s += d.empty() ? std::u16string(u"???") : d;
      break;
    }
    // key is printed as hours, minutes and seconds: 5400 becomes " 1:30:00 ".
    case 17: s += format(u" %d:%02d:%02d ", m.key / 3600, (m.key / 60) % 60, m.key % 60); break;
    case kEventDeadlock:
      // Each train of the cycle with the cell where it waits.
      for (size_t i = 0; i < m.parts.size(); ++i) {
        // The first train is preceded by a blank and the rest by commas; the train's number stands
        // in when trainName is unset.
        const StuckPart& p = m.parts[i];
        s += (i ? u", " : u" ") + (trainName ? trainName(p) : format(u"%d", p.number)) +
             format(u" (%d,%d,%d)", p.x, p.y, p.level);
      }
      break;
    case kEventLongWait: {
      // key is printed as a duration in the same h:mm:ss form as kind 17.
      s += format(u" %d:%02d:%02d ", m.key / 3600, (m.key / 60) % 60, m.key % 60);
      // What it waits before: the trains in its way, else the obstacle.
      // Texts 4533..4538 by Train::blockKind 1..6 (1: trains, named after it).
      static constexpr uint32_t kTextWaitsBefore = 4533;
      if (!m.parts.empty()) {
        s += texts.text(kTextWaitsBefore);
        for (size_t i = 0; i < m.parts.size(); ++i)
          s += (i ? u", " : u" ") + (trainName ? trainName(m.parts[i]) : format(u"%d", m.parts[i].number));
      } else if (m.detail >= 1 && m.detail <= 6) {
        // detail 1..6 selects texts 4533..4538; any other detail adds nothing.
        s += texts.text(kTextWaitsBefore + static_cast<uint32_t>(m.detail - 1));
      }
      break;
    }
    default: break;
  }
  // The result is capped at 199 UTF-16 units.
  if (s.size() > 199) s.resize(199);
  return s;
}

}  // namespace velk
