// The train commands of the edit windows (at the cursor cell) and the edit
// window that follows the train under manual control.
#include "base/format.h"
#include "program/commands/depot_dialogs.h"
#include "program/commands/dispatcher_list.h"
#include "program/commands/display_toggles.h"
#include "program/commands/line_dialogs.h"
#include "program/commands/train_commands.h"
#include "program/commands/train_dialogs.h"
#include "program/commands/vehicle_group_dialogs.h"
#include "program/startup/program.h"

namespace velk {

namespace {

// Keys that drive the followed train and leave the following on: + - = * /
// of the main block and the numeric pad, and the modifier keys.
bool drivingKey(uint16_t key, char16_t character) {
  switch (character) {
    case u'+':
    case u'-':
    case u'=':
    case u'*':
    case u'/': return true;
    default: break;
  }
  switch (key) {
    case 0x10:
    case 0x11:
    case 0x12:  // Shift, Ctrl, Alt
    case 0x6A:
    case 0x6B:
    case 0x6D:
    case 0x6F:  // numeric * + - /
    case 0xBB:
    case 0xBD:  // main-block + and -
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

// The train labels of a view (option ZugTxte): bit 0x01 the line name and
// the number, bit 0x02 also the seconds a waiting train has waited, bit
// 0x20 in overviews too; at most ZugTxteZei characters, centred on the
// head cell.
std::vector<TrainLabel> Program::trainLabels(int slot) const {
  std::vector<TrainLabel> out;
  const View* v = display ? display->view(slot) : nullptr;
  const unsigned bits = trainLabelBits(options);
  if (!v || !(bits & 0x03) || v->kind == ViewKind::Map || (v->kind == ViewKind::Overview && !(bits & 0x20))) return out;
  const int maxChars = trainLabelLength(options);
  if (maxChars == 0) return out;
  const int z = v->zoom;
  for (const auto& tp : trains().trains()) {
    const Train& t = *tp;
    if (t.cells.empty() || !t.cells.front().covers()) continue;
    const CellEntry& h = t.cells.front();
    if (h.level != v->level || h.x < v->originX - 1 || h.x > v->originX + v->cellsWide || h.y < v->originY - 1 ||
        h.y > v->originY + v->cellsHigh)
      continue;
    std::u16string line;
    trains().lines.name(t.line ? t.line : t.homeLine, line);
    std::u16string text = line + format(u" %d.", t.number);
    if ((bits & 0x02) && t.waitCount > 0) text += format(u" %ds", t.waitCount);
    if (text.size() > size_t(maxChars)) text.resize(size_t(maxChars));
    TrainLabel label;
    if (v->kind == ViewKind::Track) {
      label.x = ((h.x - v->originX) * 32 + v->offsetX + 16) * z;
      label.y = ((h.y - v->originY) * 16 + v->offsetY + 8) * z;
    } else {
      label.x = ((h.x - v->originX) * 16 + v->offsetX + 8) / z - 8 / z;
      label.y = ((h.y - v->originY) * 16 + v->offsetY + 8) / z;
    }
    label.text = std::move(text);
    out.push_back(std::move(label));
  }
  return out;
}

void Program::followControlledTrain() {
  Train* t = trains().controlledTrain();
  if (!t || !views || views->followSlot() < 0 || views->followPaused() || t->cells.empty()) return;
  const CellEntry& head = t->cells.front();
  views->followTo(head.x, head.y, head.level, true);
}

bool Program::showCell(int x, int y, int level) {
  if (!views) return false;
  const int slot = views->active() >= 0 ? views->active() : views->previousActive();
  if (slot < 0 || !views->isOpen(slot)) return false;
  views->activate(slot);
  views->setViewCursor(slot, x, y, level);
  shell.redrawAll();
  return true;
}

void Program::editTrain(uint32_t homeLine, int32_t number) {
  Train* t = trains().find(homeLine, number);
  if (!t || !vehicles) return;
  TrainDialogContext ctx{
      messages.dialogs(),  messages, trains(), vehicles->library, timeText, {}, {}, trainFormFields(),
      trainConsistBuffer()};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] {
    if (display) display->RedrawAllViews(kRedrawEveryView);
    shell.redrawAll();
  };
  runEditTrain(ctx, *t);
}

void Program::registerTrainCommands() {
  // 502: stop a running train, or let a stopped one continue.
  commands_[502] = [this] {
    if (Train* t = trainAtCursor())
      if (trains().stop(*t) == 1) trains().continueTrain(*t);
  };
  // 503: release the train at the cursor from a time point or a halt.
  commands_[503] = [this] {
    if (Train* t = trainAtCursor()) trains().release(*t);
  };
  // 504: take manual control of the train at the cursor; the current view
  // follows it. 505: release it.
  commands_[504] = [this] {
    if (Train* t = trainAtCursor()) trains().takeControl(*t);
  };
  commands_[505] = [this] { trains().releaseControl(); };

  // The train form: a new train (371), a train by line and number (372),
  // the train at the cursor (501).
  auto trainContext = [this] {
    TrainDialogContext ctx{
        messages.dialogs(),  messages, trains(), vehicles->library, timeText, {}, {}, trainFormFields(),
        trainConsistBuffer()};
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] {
      if (display) display->RedrawAllViews(kRedrawEveryView);
      shell.redrawAll();
    };
    return ctx;
  };
  commands_[371] = [this, trainContext] {
    if (!vehicles) return;
    TrainDialogContext ctx = trainContext();
    runNewTrain(ctx);
  };
  commands_[372] = [this, trainContext] {
    if (!vehicles) return;
    TrainDialogContext ctx = trainContext();
    runEditTrainsByNumber(ctx);
  };
  // The train commands of the Vehicles menu: the train table (373),
  // manual control (374), put on the layout (375), send to the depot
  // (376), delete trains (377).
  auto commandRun = [this, trainContext](void (*run)(TrainCommandContext&)) {
    TrainDialogContext tctx = trainContext();
    TrainCommandContext ctx{tctx, trainCommandFields(), {}, {}};
    ctx.follow = [this](bool follow) {
      if (!views) return;
      if (follow) {
        if (views->followSlot() < 0) views->startFollowing(views->active() >= 0 ? views->active() : 0);
        followControlledTrain();
      } else {
        views->stopFollowing();
      }
    };
    ctx.show = [this](int x, int y, int level) { return showCell(x, y, level); };
    run(ctx);
  };
  // The vehicle groups: load one (368), unload them (369), the vehicle
  // list with the trains' use (370).
  auto groupRun = [this](void (*run)(VehicleGroupContext&)) {
    if (!vehicles) return;
    VehicleGroupContext ctx{messages.dialogs(), messages, vehicles->library, trains(), {}};
    ctx.help = [this](int topic) { showHelp(topic); };
    run(ctx);
  };
  commands_[368] = [groupRun] { groupRun([](VehicleGroupContext& ctx) { runChooseGroup(ctx); }); };
  commands_[369] = [groupRun] { groupRun(runUnloadGroups); };
  commands_[370] = [groupRun] { groupRun(runVehicleList); };
  commands_[373] = [this, commandRun] {
    if (!vehicles) return;
    commandRun([](TrainCommandContext& ctx) { runTrainTable(ctx, TrainTableFilter{}); });
  };
  commands_[374] = [commandRun] { commandRun(runManualControl); };
  commands_[375] = [commandRun] { commandRun(runPutOnLayout); };
  commands_[376] = [commandRun] { commandRun(runSendToDepot); };
  commands_[377] = [commandRun] { commandRun(runDeleteTrains); };
  commands_[501] = [this, trainContext] {
    Train* t = trainAtCursor();
    if (!t || !vehicles) return;
    TrainDialogContext ctx = trainContext();
    runEditTrain(ctx, *t);
  };

  // The object action at the cursor: a double click (action 1, with Ctrl
  // 2) on a train opens its dialog, on an installation the installation's;
  // on a cell with neither, its info point's or its text's dialog.
  auto objectAction = [this] {
    if (trainAtCursor()) {
      command(501);
      return;
    }
    if (!views || views->active() < 0) return;
    if (const View* v = display->view(views->active())) {
      const int x = v->cursorX, y = v->cursorY, level = v->level;
      if (openLogPointAt(x, y, level) || openInstallationAt(x, y, level)) return;
      if (notes().info.at(x, y, level))
        editInfoAtCursor();
      else if (notes().texts.runAt(x, y, level))
        editTextAtCursor();
    }
  };
  commands_[496] = objectAction;
  commands_[576] = objectAction;
  commands_[577] = objectAction;

  // The dispatcher message list (430), its options (448) and the three
  // kind settings dialogs (449 movement, 450 coupling, 451 depots).
  auto dispatcherContext = [this] {
    DispatcherListContext ctx{
        messages.dialogs(), messages, trains().dispatcher, trains().lines, options, {}, {}, {}, {}};
    ctx.depotAt = [this](int x, int y, int level) {
      uint16_t id = 0;
      int track = 0;
      std::u16string name;
      if (!trains().depots.at(x, y, level, id, track) || trains().depots.name(id, track, name) != 0) return name;
      return name;
    };
    ctx.goTo = [this](int x, int y, int level) {
      if (!views) return false;
      int slot = views->active() >= 0 ? views->active() : views->previousActive();
      if (slot < 0 || !views->isOpen(slot)) return false;
      views->activate(slot);
      views->setViewCursor(slot, x, y, level);
      shell.redrawAll();
      return true;
    };
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.redrawIndicator = [this] { shell.redrawAll(); };
    return ctx;
  };
  commands_[430] = [this, dispatcherContext] {
    DispatcherListContext ctx = dispatcherContext();
    runDispatcherList(ctx);
  };
  commands_[448] = [this, dispatcherContext] {
    DispatcherListContext ctx = dispatcherContext();
    runDispatcherOptions(ctx);
  };
  // Closing the layout (open, new, exit) with unread messages asks first.
  LayoutCommandHooks& lh = layoutCommands.hooks;
  lh.hasUnreadMessages = [this] { return trains().dispatcher.unread() && !trains().dispatcher.messages().empty(); };
  lh.askCloseWithMessages = [this] { return askCloseWithUnreadMessages(messages.dialogs()); };
  lh.showMessageList = [this] { command(430); };
  for (int id : {449, 450, 451}) {
    commands_[id] = [this, dispatcherContext, id] {
      DispatcherListContext ctx = dispatcherContext();
      runDispatcherKinds(ctx, id == 449 ? 0 : id == 450 ? 1 : 2);
    };
  }

  auto redraw = [this] {
    if (display) display->RedrawAllViews(kRedrawEveryView);
    shell.redrawAll();
  };
  // The line list with its new, rename/move, text and delete dialogs (305
  // and 422).
  for (int id : {305, 422}) {
    commands_[id] = [this, redraw] {
      LineDialogContext ctx{messages.dialogs(), messages, trains(), {}, redraw};
      ctx.help = [this](int topic) { showHelp(topic); };
      runLineList(ctx);
    };
  }
  // The depot list (421): new tracks go on the depot symbol at the cursor
  // of the current edit window.
  commands_[421] = [this, redraw] {
    DepotDialogContext ctx{messages.dialogs(), messages, trains(), timeText, {}, redraw, {}};
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.cursor = [this](int& x, int& y, int& level) {
      if (!views) return false;
      const int slot = views->active() >= 0 ? views->active() : views->previousActive();
      if (slot < 0 || !views->isOpen(slot)) return false;
      const View* v = display->view(slot);
      if (!v) return false;
      x = v->cursorX;
      y = v->cursorY;
      level = v->level;
      return true;
    };
    runDepotList(ctx);
  };
}

void Program::installFollowing() {
  // The options file has been read by now: the dispatcher's settings.
  dispatcherSettingsFromOptions(trains().dispatcher, options);
  trains().dispatcher.onChanged = [this] { shell.redrawAll(); };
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
