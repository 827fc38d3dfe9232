// The installations in the program: their options, the cells they own in
// the views, their dialogs when a symbol is built or a cell is opened (the
// object action), their lists and the commands at the cursor. Every edit of
// an installation is one undo step.
#include <memory>

#include "base/format.h"
#include "edit/area.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "installations/changers/changer_dialog.h"
#include "installations/installations.h"
#include "installations/logpoints/log_points.h"
#include "installations/reversing/reversing_dialog.h"
#include "installations/signals/depot_targets.h"
#include "installations/signals/element_list.h"
#include "installations/signals/signal_dialogs.h"
#include "installations/speed/speed_dialogs.h"
#include "installations/stops/stop_dialog.h"
#include "installations/switches/switch_dialogs.h"
#include "installations/switches/switch_list.h"
#include "installations/timepoints/timepoint_dialog.h"
#include "program/commands/layout_dialogs.h"
#include "program/startup/program.h"

namespace velk {

namespace {

// Places of the Bauform... keys in the options' form list.
enum {
  kFormStop = 0,
  kFormSpeed = 1,
  kFormBuffer = 3,
  kFormReversing = 4,
  kFormChanger = 5,
  kFormTimePoint = 6,
  kFormSwitch = 7
};

std::vector<std::u16string> clipboardLines(const std::u16string& text) { return splitPasteLines(text); }

// The settings copies of the installation dialogs on the system clipboard:
// the data type's header line, then the lines.
SettingsClipboard settingsClipboard(SystemServices& system) {
  SettingsClipboard c;
  c.copy = [&system](char16_t type, const std::vector<std::u16string>& lines) {
    std::u16string text = copyHeader(type);
    for (const std::u16string& l : lines) text += u"\r\n" + l;
    system.setClipboardText(text + u"\r\n");
  };
  c.paste = [&system](std::u16string_view accepted, char16_t& type, std::vector<std::u16string>& lines) {
    lines = clipboardLines(system.clipboardText());
    for (char16_t t : accepted) {
      if (!lines.empty() && lines[0] == copyHeader(t)) {
        type = t;
        lines.erase(lines.begin());
        return true;
      }
    }
    return false;
  };
  return c;
}

}  // namespace

Installations& Program::installations() { return *installationsOf(world); }

// The options that installations follow: showing hidden objects, the forms
// of new objects, the signal animation and the time separator.
void Program::applyInstallationOptions() {
  Installations& inst = installations();
  const auto formOf = [this](int k) { return options.buildForms[static_cast<size_t>(k)]; };
  inst.stops.settings.showHidden = options.raw("AnzHst") == u"A";
  inst.stops.settings.buildForm = static_cast<uint32_t>(formOf(kFormStop));
  inst.speedLimits.settings.showHidden = options.raw("Lfst") == u"A";
  inst.speedLimits.settings.buildForm = static_cast<uint32_t>(formOf(kFormSpeed));
  inst.bufferStops.settings.buildForm = static_cast<uint32_t>(formOf(kFormBuffer));
  inst.switches.defaultForm = formOf(kFormSwitch);
  inst.changers.settings.showSymbol = options.raw("Lwx") == u"L";
  inst.changers.settings.buildForm = static_cast<uint32_t>(formOf(kFormChanger));
  inst.points.settings.drawHidden = options.raw("Rangp") != u"N";
  inst.points.settings.buildForm = static_cast<uint32_t>(formOf(kFormReversing));
  inst.timePoints.buildForm = static_cast<uint32_t>(formOf(kFormTimePoint));
  SignalOptions& so = inst.signals.options;
  so.showHidden = options.raw("Sige") == u"A";
  so.animation = options.signalAnimation();
  const std::u16string h = options.raw("H");
  so.contactsShown = !h.empty() && h[0] == u'K';
  so.storeLast = options.raw("Store_SigA") == u"S";
  inst.timeText.separator = timeText.separator;
}

void Program::installInstallations() {
  Installations& inst = installations();
  applyInstallationOptions();
  inst.redrawCell = [this](int x, int y, int level) {
    if (display) display->RedrawCell(x, y, level, kRedrawEveryView);
  };
  modules.animateSignals = [this] { installations().signals.blinkStep(); };
  // The decision dialog of trains under manual switching opens inside the
  // clock step: the idle step does not tick while it is open.
  inst.switches.askManual = [this](const ManualSwitchQuestion& q) {
    SwitchDialogContext ctx = switchDialogContext();
    return runManualSwitchDialog(ctx, q);
  };
  inst.switches.pauseSimulation = [this] { clock.set_running(1); };
  inst.points.askManual = [this](const ReversingQuestion& q) {
    const ReversingChoice c = runReversingManualDialog(messages.dialogs(), q, [this](int topic) { showHelp(topic); });
    if (c == ReversingChoice::Pause) clock.set_running(1);
    return c;
  };
}

void Program::attachInstallationCells() {
  for (const CellObjects* o : installations().cellLooks()) display->addCellObjects(o);
  if (const LogPoints* l = logPointsOf(world)) display->addCellObjects(l);  // the log point marks
}

bool Program::installationDialogOpen() {
  return installations().switches.manualDialogOpen() || installations().points.manualDialogOpen();
}

// The dialogs of time points, train changers and reversing points (on
// building and on the object action): false when cancelled.
bool Program::runTrainChangingDialogs(unsigned kinds, int x, int y, int level) {
  Installations& inst = installations();
  const RuleTextContext rules = inst.ruleText(&messages);
  if (kinds & kInstTimePoint) {
    TimePointDialogContext ctx{messages.dialogs(), messages, inst.timePoints, rules, timeText, {}, {}, {}, {}, {}};
    ctx.clipboard = settingsClipboard(platform.system());
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] { installationsChanged(); };
    const RuleTextContext none = rules;
    StopDialogContext stopCtx = stopDialogContext(none);
    ctx.findDepartureSignal = stopCtx.findDepartureSignal;
    ctx.signalName = stopCtx.signalName;
    if (!runTimePointDialog(ctx, x, y, level)) return false;
  }
  if (kinds & kInstChanger) {
    ChangerDialogContext ctx{messages.dialogs(), messages, inst.changers, rules, {}, {}, {}};
    ctx.clipboard = settingsClipboard(platform.system());
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] { installationsChanged(); };
    if (!runChangerDialog(ctx, x, y, level)) return false;
  }
  if (kinds & kInstReversing) {
    // The dialog's reader is strict and shows what it cannot read.
    DepotListTexts depots;
    depots.text = inst.depotPairTexts.text;
    depots.read = [this](std::u16string_view text, DepotPairs& out) {
      std::u16string bad;
      const int r = readDepotTargetsText(text, trains().depots, false, out, &bad);
      if (r == -1)
        messages.error(824, 21077);
      else if (r != 0)
        messages.error(832, texts.text(21029) + u" \"" + bad + u"\"");
      return r == 0;
    };
    ReversingDialogContext ctx{messages.dialogs(), messages, inst.points, rules, depots, {}, {}, {}};
    ctx.clipboard = settingsClipboard(platform.system());
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] { installationsChanged(); };
    if (!runReversingDialog(ctx, x, y, level)) return false;
  }
  return true;
}

// ---- dialog contexts ----

SwitchDialogContext Program::switchDialogContext() {
  Installations& inst = installations();
  ruleTextForDialogs_ = std::make_unique<RuleTextContext>(inst.ruleText(&messages));
  switchTextForDialogs_ = std::make_unique<SwitchTextContext>(inst.switchText(*ruleTextForDialogs_));
  SwitchDialogContext ctx{
      messages.dialogs(), messages, inst.switches, timeText, switchTextForDialogs_.get(), {}, {}, {}, {}, {}, {}};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  const SettingsClipboard clipboard = settingsClipboard(platform.system());
  ctx.copySettings = [clipboard](const std::vector<std::u16string>& lines) { clipboard.copy(u'V', lines); };
  ctx.pasteSettings = [clipboard] {
    char16_t type = 0;
    std::vector<std::u16string> lines;
    if (!clipboard.paste(u"VR", type, lines)) lines.clear();
    return lines;
  };
  return ctx;
}

SignalDialogContext Program::signalDialogContext() {
  Installations& inst = installations();
  ruleTextForDialogs_ = std::make_unique<RuleTextContext>(inst.ruleText(&messages));
  SignalDialogContext ctx{messages.dialogs(), messages, inst.signals, ruleTextForDialogs_.get(), {}, {}, {}, {}};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  const SettingsClipboard clipboard = settingsClipboard(platform.system());
  ctx.copyTimer = [clipboard](const std::vector<std::u16string>& lines) { clipboard.copy(u'A', lines); };
  ctx.pasteTimer = [clipboard](char& type, std::vector<std::u16string>& lines) {
    char16_t found = 0;
    if (!clipboard.paste(u"ATD", found, lines)) return false;
    type = static_cast<char>(found);
    return true;
  };
  return ctx;
}

// After a dialog changed installations: the views show the new states.
void Program::installationsChanged() {
  if (display) display->RedrawAllViews(kRedrawEveryView);
  shell.redrawAll();
}

// ---- building and the object action ----

void Program::recordInstallationSections() {
  if (!editLog) return;
  for (const std::string& tag : installations().editSections()) editLog->recordSection(tag);
}

// The objects a newly built word carries, each through its dialog; a
// cancelled dialog refuses the building.
bool Program::createInstallationObjects(unsigned kinds, int x, int y, int level) {
  Installations& inst = installations();
  recordInstallationSections();
  if (kinds & kInstSwitch) {
    SwitchDialogContext ctx = switchDialogContext();
    if (!runNewSwitch(ctx, x, y, level)) return false;
  }
  if (kinds & kInstSignal) {
    if (inst.signals.createElement(x, y, level, 0) != 0) return false;
    SignalDialogContext ctx = signalDialogContext();
    // A cancelled dialog refuses the building: the step is rolled back and
    // the new element goes with it.
    if (!runSignalElement(ctx, x, y, level)) return false;
  }
  if (kinds & kInstStop) {
    const RuleTextContext rules = inst.ruleText(&messages);
    StopDialogContext ctx = stopDialogContext(rules);
    if (!runStopDialog(ctx, x, y, level)) return false;
  }
  if (kinds & (kInstSpeedLimit | kInstBufferStop)) {
    const RuleTextContext rules = inst.ruleText(&messages);
    SpeedDialogContext ctx{messages.dialogs(), messages, inst.speedLimits, inst.bufferStops, rules, {}, {}};
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] { installationsChanged(); };
    if ((kinds & kInstSpeedLimit) && !runSpeedLimitDialog(ctx, x, y, level)) return false;
    if ((kinds & kInstBufferStop) && !runBufferStopDialog(ctx, x, y, level)) return false;
  }
  if ((kinds & (kInstTimePoint | kInstChanger | kInstReversing)) && !runTrainChangingDialogs(kinds, x, y, level))
    return false;
  if ((kinds & kInstSound) && !openSoundPointDialog(x, y, level)) return false;
  return true;
}

StopDialogContext Program::stopDialogContext(const RuleTextContext& rules) {
  Installations& inst = installations();
  StopDialogContext ctx{messages.dialogs(), messages, inst.stops, rules, {}, {}, {}, {}, true, stopMemory_};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  ctx.findDepartureSignal = [this](std::u16string_view name) -> uint32_t {
    const Signals& s = installations().signals;
    const uint32_t n = s.elementNamed(name);
    const SignalElement* e = s.element(n);
    return e && (e->kind == kSignalMain || e->kind == kSignalCombined || e->kind == kSignalCrossing) ? n : 0;
  };
  ctx.signalName = [this](uint32_t n) {
    const SignalElement* e = installations().signals.element(n);
    return e ? e->name : std::u16string();
  };
  ctx.storeLast = options.raw("Store_Hst") == u"H";
  return ctx;
}

// The object action on an installation cell: its dialog, as one undo step.
// True when the cell holds an installation.
bool Program::openInstallationAt(int x, int y, int level) {
  if (!editLog) return false;
  const unsigned kinds = installationsOf(editLog->word(x, y, level));
  if (!(kinds & (kInstSwitch | kInstSignal | kInstStop | kInstSpeedLimit | kInstBufferStop | kInstTimePoint |
                 kInstChanger | kInstReversing | kInstSound)))
    return false;
  Installations& inst = installations();
  EditStepGuard step(*editLog);
  recordInstallationSections();
  if (kinds & kInstSwitch) {
    SwitchDialogContext ctx = switchDialogContext();
    const SwitchElement* e = inst.switches.find(x, y, level, -1);
    // Manual and fixed switches have no settings: their type and number.
    // A cancelled settings dialog leaves the switch as it is.
    if (!e)
      runNewSwitch(ctx, x, y, level);
    else
      runEditSwitch(ctx, x, y, level, e->index);
  }
  if (kinds & kInstSignal) {
    if (!inst.signals.elementAt(x, y, level)) inst.signals.createElement(x, y, level, 0);
    SignalDialogContext ctx = signalDialogContext();
    runSignalElement(ctx, x, y, level);
  }
  if (kinds & kInstStop) {
    const RuleTextContext rules = inst.ruleText(&messages);
    StopDialogContext ctx = stopDialogContext(rules);
    runStopDialog(ctx, x, y, level);
  }
  if (kinds & (kInstSpeedLimit | kInstBufferStop)) {
    const RuleTextContext rules = inst.ruleText(&messages);
    SpeedDialogContext ctx{messages.dialogs(), messages, inst.speedLimits, inst.bufferStops, rules, {}, {}};
    ctx.help = [this](int topic) { showHelp(topic); };
    ctx.changed = [this] { installationsChanged(); };
    if (kinds & kInstSpeedLimit) runSpeedLimitDialog(ctx, x, y, level);
    if (kinds & kInstBufferStop) runBufferStopDialog(ctx, x, y, level);
  }
  if (kinds & (kInstTimePoint | kInstChanger | kInstReversing)) runTrainChangingDialogs(kinds, x, y, level);
  if (kinds & kInstSound) openSoundPointDialog(x, y, level);
  return true;
}

void Program::registerInstallationCommands() {
  // Puts the current edit window's cursor on a cell (from the status window
  // the last edit window is activated first); false without an edit window.
  auto editSlot = [this] {
    if (!views) return -1;
    const int slot = views->active() >= 0 ? views->active() : views->previousActive();
    return slot >= 0 && views->isOpen(slot) ? slot : -1;
  };
  auto goTo = [this, editSlot](int x, int y, int level) {
    const int slot = editSlot();
    if (slot < 0) return false;
    views->activate(slot);
    views->setViewCursor(slot, x, y, level);
    shell.redrawAll();
    return true;
  };
  // The lists: signal installations (425), signal elements (426) and
  // switches (427); the edits made from one list are one undo step.
  commands_[425] = [this] {
    EditStepGuard step(*editLog);
    recordInstallationSections();
    SignalDialogContext ctx = signalDialogContext();
    runSignalInstallationList(ctx);
  };
  commands_[426] = [this, goTo] {
    EditStepGuard step(*editLog);
    recordInstallationSections();
    SignalDialogContext ctx = signalDialogContext();
    runSignalElementList(ctx, goTo);
  };
  commands_[427] = [this, goTo] {
    EditStepGuard step(*editLog);
    recordInstallationSections();
    SwitchDialogContext ctx = switchDialogContext();
    runSwitchList(ctx, goTo);
  };
  // The places of the time points (423) and of the train changers (424):
  // Go to, and each one's dialog (one undo step each).
  auto placeList = [this, goTo](int caption, bool timePoints) {
    return [this, goTo, caption, timePoints] {
      PlaceListContext ctx{messages.dialogs(), caption, {}, goTo, {}, [this](int topic) { showHelp(topic); }};
      ctx.rows = [this, timePoints] {
        std::vector<PlaceListRow> rows;
        const Installations& inst = installations();
        if (timePoints) {
          for (const TimePoint& tp : inst.timePoints.points())
            for (const TpPlace& p : tp.places)
              rows.push_back(
                  {format(u"%4u  %-20s %5d,%5d,%+d", tp.number, tp.name, p.x, p.y, p.level), p.x, p.y, p.level});
        } else {
          for (const TrainChanger& c : inst.changers.changers())
            rows.push_back({format(u"%-20s %5d,%5d,%+d", c.name, c.x, c.y, c.level), c.x, c.y, c.level});
        }
        return rows;
      };
      ctx.open = [this](int x, int y, int level) { openInstallationAt(x, y, level); };
      runPlaceList(ctx);
    };
  };
  commands_[423] = placeList(1068, true);
  commands_[424] = placeList(1069, false);
  // The searches of the edit menu: signal elements by name and kind (328),
  // switches by control type (329). Each keeps its choices for the next
  // run, which goes on after the object found.
  auto cursor = [this, editSlot](CellPosition& at) {
    const int slot = editSlot();
    const View* v = slot >= 0 ? display->view(slot) : nullptr;
    if (!v) return false;
    at = {v->cursorX, v->cursorY, v->level};
    return true;
  };
  auto elementSearch = std::make_shared<ElementSearchSettings>();
  commands_[328] = [this, cursor, goTo, elementSearch] {
    CellPosition at;
    if (!cursor(at)) return;
    SignalDialogContext ctx = signalDialogContext();
    if (const std::optional<CellPosition> hit = runSignalElementSearch(ctx, *elementSearch, at))
      goTo(hit->x, hit->y, hit->level);
  };
  auto switchSearch = std::make_shared<SwitchSearchSettings>();
  commands_[329] = [this, cursor, goTo, switchSearch] {
    CellPosition at;
    if (!cursor(at)) return;
    SwitchDialogContext ctx = switchDialogContext();
    if (const std::optional<CellPosition> hit = runSwitchTypeSearch(ctx, *switchSearch, at))
      goTo(hit->x, hit->y, hit->level);
  };
  // 529-531: the installations of the signal element at the cursor: toggle,
  // count 0, count = capacity.
  const int modes[3] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    commands_[529 + i] = [this, mode = modes[i]] {
      if (!views || views->active() < 0) return;
      const View* v = display->view(views->active());
      Signals& s = installations().signals;
      const SignalElement* e = v ? s.elementAt(v->cursorX, v->cursorY, v->level) : nullptr;
      if (!e || s.setInstallations(e->number, mode) != 0) {
        refusalSound();
        return;
      }
      installationsChanged();
    };
  }
}

}  // namespace velk
