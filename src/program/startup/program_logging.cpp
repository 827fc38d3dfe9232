// The log in the program: the log points at the cursor and on the object
// action, the log options (Log_Opt, Log_Sep, Log_Comm), starting and
// ending the log in the log folder (Pfad_log), the search for the next log
// point and the cell marks. Every edit of a log point is one undo step.
#include "base/format.h"
#include "base/utf.h"
#include "edit/building.h"
#include "installations/logpoints/log_dialogs.h"
#include "installations/logpoints/log_points.h"
#include "program/startup/program.h"

namespace velk {

namespace {

constexpr int kCommandLogPoint = 310, kCommandLogPointMenu = 500, kCommandNextLogPoint = 331, kCommandLogOptions = 396,
              kCommandLogPointList = 429, kCommandStartEndLog = 528;

}  // namespace

LogPoints& Program::logPoints() { return *logPointsOf(world); }

void Program::installLogging() {
  LogPoints& l = logPoints();
  l.clock = &clock;
  l.onFailure = [this](int message, int text, const std::u16string& subject) {
    if (subject.empty())
      messages.error(message, text);
    else
      messages.error(message, text, subject);
  };
  l.redrawCell = [this](int x, int y, int level) {
    if (display) display->RedrawCell(x, y, level, kRedrawEveryView);
  };
}

// A log still running when the program ends gets its footer.
void Program::endLogAtExit() {
  if (LogPoints* l = logPointsOf(world); l && l->logging()) l->endLog();
}

// The options file's logging options into the log; a malformed or refused
// set leaves the log's options as they are.
void Program::applyLogOptions() {
  LogOptions o;
  if (readLogOptionsText(options.raw("Log_Opt"), options.raw("Log_Sep"), options.raw("Log_Comm"), o) &&
      o != logPoints().options())
    logPoints().setOptions(o);
}

LogDialogContext Program::logDialogContext() {
  LogDialogContext ctx{messages.dialogs(), messages, logPoints(), {}, {}};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  return ctx;
}

bool Program::openLogPointAt(int x, int y, int level) {
  if (!editLog || !logPoints().at(x, y, level)) return false;
  // With an installation on the cell as well the user chooses which to open.
  if (installationsOf(editLog->word(x, y, level)) != 0) {
    const int answer = messages.questionWithCaption(531, 8020, texts.text(2324));
    if (answer == kAnswerNo) return false;
    if (answer != kAnswerYes) return true;
  }
  EditStepGuard step(*editLog);
  editLog->recordSection("LOGP");
  LogDialogContext ctx = logDialogContext();
  runLogPointDialog(ctx, x, y, level);
  return true;
}

std::optional<bool> Program::loggingCommandEnabled(int id) const {
  const LogPoints* l = logPointsOf(world);
  if (!l) return std::nullopt;
  switch (id) {
    case kCommandNextLogPoint: return l->size() > 0 && views && views->active() >= 0;
    case kCommandLogPointList: return l->size() > 0;
    case kCommandLogPoint:
    case kCommandLogPointMenu: return views && views->active() >= 0;
    case 496:
    case 576:
    case 577: {
      const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
      if (v && l->at(v->cursorX, v->cursorY, v->level)) return true;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

void Program::registerLoggingCommands() {
  auto cursorCell = [this](int& x, int& y, int& level) {
    if (!views || views->active() < 0) return false;
    const View* v = display->view(views->active());
    if (!v) return false;
    x = v->cursorX;
    y = v->cursorY;
    level = v->level;
    return true;
  };
  // The log point at the cursor: its dialog (a new point when the cell has
  // none), as one undo step.
  auto logPointAtCursor = [this, cursorCell] {
    int x, y, level;
    if (!editLog || !cursorCell(x, y, level)) return;
    EditStepGuard step(*editLog);
    editLog->recordSection("LOGP");
    LogDialogContext ctx = logDialogContext();
    runLogPointDialog(ctx, x, y, level);
  };
  commands_[kCommandLogPoint] = logPointAtCursor;
  commands_[kCommandLogPointMenu] = logPointAtCursor;
  // The cursor goes to the next log point in list order, round to the first.
  commands_[kCommandNextLogPoint] = [this, cursorCell] {
    int x, y, level;
    if (!cursorCell(x, y, level)) return;
    const LogPoint* p = logPoints().next(x, y, level);
    if (!p) return;
    views->setViewCursor(views->active(), p->x, p->y, p->level);
    shell.redrawAll();
  };
  // The list of log points; its edits are one undo step. Going to a point
  // puts the cursor of the current (or last) edit window on it.
  commands_[kCommandLogPointList] = [this] {
    if (!editLog) return;
    EditStepGuard step(*editLog);
    editLog->recordSection("LOGP");
    LogDialogContext ctx = logDialogContext();
    runLogPointList(ctx, [this](int x, int y, int level) { return showCell(x, y, level); });
  };
  commands_[kCommandLogOptions] = [this] {
    applyLogOptions();
    LogDialogContext ctx = logDialogContext();
    if (!runLogOptionsDialog(ctx)) return;
    const LogOptions& o = logPoints().options();
    options.setRaw("Log_Opt", format(u"%u", o.word));
    options.setRaw("Log_Sep", quotedLogCharacter(o.separator));
    options.setRaw("Log_Comm", quotedLogCharacter(o.comment));
  };
  // F11: ends a running log, else starts one in the log folder. Failures
  // show their messages (the log module reports them).
  commands_[kCommandStartEndLog] = [this] {
    LogPoints& l = logPoints();
    if (l.logging()) {
      l.endLog();
    } else {
      applyLogOptions();
      l.startLog(utf16ToUtf8(paths.logs));
    }
    shell.refreshMenus();
  };
}

}  // namespace velk
