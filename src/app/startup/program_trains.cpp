// The train commands of the edit windows (at the cursor cell) and the edit
// window that follows the train under manual control.
#include "app/startup/program.h"

namespace velk {

namespace {

// Keys that drive the followed train and leave the following on: + - = * /
// of the main block and the numeric pad, and the modifier keys.
bool drivingKey(uint16_t key, char16_t character) {
  switch (character) {
    case u'+': case u'-': case u'=': case u'*': case u'/': return true;
    default: break;
  }
  switch (key) {
    case 0x10: case 0x11: case 0x12:                    // Shift, Ctrl, Alt
    case 0x6A: case 0x6B: case 0x6D: case 0x6F:         // numeric * + - /
    case 0xBB: case 0xBD:                               // main-block + and -
      return true;
    default: return false;
  }
}

}  // namespace

Train* Program::trainAtCursor() const {
  if (!views || views->active() < 0) return nullptr;
  const View* v = display->view(views->active());
  return v ? trains().trainAt(v->cursorX, v->cursorY, v->level) : nullptr;
}

void Program::followControlledTrain() {
  Train* t = trains().controlledTrain();
  if (!t || !views || views->followSlot() < 0 || views->followPaused() || t->cells.empty()) return;
  const CellEntry& head = t->cells.front();
  views->followTo(head.x, head.y, head.level, true);
}

void Program::registerTrainCommands() {
  // 502: stop a running train, or let a stopped one continue.
  commands_[502] = [this] {
    if (Train* t = trainAtCursor())
      if (trains().stop(*t) == 1) trains().continueTrain(*t);
  };
  // 504: take manual control of the train at the cursor; the current view
  // follows it. 505: release it.
  commands_[504] = [this] {
    if (Train* t = trainAtCursor()) trains().takeControl(*t);
  };
  commands_[505] = [this] { trains().releaseControl(); };
}

void Program::installFollowing() {
  trains().onControlChanged = [this](const Train* t) {
    if (!views) return;
    if (t) {
      views->startFollowing(views->active() >= 0 ? views->active() : 0);
      if (!t->cells.empty()) {
        const CellEntry& head = t->cells.front();
        views->followTo(head.x, head.y, head.level, false);  // the cursor jumps to the head
      }
    } else {
      views->stopFollowing();
    }
    shell.refreshMenus();
  };
  views->followViewClosed = [this] { trains().releaseControl(); };
  modules.followStep = [this] { followControlledTrain(); };
}

// A key in the follow view: Esc resumes a paused following; any key but
// the driving keys pauses it. Returns true when the key was used up.
bool Program::followKey(int slot, uint16_t key, char16_t character) {
  if (!views || slot != views->followSlot() || !trains().controlledTrain()) return false;
  if (key == 0x1B) {
    views->pauseFollowing(false);
    followControlledTrain();
    return true;
  }
  if (!drivingKey(key, character)) views->pauseFollowing(true);
  return false;
}

}  // namespace velk
