// The program's dialogs around the edit windows: the named positions and
// the go-to dialog, the text and symbol searches; the display options, the
// layout's scale and its graphic-file lists; the background picture and
// the program's fonts.
#include <memory>

#include "base/format.h"
#include "base/strings.h"
#include "program/commands/background_dialog.h"
#include "program/commands/display_dialogs.h"
#include "program/commands/font_dialog.h"
#include "program/commands/graphic_lists.h"
#include "program/commands/layout_dialogs.h"
#include "program/commands/position_dialogs.h"
#include "program/commands/search.h"
#include "program/commands/train_options.h"
#include "program/startup/program.h"

namespace velk {

void Program::registerDialogCommands() {
  // The active view's slot, or -1. From the status window the last edit
  // window is activated first when `activateLast` is set.
  auto viewSlot = [this](bool activateLast) {
    if (!views) return -1;
    int s = views->active();
    if (s < 0 && activateLast && views->previousActive() >= 0 && views->isOpen(views->previousActive()))
      s = views->previousActive();
    if (s >= 0 && activateLast) {
      platform.views().activate(s);
      views->activate(s);
    }
    return s;
  };
  auto cursorOf = [this](int slot) {
    const View* v = display->view(slot);
    return GridPos{v->cursorX, v->cursorY, v->level};
  };
  auto goTo = [this](int slot, const GridPos& p) { views->setViewCursor(slot, p.x, p.y, p.level); };

  commands_[311] = [this, viewSlot, cursorOf, goTo] {
    const int s = viewSlot(false);
    if (s < 0) return;
    PositionDialogContext ctx{messages.dialogs(), messages, world.general, cursorOf(s),
                              [this](int topic) { showHelp(topic); }};
    const MarksDialogResult r = runMarksDialog(ctx);
    if (r.changed) world.markModified();
    if (r.goTo) goTo(s, *r.goTo);
  };
  auto goToDialog = [this, viewSlot, cursorOf, goTo] {
    const int s = viewSlot(true);
    if (s < 0) return;
    PositionDialogContext ctx{messages.dialogs(), messages, world.general, cursorOf(s),
                              [this](int topic) { showHelp(topic); }};
    if (const std::optional<GridPos> p = runGoToDialog(ctx)) goTo(s, *p);
  };
  commands_[312] = goToDialog;
  commands_[582] = goToDialog;

  // The searches: the last one run is repeated by 327.
  auto last = std::make_shared<LastSearch>(LastSearch::None);
  auto search = [this, viewSlot, cursorOf, goTo, last](LastSearch kind, bool repeat) {
    const int s = viewSlot(false);
    if (s < 0) return;
    const GridPos cursor = cursorOf(s);
    SearchContext ctx{messages.dialogs(), messages, options, cursor};
    ctx.folding = &texts.equivalences();
    // The texts of the layout that have a cell: layout texts (a text from
    // its first cell), info points and the names of the position marks.
    ctx.layoutTexts = [this] {
      std::vector<TextObject> out;
      for (const TextRun& r : notes().texts.runs()) out.push_back({GridPos{r.x, r.y, r.level}, r.chars});
      return out;
    };
    ctx.infoPoints = [this] {
      std::vector<TextObject> out;
      for (const InfoPoint& p : notes().info.points()) out.push_back({GridPos{p.x, p.y, p.level}, p.text});
      return out;
    };
    ctx.markNames = [this] {
      std::vector<TextObject> out;
      for (const NamedPosition& m : world.general.positions)
        if (!m.name.empty()) out.push_back({m.pos, m.name});
      return out;
    };
    ctx.findSymbol = [this](uint16_t word, const std::optional<GridPos>& after, std::optional<int> level) {
      return findSymbolInGrid(world.grid, word, after, level);
    };
    ctx.symbolAtCursor = world.grid.symbolInRange(cursor.x, cursor.y, cursor.level);
    ctx.openInfo = [this](int label, int title) { infoBoxes.open(texts.text(label), texts.text(title), 0, true); };
    ctx.closeInfo = [this] { infoBoxes.close(); };
    ctx.help = [this](int topic) { showHelp(topic); };
    std::optional<GridPos> hit;
    if (repeat) {
      hit = repeatSearch(ctx, *last);
    } else {
      // Only a search that was chosen in its dialog can be repeated.
      bool ran = false;
      hit = kind == LastSearch::Text ? runTextSearch(ctx, &ran) : runSymbolSearch(ctx, &ran);
      if (ran) *last = kind;
    }
    if (hit) goTo(s, *hit);
  };
  commands_[325] = [search] { search(LastSearch::Text, false); };
  commands_[326] = [search] { search(LastSearch::Symbol, false); };
  commands_[327] = [search, last] {
    // Nothing searched yet in this session: the text search dialog.
    if (*last == LastSearch::None)
      search(LastSearch::Text, false);
    else
      search(*last, true);
  };

  commands_[340] = [this] {
    DisplayDialogContext ctx{messages.dialogs(), messages, options, views && views->selection().visible,
                             [this](int topic) { showHelp(topic); }};
    if (!runDisplayOptionsDialog(ctx)) return;
    if (views && views->selection().visible != ctx.selectionVisible)
      views->selectionVisibility(ctx.selectionVisible ? kSelShow : kSelHide);
    applyDrawSettings();
    shell.refreshMenus();
    shell.redrawAll();
  };
  commands_[388] = [this] {
    ScaleDialogContext ctx{messages.dialogs(), messages, world.general, [this](int topic) { showHelp(topic); }};
    if (!runScaleDialog(ctx)) return;
    world.markModified();
    // The trains' time per cell follows the scale.
    trains().scaleChanged();
  };
  // Every view drawn and shown again (background picture, fonts).
  auto redrawViews = [this] {
    shell.redrawAll();
    if (!display) return;
    display->RedrawAllViews(kRedrawEveryView);
    for (int s = 0; s < kViewSlots; ++s)
      if (display->view(s)) platform.views().present(s);
  };
  commands_[389] = [this, redrawViews] {
    if (!display) return;
    BackgroundDialogContext ctx{messages.dialogs(),
                                messages,
                                world.general,
                                world.backgroundPicture,
                                options,
                                display->settings.background,
                                world.file.named ? world.file.name : std::u16string(),
                                fileDialog.chooser(),
                                [this](int topic) { showHelp(topic); }};
    const BackgroundDialogResult r = runBackgroundDialog(ctx);
    if (r.layoutChanged) world.markModified();
    if (r.pictureChanged) redrawViews();
  };
  platform.fonts().onHelp = [this](int topic) { showHelp(topic); };
  commands_[392] = [this, redrawViews] {
    FontDialogContext ctx{messages.dialogs(), options, platform.fonts(), [this](int topic) { showHelp(topic); }};
    if (runFontDialog(ctx)) redrawViews();
  };
  for (int id = 480; id <= 483; ++id) {
    commands_[id] = [this, id] {
      GraphicListContext ctx{messages.dialogs(), world.general, fileDialog.chooser(),
                             [this](int topic) { showHelp(topic); }};
      if (!runGraphicListDialog(ctx, static_cast<GraphicList>(id))) return;
      world.markModified();
      shell.redrawAll();
    };
  }
  // The layout's title, author and description (307).
  commands_[307] = [this] {
    if (runGeneralInfoDialog(messages.dialogs(), world.general, [this](int topic) { showHelp(topic); }))
      world.markModified();
  };
  // The cell at the cursor enlarged (497): a track view's cell as it is
  // drawn now (the state of its installation, trains, animation step), at
  // the view's zoom; in the other kinds the cell's symbol at zoom 1.
  commands_[497] = [this] {
    const int slot = views ? views->active() : -1;
    const View* v = slot >= 0 ? display->view(slot) : nullptr;
    if (!v || v->cursorX < 0) return;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (v->kind == ViewKind::Track && v->ready) {
      const int z = v->drawZoom();  // the buffer's device pixels
      const int left = ((v->cursorX - v->originX) * 32 + v->offsetX) * z;
      const int top = ((v->cursorY - v->originY) * 16 + v->offsetY) * z;
      w = 32 * z;
      h = 16 * z;
      px.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (left + x >= 0 && left + x < v->width && top + y >= 0 && top + y < v->height)
            px[size_t(y) * size_t(w) + size_t(x)] = v->pixels[size_t(top + y) * size_t(v->width) + size_t(left + x)];
    } else {
      // The symbol under a train's mark, as the cell holds it.
      const uint16_t word = world.grid.symbolInRange(v->cursorX, v->cursorY, v->level);
      const uint16_t above =
          v->cursorY > 0 ? world.grid.symbolInRange(v->cursorX, v->cursorY - 1, v->level) : kCellEmpty;
      if (display->DrawSymbolToDevice(kPseudoViewFirst, word, 0, above, px, w, h) != 0) return;
    }
    const std::u16string caption =
        format(u"%s  %d, %d, %+d", captionFromMenuText(texts.text(1280)), v->cursorX, v->cursorY, v->level);
    runEnlargedSymbol(messages.dialogs(), caption, px, w, h);
  };
  // The mouse options (393): edge scrolling, dragging, cursor, edge step.
  commands_[393] = [this] {
    runMouseOptionsDialog(messages.dialogs(), messages, options, [this](int topic) { showHelp(topic); });
  };
  // The train options (397): the train labels and the brake factor. The
  // clock takes the factor at once; the views and the status window's
  // label switches show the new labels.
  commands_[397] = [this] {
    if (!runTrainOptionsDialog(messages.dialogs(), messages, options)) return;
    clock.set_brake_factor(options.brakeFactor);
    for (int s = 0; s < kViewSlots; ++s)
      if (display && display->view(s)) platform.views().present(s);
    shell.redrawAll();
  };
}

}  // namespace velk
