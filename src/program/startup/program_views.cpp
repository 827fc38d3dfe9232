// The program's edit windows: the drawing of the layout, opening the views,
// their commands (zoom, level, cursor moves, history, selection, windows)
// and the menu states that depend on them.
#include <algorithm>

#include "display/draw_settings.h"
#include "installations/installations.h"
#include "program/commands/background_dialog.h"
#include "program/commands/menu_model.h"
#include "program/startup/program.h"

namespace velk {

namespace {

constexpr int kTextViewFailed = 11153;  // "The edit window could not be opened."
constexpr int kMessageViewFailed = 201;

ViewKind kindOfLetter(char16_t c) {
  return c == u'A' ? ViewKind::Overview : c == u'K' ? ViewKind::Map : ViewKind::Track;
}
char16_t letterOfKind(ViewKind k) { return k == ViewKind::Overview ? u'A' : k == ViewKind::Map ? u'K' : u'N'; }

// The view kind and zoom of the menu items 344-359.
struct KindItem {
  int command;
  ViewKind kind;
  int zoom;
};
constexpr KindItem kKindItems[] = {
    {344, ViewKind::Track, 8},    {345, ViewKind::Track, 6},    {346, ViewKind::Track, 4},
    {347, ViewKind::Track, 2},    {348, ViewKind::Track, 1},    {349, ViewKind::Overview, 1},
    {350, ViewKind::Overview, 2}, {351, ViewKind::Overview, 4}, {352, ViewKind::Overview, 8},
    {353, ViewKind::Map, 1},      {354, ViewKind::Map, 2},      {355, ViewKind::Map, 4},
    {356, ViewKind::Map, 8},      {357, ViewKind::Map, 16},     {358, ViewKind::Map, 32},
    {359, ViewKind::Map, 64},
};

}  // namespace

void Program::createViews() {
  display = std::make_unique<Display>(world.grid, vehicles->graphics);
  views = std::make_unique<EditViews>(*display, platform.views(), world.general);
  display->invalidateView = [this](int slot) { platform.views().present(slot); };
  display->needGraphics = [this](int zoom) { vehicles->ensureZoom(zoom); };
  trainPainter = std::make_unique<TrainPainter>(trains(), vehicles->library);
  trainPainter->attach(display.get());
  attachInstallationCells();
  attachNoteCells();
  createEditLog();
  installFollowing();
  // Edge scrolling: the view steps one cell every MausRBr milliseconds.
  modules.dragScrollStep = [this] {
    if (!views || !views->edgeScrolling()) return;
    const uint32_t now = platform.system().tickCount();
    if (now - lastEdgeStep_ < uint32_t(std::max(10, options.edgeScrollMs))) return;
    lastEdgeStep_ = now;
    views->edgeScrollStep();
  };
  views->cursorChanged = [this] { shell.redrawAll(); };
  views->openTextSearch = [this] { command(325); };  // the go-to prefix's "F"
  clock.hooks.redrawAllViews = [this] {
    applyDrawSettings();
    display->RedrawAllViews(kRedrawEveryView);
    for (int s = 0; s < kViewSlots; ++s)
      if (display->view(s)) platform.views().present(s);
  };
  applyDrawSettings();
  // A layout opened or made new: the views show its saved place.
  layoutCommands.hooks.redraw = [this](bool) {
    editLog->clearHistory();  // the steps belong to the layout that was open
    // The layout's own background picture (none for a new layout).
    applyLayoutBackground(world.general, world.backgroundPicture, world.file.named ? world.file.name : u"", options,
                          display->settings.background);
    views->placeAll();
    display->RedrawAllViews(kRedrawEveryView);
    for (int s = 0; s < kViewSlots; ++s)
      if (display->view(s)) platform.views().present(s);
  };
  // Options Fenster1..6: rectangles, kinds, zooms and flags of the slots.
  for (size_t s = 0; s < views->saved.size(); ++s) {
    const EditWindowPlacement& p = options.editWindows[s];
    ViewSlotSettings& v = views->saved[s];
    v.rect = WindowRect{p.left, p.top, p.right, p.bottom};
    v.kind = kindOfLetter(p.viewMode);
    v.zoom = validZoom(v.kind, p.zoom) ? p.zoom : 1;
    // "G" scroll bars and no landscape, "H" neither, "L" both, "M" landscape only.
    v.scrollBars = p.scrollBars == u'G' || p.scrollBars == u'L' || p.scrollBars == u'S';
    v.landscape = p.scrollBars == u'L' || p.scrollBars == u'M' || p.scrollBars == u'S';
  }
  installAnimations();
}

void Program::saveViewSettings() {
  if (!views) return;
  for (size_t s = 0; s < views->saved.size(); ++s) {
    ViewSlotSettings& v = views->saved[s];
    if (const View* open = display->view(static_cast<int>(s))) {
      v.kind = open->kind;
      v.zoom = open->zoom;
      v.landscape = open->landscape;
      v.scrollBars = open->scrollBars;
      v.rect = platform.views().normalRect(static_cast<int>(s));
    }
    EditWindowPlacement& p = options.editWindows[s];
    p.left = v.rect.left;
    p.top = v.rect.top;
    p.right = v.rect.right;
    p.bottom = v.rect.bottom;
    p.viewMode = letterOfKind(v.kind);
    p.zoom = v.zoom;
    p.scrollBars = v.scrollBars ? (v.landscape ? u'L' : u'G') : (v.landscape ? u'M' : u'H');
  }
}

void Program::applyDrawSettings() {
  if (installationsOf(world)) applyInstallationOptions();
  // Every animation letter off: no animation stays.
  if (animations && !options.anyAnimation()) animations->clear();
  if (!display) return;
  applyOptions(display->settings, options);
  applyClock(display->settings, clock);
}

void Program::openFirstEditWindow(int zoom) {
  // The very first start (no window place saved yet, no zoom asked for) on
  // the start example shows its trains up close: zoom 2 round the
  // example's cursor, which keeps its place in the window.
  const bool firstLook = zoom == 0 && views && views->count() == 0 && views->saved[0].rect.empty() &&
                         !(commandLine.flags & (kCmdFileName | kCmdNoStartExample));
  shell.openFirstEditWindow(zoom);
  if (views && views->count() == 0) openEditWindow(zoom == 1 ? 1 : zoom == 2 ? 2 : 0);
  if (firstLook && views->isOpen(0) && views->saved[0].zoom == 1 && views->changeViewZoom(0, 1, 2) == 0)
    shell.refreshMenus();
}

int Program::openEditWindow(int mode) {
  if (!views) return 1;
  const ScreenRect a = platform.system().workArea();
  // A window without a saved place opens large, below the status window,
  // each further one a little lower and to the right.
  for (int s = 0; s < kViewSlots; ++s) {
    if (views->isOpen(s)) continue;
    ViewSlotSettings& st = views->saved[static_cast<size_t>(s)];
    if (st.rect.empty() && a.right - a.left > 200 && a.bottom - a.top > 200) {
      const int top = std::max(a.top, shell.statusWindowBottom()) + 8 + 24 * views->count();
      const int left = a.left + (a.right - a.left) / 16 + 24 * views->count();
      const int width = (a.right - a.left) * 7 / 8, height = a.bottom - 8 - top;
      if (height > 200) st.rect = WindowRect{left, top, std::min(a.right, left + width), top + height};
    }
    break;
  }
  const int r = views->openView(mode, WindowRect{a.left, a.top, a.right, a.bottom});
  if (r == 1 || r == 3) messages.error(kMessageViewFailed, r == 3 ? 8005 : kTextViewFailed);
  shell.refreshMenus();
  return r;
}

// The cursor frame of a track view or an overview, in window pixels:
// drawn over the picture when it is shown (the map view draws its own
// cross into the picture).
bool Program::cursorFrame(int slot, int& left, int& top, int& width, int& height) const {
  const View* v = display ? display->view(slot) : nullptr;
  if (!v || v->cursorX < 0 || v->kind == ViewKind::Map) return false;
  const int z = v->zoom;
  if (v->kind == ViewKind::Track) {
    left = ((v->cursorX - v->originX) * 32 + v->offsetX) * z;
    top = ((v->cursorY - v->originY) * 16 + v->offsetY) * z;
    width = 32 * z;
    height = 16 * z;
  } else {
    left = ((v->cursorX - v->originX) * 16 + v->offsetX) / z;
    top = ((v->cursorY - v->originY) * 16 + v->offsetY) / z;
    width = height = std::max(1, 16 / z);
  }
  return left + width > 0 && top + height > 0 && left < v->windowWidth && top < v->windowHeight;
}

void Program::registerViewCommands() {
  // A command on the current edit window: nothing while none is current.
  auto onView = [this](std::function<void(int slot)> f) {
    return [this, f] {
      if (views && views->active() >= 0) f(views->active());
    };
  };
  commands_[336] = onView([this](int s) { views->changeViewZoom(s, kViewKindZoomIn, 0); });
  commands_[337] = onView([this](int s) { views->changeViewZoom(s, kViewKindZoomOut, 0); });
  commands_[338] = onView([this](int s) { views->setLandscape(s, !display->view(s)->landscape); });
  commands_[339] = onView([this](int s) { views->setScrollBars(s, !display->view(s)->scrollBars); });
  commands_[341] = onView([this](int s) { views->levelUp(s); });
  commands_[342] = onView([this](int s) { views->levelDown(s); });
  for (const KindItem& k : kKindItems)
    commands_[k.command] = onView([this, k](int s) { views->changeViewZoom(s, static_cast<int>(k.kind), k.zoom); });
  commands_[313] = [this] {
    if (views) views->historyBack();
  };
  commands_[314] = [this] {
    if (views) views->historyForward();
  };
  commands_[400] = [this] { openEditWindow(1); };
  commands_[401] = onView([this](int s) {
    if (views->count() > 1)
      views->closeView(s);
    else
      shell.requestClose();  // the last view: the program ends after the close request
  });
  auto cycle = [this](int dir) {
    return [this, dir] {
      if (!views) return;
      // From the current window to the next open slot; past slot 5 (or
      // before slot 0) the status window.
      int s = views->active();
      for (int i = 0; i < kViewSlots + 1; ++i) {
        s += dir;
        if (s >= kViewSlots || s < -1) s = dir > 0 ? -1 : kViewSlots - 1;
        if (s == -1) {
          shell.showStatusWindow();
          return;
        }
        if (views->isOpen(s)) {
          platform.views().activate(s);
          views->activate(s);
          return;
        }
      }
    };
  };
  commands_[404] = [this] {
    // The status window, then the edit windows tiled below it.
    shell.arrangeStatusWindow(true);
    if (!views) return;
    const ScreenRect a = platform.system().workArea();
    const int top = std::max(a.top, shell.statusWindowBottom());
    views->arrange(WindowRect{a.left, top, a.right, a.bottom});
  };
  commands_[402] = cycle(1);
  commands_[403] = cycle(-1);
  commands_[512] = [this] { shell.showStatusWindow(); };
  for (int s = 0; s < kViewSlots; ++s) {
    commands_[513 + s] = [this, s] {
      if (views && views->isOpen(s)) {
        platform.views().activate(s);
        views->activate(s);
      }
    };
  }
  // Cursor moves: arrows by a cell, Page Up/Down by a page, Home and End a
  // page left and right, Alt+arrows ten cells, Delete recentres the view on
  // the cursor.
  commands_[563] = onView([this](int s) { views->stepViewCursor(s, -1, 0); });
  commands_[564] = onView([this](int s) { views->stepViewCursor(s, 1, 0); });
  commands_[565] = onView([this](int s) { views->stepViewCursor(s, 0, -1); });
  commands_[566] = onView([this](int s) { views->stepViewCursor(s, 0, 1); });
  commands_[569] = onView([this](int s) { views->pageMove(s, 0, -1); });
  commands_[570] = onView([this](int s) { views->pageMove(s, 0, 1); });
  commands_[562] = onView([this](int s) { views->pageMove(s, -1, 0); });
  commands_[568] = onView([this](int s) { views->pageMove(s, 1, 0); });
  auto tenCells = [this](int dx, int dy) {
    return [this, dx, dy] {
      if (!views || views->active() < 0) return;
      const View* v = display->view(views->active());
      views->setViewCursor(views->active(), std::clamp(v->cursorX + 10 * dx, 0, kGridMax),
                           std::clamp(v->cursorY + 10 * dy, 0, kGridMax), v->level);
    };
  };
  commands_[571] = tenCells(-1, 0);
  commands_[572] = tenCells(1, 0);
  commands_[573] = tenCells(0, -1);
  commands_[574] = tenCells(0, 1);
  commands_[567] = onView([this](int s) {
    View* v = display->view(s);
    v->originX = std::clamp(v->cursorX - v->cellsWide / 2, 0, kGridSize - v->cellsWide);
    v->originY = std::clamp(v->cursorY - v->cellsHigh / 2, 0, kGridSize - v->cellsHigh);
    views->setViewCursor(s, v->cursorX, v->cursorY, v->level);
  });
  commands_[560] = onView([this](int) { views->startBlockPrefix(); });
  commands_[561] = onView([this](int) { views->startGotoPrefix(); });
  commands_[506] = onView([this](int s) {
    const View* v = display->view(s);
    views->setSelection(GridPos{v->cursorX, v->cursorY, v->level}, views->selection().second, true);
  });
  commands_[507] = onView([this](int s) {
    const View* v = display->view(s);
    views->setSelection(views->selection().first, GridPos{v->cursorX, v->cursorY, v->level}, true);
  });
  commands_[539] = [this] {
    if (views) views->selectionVisibility(kSelToggle);
  };
}

bool Program::commandEnabled(int id) const {
  if (!handles(id)) return false;
  if (const Installations* inst = installationsOf(world))
    if (const std::optional<bool> on = installationCommandEnabled(*inst, id)) return *on;
  if (const std::optional<bool> on = loggingCommandEnabled(id)) return *on;
  const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
  switch (id) {
    case 336: return v && !(v->kind == ViewKind::Track && v->zoom == 8);
    case 337: return v && !(v->kind == ViewKind::Map && v->zoom == 64);
    case 341: return v && v->level < 0;
    case 342: return v && v->level >= -3;
    case 313: return views && views->canGoBack();
    case 314: return views && views->canGoForward();
    case 400: return views && views->count() < kViewSlots;
    case 338:
    case 339:
    case 401: return v != nullptr;
    case 321:
    case 322:
    case 324: return views && views->selection().visible;
    case 323:
    case 509: return v != nullptr;
    case 496:
    case 576:
    case 577:  // the object action: a train, an installation, a log point,
               // an info point or a text at the cursor
      return trainAtCursor() != nullptr ||
             (v && editLog &&
              (installationsOf(editLog->word(v->cursorX, v->cursorY, v->level)) != 0 ||
               (logPointsOf(world) && logPointsOf(world)->at(v->cursorX, v->cursorY, v->level)) ||
               notes().info.at(v->cursorX, v->cursorY, v->level) ||
               notes().texts.runAt(v->cursorX, v->cursorY, v->level)));
    case 501:
    case 502:
    case 503:
    case 504: return trainAtCursor() != nullptr;
    case 508: return v != nullptr;
    case 497: return v && v->cursorX >= 0 && world.grid.get(v->cursorX, v->cursorY, v->level) != kCellEmpty;
    // The vehicle-library commands need the library.
    case 369:
    case 370:
    case 371:
    case 372:
    case 373:
    case 374:
    case 377: return vehicles != nullptr;
    case 505: return trains().controlledTrain() != nullptr;
    case 330: return notes().info.size() > 0;
    case kCommandUndo: return editLog && editLog->canUndo();
    case kCommandRedo: return editLog && editLog->canRedo();
    default:
      if (id >= 344 && id <= 359) return v != nullptr;
      return true;
  }
}

bool Program::commandChecked(int id) const {
  const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
  for (const KindItem& k : kKindItems)
    if (k.command == id) return v && v->kind == k.kind && v->zoom == k.zoom;
  if (id == 539) return views && views->selection().visible;
  if (id >= kLanguageFirst && id <= kLanguageLast) {
    const size_t i = static_cast<size_t>(id - kLanguageFirst);
    return i < installedLanguages_.size() && installedLanguages_[i].primary == texts.fileName(LanguageKind::Primary);
  }
  return false;
}

}  // namespace velk

namespace velk {

bool Program::viewKey(uint8_t modifiers, uint16_t key, char16_t character) {
  if (!views || views->active() < 0) return false;
  const int slot = views->active();
  if (followKey(slot, key, character)) return true;
  // Letters and digits are characters; without Ctrl or Alt they are typed,
  // not hot keys. Every other key is a key number.
  const bool letterOrDigit = (key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9');
  uint16_t cmd = 0;
  if (letterOrDigit) {
    if (modifiers & (kHotCtrl | kHotAlt)) cmd = options.hotKeys.lookup(modifiers, key);
  } else {
    cmd = options.hotKeys.lookup(static_cast<uint8_t>(modifiers | kHotVirtual), key);
  }
  if (cmd && command(cmd)) return true;
  // Undo and redo have fixed keys, unless a hot key took them.
  if ((modifiers & (kHotCtrl | kHotAlt | kHotShift)) == kHotCtrl && (key == u'Z' || key == u'Y'))
    return command(key == u'Z' ? kCommandUndo : kCommandRedo);
  if (!letterOrDigit && key == 0x70) {  // F1: the view's page; Shift+F1: the index
    if (modifiers & kHotShift)
      showMenuHelp(true, 0);
    else {
      const View* v = display->view(slot);
      showHelp(v && v->kind == ViewKind::Overview ? 44002 : v && v->kind == ViewKind::Map ? 44003 : 44001);
    }
    return true;
  }
  if (views->prefix() && character >= 32) return views->prefixKey(slot, character);
  // Typed characters (without Ctrl or Alt) go to keyboard building.
  if (character >= 32 && !(modifiers & (kHotCtrl | kHotAlt))) return buildKey(character);
  return false;
}

}  // namespace velk
