// Dispatcher messages: status events of trains and installations, recorded
// per kind setting into a list of at most 500, with the stop-the-simulation
// option.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text_source.h"

namespace velk {

constexpr int kMaxMessages = 500;
// The kinds kept in the options file's DispNn.
constexpr int kEventKinds = 29;
// Our own kinds after them: trains that wait for each other in a cycle
// (deadlock), and a train that has waited for a long time. Their settings
// are kept under DispNStau.
constexpr int kEventDeadlock = 30;
constexpr int kEventLongWait = 31;
constexpr int kLastEventKind = 31;

// A train named by a stuck-train message, with the cell where it waits.
struct StuckPart {
  int32_t homeLine = 0, line = 0, number = 0;
  int32_t x = 0, y = 0, level = 0;
  bool operator==(const StuckPart&) const = default;
};

struct DispatcherMessage {
  int32_t kind = 0;
  int32_t dayCount = 0;
  uint8_t weekday = 1, hour = 0, minute = 0, second = 0;
  int32_t number = 0;
  int32_t x = 0, y = 0, level = 0;
  int32_t homeLine = 0, line = 0;
  int32_t key = 0;
  // Kinds 30 and 31: the trains of the cycle, each with the cell where it
  // waits (30); the trains the waiting train waits for (31), with `detail`
  // saying what it waits before (Train::blockKind).
  std::vector<StuckPart> parts;
  int32_t detail = 0;
};

// Every status event as it was posted, with the post's result (for traces).
struct PostedEvent {
  uint64_t tick = 0;
  DispatcherMessage message;
  int result = 0;
};

enum : uint32_t { kStopEveryMessage = 0x01, kStopMarkedKinds = 0x02, kStopWhenFull = 0x04 };

class Dispatcher {
 public:
  Dispatcher();

  // Settings: per kind 0 not recorded, 1 recorded, 2 recorded and a reason
  // to stop; the options word.
  std::array<uint8_t, kLastEventKind + 1> settings{};
  uint32_t options = 0;
  // A train that waits longer than this many seconds gets status event 31
  // (0 = never); the options file keeps it in minutes (StauZeit).
  int32_t longWaitSeconds = 600;
  void resetSettings();
  // Options-file forms: "DispNAllg" (two characters) and "DispNn" (29).
  std::u16string optionsText() const;
  std::u16string settingsText() const;
  // False when the text is malformed (nothing changes).
  bool setOptionsText(std::u16string_view t);
  bool setSettingsText(std::u16string_view t);
  // "DispNStau": the settings of kinds 30 and 31, two characters as DispNn.
  std::u16string stuckSettingsText() const;
  bool setStuckSettingsText(std::u16string_view t);

  // The clock as the messages need it.
  std::function<DispatcherMessage()> now;
  // Stops the simulation (the clock's run control).
  std::function<void()> stopSimulation;
  // The tick counter for the event trace.
  std::function<uint64_t()> tick;
  // Receives every message recorded, and those a full list refuses (the
  // train system hands them to its observers: the log, the sounds).
  std::function<void(const DispatcherMessage&)> log;
  // Called when the list or its unread flag changed (the envelope of the
  // status window is redrawn).
  std::function<void()> onChanged;
  // The name of the installation a message is about (the signal
  // installation of kinds 1 and 2 by its number in the key, the switch
  // number of kind 8, the time point of kinds 13, 26 and 27, the train
  // changer or time point of kinds 28 and 29); empty when none is known.
  std::function<std::u16string(const DispatcherMessage&)> objectName;
  // The first place of the time point that has a place at a position
  // (false when none): a late departure at any place of a time point
  // replaces the missed departure posted at its first place.
  std::function<bool(int& x, int& y, int& level)> timePointFirstPlace;
  // A train's name for kinds 30 and 31: its line's name and its number.
  std::function<std::u16string(const StuckPart&)> trainName;

  // 0 recorded; 1 the kind is off; 2 one of this kind at this place exists;
  // 3 the list is full.
  int post(int kind, int x, int y, int32_t key, int32_t number, int32_t line, int32_t homeLine, int level);
  // The same for a message that names trains (kinds 30 and 31): its place,
  // train and lines are those of `m`'s fields, which the clock time joins.
  int post(DispatcherMessage m);
  // While a message is handed to `log`: whether the list took it (false
  // when the list is full and refused it; the log still writes it, the
  // message sound does not play).
  bool recording() const { return recording_; }
  const std::vector<DispatcherMessage>& messages() const { return messages_; }
  bool unread() const { return unread_; }
  void markRead() {
    unread_ = false;
    if (onChanged) onChanged();
  }
  void clear();
  void remove(size_t index);
  // Puts back a list taken before (an area transfer deletes the messages
  // of its block with the block, then moves them to their new place).
  void restore(std::vector<DispatcherMessage> list) {
    messages_ = std::move(list);
    if (onChanged) onChanged();
  }
  // Area operations: messages inside the box move by the offset (and go
  // when they leave the grid), or are deleted.
  void moveArea(int x1, int y1, int level1, int x2, int y2, int level2, int dx, int dy, int dlevel);
  void deleteArea(int x1, int y1, int level1, int x2, int y2, int level2);
  // The description: the kind's name (text 4500 + kind) and the details;
  // `depotAt` names the depot track at a place (kind 10), "???" otherwise.
  std::u16string text(const DispatcherMessage& m, const TextSource& texts,
                      const std::function<std::u16string(int, int, int)>& depotAt = {}) const;

  // Every post, recorded when traceEvents is set.
  bool traceEvents = false;
  std::vector<PostedEvent> trace;

 private:
  std::vector<DispatcherMessage> messages_;
  bool unread_ = false;
  bool recording_ = false;
};

}  // namespace velk
