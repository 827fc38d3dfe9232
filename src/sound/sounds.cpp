/*
 * Maps the option letters to group bits and back, and turns requests into played cues. play queues
 * a request and posts one deliver call when the queue was empty. deliver takes the whole queue,
 * resolves each request through the sound list and hands it to the player.
 */
#include "sound/sounds.h"

#include "base/utf.h"

namespace velk {

namespace {

// Position, letter and bit of each RadauOpt letter (V shares Z's place).
struct GroupLetter {
  size_t at;
  char16_t letter;
  unsigned bit;
};
constexpr GroupLetter kLetters[] = {{0, u'H', kSoundUserAction}, {1, u'T', kSoundEvents},
                                    {2, u'Z', kSoundTrainsAll},  {2, u'V', kSoundTrainsFollowed},
                                    {3, u'A', kSoundAnimation},  {4, u'B', kSoundCrossings},
                                    {5, u'S', kSoundAlarm}};

}  // namespace

unsigned soundGroupsFromText(std::u16string_view text) {
  // Any length other than six gives the default. A letter counts only in its own place, so H-V--S
  // gives user action, followed train and alarm.
  if (text.size() != 6) return kSoundGroupsDefault;
  unsigned g = 0;
  for (const GroupLetter& l : kLetters)
    if (text[l.at] == l.letter) g |= l.bit;
  return g;
}

std::u16string soundGroupsText(unsigned groups) {
  std::u16string t = u"------";
  // Z comes before V in kLetters, so with both train bits set, place 2 shows Z.
  for (const GroupLetter& l : kLetters)
    if ((groups & l.bit) && t[l.at] == u'-') t[l.at] = l.letter;
  return t;
}

void Sounds::play(int number, unsigned bits) {
  if (!player_) return;
  // Only a request into an empty queue posts; later ones are carried by the deliver call already
  // posted.
  const bool wake = queue_.empty();
  queue_.push_back({number, bits});
  if (wake) player_->post([this] { deliver(); });
}

void Sounds::playEvent(int slot) {
  unsigned group = 0;
  if (slot == kSlotUserAction)
    group = kSoundUserAction;
  else if (slot >= kSlotFirstEvent && slot <= kSlotManyEvents)
    group = kSoundEvents;
  else if (slot == kSlotAlarm)
    group = kSoundAlarm;
  else if (slot >= kSlotCrossing1 && slot <= kSlotCrossingY)
    group = kSoundCrossings;
  else if (slot >= kSlotHorn && slot <= kSlotArrival)
    group = kSoundTrainsAll | kSoundTrainsFollowed;
  if (group && enabled(group)) play(slot, kSoundIsSlot);
}

bool Sounds::resolve(int number, unsigned bits, SoundCue& cue) const {
  cue = SoundCue{};
  if (bits & kSoundIsSlot) {
    if (number < 0 || number >= kSoundSlots) return false;  // no slot of that number
    cue.slot = number;
    // A slot without a sound gives -1, which the number range check below rejects.
    number = list.slot(number);
  }
  if (number < 1 || number > kMaxSoundNumber) return false;
  const Sound* s = list.find(number);
  if (!s) return false;
  cue.number = number;
  cue.length = s->length;
  cue.far = (bits & kSoundFar) != 0;
  cue.file = cue.far ? s->farFile : s->nearFile;
  if (cue.file.empty()) return false;
  cue.path = folder + cue.file + u".wav";
  return cue.path.size() < kMaxSoundPath;
}

void Sounds::deliver() {
  std::vector<Request> todo;
  // The queue is taken before the input check, so dropped requests are gone and the next play
  // posts again.
  todo.swap(queue_);
  if (!player_ || player_->inputWaiting()) return;  // input first: the requests are dropped
  for (const Request& r : todo) {
    SoundCue cue;
    if (!resolve(r.number, r.bits, cue)) continue;
    cue.id = ++counter_;
    player_->play(cue);
  }
}

std::vector<SoundListProblem> Sounds::load() {
  std::vector<SoundListProblem> problems;
  readSoundListFile(utf16ToUtf8(folder + u"velk.skf"), folder, list, problems);
  return problems;
}

}  // namespace velk
