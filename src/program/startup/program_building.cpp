// The program's building tools: the commands that choose the building set,
// page, track kind and turn and switch cursor advance, keyboard building in
// the active edit window, and the building display of the status window.
// The choice is kept in option N ("group,element,kind bits,S or k").
// The area-building commands of the Edit menu (lines, track conversion,
// landscape and symbol fills, area transfer) are registered here too.
#include <algorithm>
#include <memory>
#include <random>

#include "base/strings.h"
#include "edit/area_building.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "installations/installations.h"
#include "interchange/line_builder.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "program/commands/area_dialogs.h"
#include "program/commands/status_fields.h"
#include "program/startup/program.h"

namespace velk {

BuildingState& Program::buildingState() {
  if (!buildingRead_) {
    buildingRead_ = true;
    BuildingState& s = building_;
    if (options.buildGroup < unsigned(kBuildingSets)) s.set = static_cast<int>(options.buildGroup);
    if (options.buildElement < unsigned(buildingPageCount(s.set)))
      s.page[static_cast<size_t>(s.set)] = static_cast<int>(options.buildElement);
    for (int k = 1; k <= kTrackKinds; ++k)
      if (options.buildVariant == (1u << (k - 1))) s.kind = k;
    s.advance = options.buildLetter == u'S';
  }
  return building_;
}

const BuildingState& Program::buildingState() const { return const_cast<Program*>(this)->buildingState(); }

// The choice goes into option N after every change, so it is written at exit.
void Program::buildingChanged() {
  const BuildingState& s = buildingState();
  options.buildGroup = unsigned(s.set);
  options.buildElement = unsigned(s.currentPage());
  options.buildVariant = s.kindBit();
  options.buildLetter = s.advance ? u'S' : u'k';
  shell.redrawAll();
}

std::u16string Program::buildingFieldText(int field) const {
  const BuildingState& s = buildingState();
  if (field == 2) {
    const char16_t letter = pageLetter(s);
    return letter ? std::u16string(1, letter) : std::u16string();
  }
  BuildingFieldValues v;
  v.set = s.set;
  v.page = s.currentPage();
  v.pageLetter = pageLetter(s);
  v.pageText = buildingPageText(s.set, s.currentPage());
  v.kind = s.set <= 2 ? s.kind : 0;
  v.turn = s.turn;
  v.advance = s.advance;
  return velk::buildingFieldText(v, texts);
}

// A printable character typed in the active view: a digit builds the page's
// symbol at the cursor, a letter chooses a page of the current set.
bool Program::buildKey(char16_t c) {
  if (!views || views->active() < 0 || !display || !editLog) return false;
  BuildingState& s = buildingState();
  if (c >= u'0' && c <= u'9') return buildDigit(c - u'0', s.advance);
  if (choosePageByLetter(s, c)) {
    buildingChanged();
    return true;
  }
  return false;
}

// Puts the page's symbol for `digit` into the active view's cursor cell;
// with `advance` the cursor moves on along the built track.
bool Program::buildDigit(int digit, bool advance) {
  if (!views || views->active() < 0 || !display || !editLog) return false;
  const int slot = views->active();
  const View* v = display->view(slot);
  if (!v) return false;
  const uint16_t b = SymbolForDigit(buildingState(), digit);
  BuildHost host;
  host.ask = [this](int m, int t) { return messages.question(m, t) == kAnswerYes; };
  host.error = [this](int m, int t) { messages.error(m, t); };
  host.beep = [this] { refusalSound(); };
  host.createObjects = [this](unsigned kinds, int x, int y, int level, uint16_t&) {
    return createInstallationObjects(kinds, x, y, level);
  };
  host.removeObjects = [this](unsigned kinds, int x, int y, int level, uint16_t) {
    recordInstallationSections();
    installations().removeObjects(kinds, x, y, level);
  };
  BuildOptions o;
  o.warnOverwrite = options.warnOverwrite;
  const int r = putSymbol(*editLog, &trains(), v->cursorX, v->cursorY, v->level, b, o, host);
  if ((r == kBuilt || r == kBuildUnchanged) && advance) {
    const DirectionStep d = directionStep(advanceDirection(b));
    views->stepViewCursor(slot, d.dx, d.dy);
  }
  return true;
}

// Mouse building: the symbol bar's entry is built wherever the left button
// goes down in an edit window, until a right click or another command.
void Program::chooseMouseSymbol(int entry) {
  if (entry < 0 || entry > 9 || !views) return;
  mouseEntry_ = lastMouseEntry_ = entry;
  views->mouseBuild = [this](int slot) {
    views->activate(slot);
    buildDigit(mouseEntry_, false);
  };
  shell.redrawAll();
}

void Program::endMouseBuilding() {
  if (mouseEntry_ < 0) return;
  mouseEntry_ = -1;
  if (views) views->mouseBuild = nullptr;
  shell.redrawAll();
}

// The icons of the building choices (status fields 29-34, commands
// 599-604): straight track of kinds 1, 9, 15 and 13, the first symbol of
// set 2 and the first landscape symbol.
namespace {

// The pseudo view of a symbol picture at zoom 1 or 2, the packs of zoom 2
// read first when they are wanted.
int symbolPseudoView(Display& display, int zoom) {
  if (zoom < 2) return kPseudoViewFirst;
  if (display.needGraphics) display.needGraphics(2);
  return kPseudoViewFirst + 1;
}

}  // namespace

bool Program::choiceIconPicture(int field, std::vector<uint32_t>& pixels, int& width, int& height, int zoom) const {
  if (!display || field < 29 || field > 34) return false;
  BuildingState s;
  static const int kKinds[] = {1, 9, 15, 13};
  if (field <= 32) s.kind = kKinds[field - 29];
  const int set = field <= 32 ? 0 : field == 33 ? 2 : 3;
  const uint16_t word = SymbolForDigit(s, set, 0, 1);
  if (word == kCellEmpty) return false;
  return display->DrawSymbolToDevice(symbolPseudoView(*display, zoom), word, 0, kCellEmpty, pixels, width, height) == 0;
}

bool Program::symbolBarPicture(int digit, std::vector<uint32_t>& pixels, int& width, int& height, int zoom) const {
  if (!display || digit < 0 || digit > 9) return false;
  const uint16_t word = SymbolForDigit(buildingState(), digit);
  if (word == kCellEmpty) return false;
  return display->DrawSymbolToDevice(symbolPseudoView(*display, zoom), word, 0, kCellEmpty, pixels, width, height) == 0;
}

namespace {

constexpr int kBuildingChoiceDialog = 444;
constexpr int kHelpBuildingChoice = 42042;
constexpr int kCtlChoiceList = 140, kCtlChoicePicture = 180;

// Every page of every building set: one line each ("1A Track: Straight
// track ..."), the ten symbols of the selected page drawn below the list;
// OK makes it the building page.
class BuildingChoiceDialog : public DialogProcedure {
 public:
  BuildingChoiceDialog(Program& p, const BuildingState& s) : p_(p), state_(s) {}
  BuildingState chosen;
  bool accepted = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = p_.texts;
    c.setCaption(captionFromMenuText(t.text(1020)));
    c.setText(1, t.text(8100));
    c.setText(2, t.text(8101));
    c.setText(100, t.text(8104));
    c.setFont(kCtlChoiceList, DialogFont::Fixed);
    int current = 0;
    for (int set = 0; set < kBuildingSets; ++set) {
      for (int page = 0; page < buildingPageCount(set); ++page) {
        BuildingState s = state_;
        s.set = set;
        s.page[static_cast<size_t>(set)] = page;
        BuildingFieldValues v;
        v.set = set;
        v.page = page;
        v.pageLetter = pageLetter(s);
        v.pageText = buildingPageText(set, page);
        v.kind = set <= 2 ? s.kind : 0;
        if (set == state_.set && page == state_.currentPage()) current = static_cast<int>(entries_.size());
        c.addEntry(kCtlChoiceList, buildingFieldText(v, t));
        entries_.push_back(s);
      }
    }
    c.select(kCtlChoiceList, current);
    return kCtlChoiceList;
  }
  void onCommand(DialogControls& c, int id, int code) override {
    const int sel = c.selection(kCtlChoiceList);
    if (id == kCtlChoiceList) {
      c.repaint(kCtlChoicePicture);
      if (code != 2) return;
    }
    if (id == 2)
      c.end(2);
    else if (id == 100)
      p_.messages.dialogs().showHelp(kHelpBuildingChoice);
    else if ((id == 1 || id == kCtlChoiceList) && sel >= 0 && sel < static_cast<int>(entries_.size())) {
      chosen = entries_[static_cast<size_t>(sel)];
      accepted = true;
      c.end(1);
    }
  }
  void onDestroy(DialogControls&) override {}
  bool onPaint(DialogControls& c, PaintRequest& r) override {
    const int sel = c.selection(kCtlChoiceList);
    if (r.control != kCtlChoicePicture || !r.pixels || !p_.display || sel < 0 ||
        sel >= static_cast<int>(entries_.size()))
      return false;
    // The ten symbols of the page at zoom 1, side by side.
    const BuildingState& s = entries_[static_cast<size_t>(sel)];
    for (int digit = 0; digit < 10; ++digit) {
      const uint16_t word = SymbolForDigit(s, digit);
      std::vector<uint32_t> px;
      int w = 0, h = 0;
      if (word == kCellEmpty ||
          p_.display->DrawSymbolToDevice(kPseudoViewFirst + 1, word, 0, kCellEmpty, px, w, h) != 0)
        continue;
      const int left = digit * (w + 4), top = std::max(0, (r.height - h) / 2);
      for (int y = 0; y < h && top + y < r.height; ++y)
        for (int x = 0; x < w && left + x < r.width; ++x)
          (*r.pixels)[size_t(top + y) * size_t(r.width) + size_t(left + x)] =
              0xFF000000u | px[size_t(y) * size_t(w) + size_t(x)];
    }
    return true;
  }
  int helpTopic() const override { return kHelpBuildingChoice; }

 private:
  Program& p_;
  BuildingState state_;
  std::vector<BuildingState> entries_;
};

DialogTemplate makeBuildingChoice() {
  DialogTemplate t{kBuildingChoiceDialog, 460, 250, u"", {}};
  t.controls.push_back({kCtlChoiceList, ControlKind::ListBox, 8, 8, 444, 170, kStyleFixedFont, u""});
  t.controls.push_back({kCtlChoicePicture, ControlKind::Picture, 8, 184, 444, 40, 0, u""});
  t.controls.push_back({1, ControlKind::DefaultButton, 8, 230, 50, 14, 0, u""});
  t.controls.push_back({2, ControlKind::Button, 64, 230, 50, 14, 0, u""});
  t.controls.push_back({100, ControlKind::Button, 402, 230, 50, 14, 0, u""});
  return t;
}

}  // namespace

void Program::registerBuildingCommands() {
  // The building-symbol choice (304): every page of every set.
  commands_[304] = [this] {
    DialogFramework& fw = messages.dialogs();
    if (!fw.templates().find(kBuildingChoiceDialog)) fw.templates().add(makeBuildingChoice());
    BuildingChoiceDialog d(*this, buildingState());
    fw.run(DialogOwner::Default, kBuildingChoiceDialog, &d);
    if (!d.accepted) return;
    buildingState() = d.chosen;
    buildingChanged();
  };
  auto change = [this](std::function<void(BuildingState&)> f) {
    return [this, f] {
      f(buildingState());
      buildingChanged();
    };
  };
  commands_[532] = change([](BuildingState& s) { s.advance = !s.advance; });
  commands_[533] = commands_[532];
  commands_[593] = change([](BuildingState& s) { nextBuildingPage(s, 1); });
  commands_[594] = change([](BuildingState& s) { nextBuildingPage(s, -1); });
  commands_[595] = change([](BuildingState& s) { nextTrackKind(s, 1); });
  commands_[596] = change([](BuildingState& s) { nextTrackKind(s, -1); });
  commands_[597] = change([](BuildingState& s) { nextBuildingSet(s, 1); });
  commands_[598] = change([](BuildingState& s) { nextBuildingSet(s, -1); });
  const int choiceKinds[] = {1, 9, 15, 13};
  for (int i = 0; i < 4; ++i)
    commands_[599 + i] = change([k = choiceKinds[i]](BuildingState& s) {
      s.set = 0;
      s.kind = k;
    });
  // 592 from a key or menu: mouse building with the entry chosen last
  // (the status window's symbol bar chooses the entry under the pointer).
  commands_[592] = [this] { chooseMouseSymbol(lastMouseEntry_ >= 0 ? lastMouseEntry_ : 1); };
  commands_[603] = change([](BuildingState& s) { s.set = 2; });
  commands_[604] = change([](BuildingState& s) { s.set = 3; });

  // The area-building commands of the Edit menu. Those that work on the
  // selection need it shown; without it (a key while the menu item is of no
  // use) they sound the refusal and do nothing.
  auto context = [this] {
    return AreaDialogContext{messages.dialogs(), messages, options, [this](int topic) { showHelp(topic); }};
  };
  auto activeView = [this]() -> const View* {
    return views && display && editLog && views->active() >= 0 ? display->view(views->active()) : nullptr;
  };
  auto report = [this](AreaMessageRef m) {
    if (m.message) messages.error(m.message, m.text);
  };
  auto shownSelection = [this](CopyBox& box) {
    if (!editLog || !selectionBox(box)) {
      refusalSound();
      return false;
    }
    return true;
  };
  // 315: a line from the selection's first corner to its second one, or,
  // with the selection hidden, from its first corner to the cursor; on the
  // active view's level.
  commands_[315] = [this, context, activeView, report] {
    const View* v = activeView();
    if (!v) return;
    const int level = v->level;
    const Selection& sel = views->selection();
    const int x1 = sel.visible ? sel.second.x : v->cursorX, y1 = sel.visible ? sel.second.y : v->cursorY;
    AreaDialogContext ctx = context();
    const std::optional<LineParams> p = runLineBuildDialog(ctx);
    if (!p) return;
    report(lineMessage(buildLineRoute(*editLog, sel.first.x, sel.first.y, x1, y1, level, *p, &buildLine)));
  };
  // 316: track of one kind becomes another kind in the selection.
  commands_[316] = [this, context, shownSelection, report] {
    CopyBox box;
    if (!shownSelection(box)) return;
    AreaDialogContext ctx = context();
    const std::optional<ConvertParams> p = runConvertRouteDialog(ctx);
    if (p) report(convertMessage(convertTrack(*editLog, box, *p).code));
  };
  // 317: the landscape fill of a rectangle (the shown selection's, else the
  // stored one) on the active view's level.
  commands_[317] = [this, context, activeView, report] {
    const View* v = activeView();
    if (!v) return;
    const int level = v->level;
    std::optional<std::array<int, 4>> area;
    CopyBox box;
    if (selectionBox(box))
      area = std::array<int, 4>{std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2) + 1,
                                std::max(box.y1, box.y2) + 1};
    AreaDialogContext ctx = context();
    const std::optional<AreaFillParams> p = runAreaBuildingDialog(ctx, area);
    if (!p) return;
    // The fill's own generator: the simulation's random numbers stay as they are.
    const FillResult r = fillLandscape(*editLog, *p, level, static_cast<uint32_t>(std::random_device{}()));
    if (r.code == 1)
      report({kMessageAreaNothing, kTextNoShares});
    else if (r.code == 3)
      report({kMessageNoMemory, kTextNoMemory});
  };
  // 318: every empty cell of the selection gets a symbol of the current page.
  auto fillChoice = std::make_shared<FillChoice>();
  commands_[318] = [this, context, shownSelection, report, fillChoice] {
    CopyBox box;
    if (!shownSelection(box)) return;
    AreaDialogContext ctx = context();
    const std::optional<FillChoice> c = runFillSymbolDialog(ctx, *fillChoice);
    if (!c) return;
    *fillChoice = *c;
    report(fillMessage(fillSymbol(*editLog, box, SymbolForDigit(buildingState(), c->digit), c->replaceLandscape).code));
  };
  // 319, 320 and 510, 511: the selection's content moves by an offset (the
  // last 319 / 320 offsets are offered again); the selection moves with it.
  auto transfer = [this, report](const CopyBox& box, const TransferChoice& t) {
    const TransferResult r = transferArea(*editLog, &trains(), box, t.dx, t.dy, t.dl);
    if (r.code == 7) return false;
    if (r.code == 8) {
      messages.error(r.copy.message, copyRefusalText(texts, r.copy));
      return false;
    }
    if (r.code == 6 && r.paste.code == kPasteRefused) {
      messages.error(r.paste.message, pasteIssuesText(texts, r.paste));
      return false;
    }
    if (r.code != 0) {
      report(transferMessage(r));
      return false;
    }
    const Selection& sel = views->selection();
    auto moved = [&t](GridPos p) {
      return GridPos{p.x + t.dx, p.y + t.dy, std::clamp(p.level + t.dl, kLevelLowest, 0)};
    };
    views->setSelection(moved(sel.first), moved(sel.second), true);
    return true;
  };
  auto lastOffsets = std::make_shared<std::array<TransferChoice, 2>>();
  for (int levels = 0; levels < 2; ++levels) {
    commands_[319 + levels] = [context, shownSelection, transfer, lastOffsets, levels] {
      CopyBox box;
      if (!shownSelection(box)) return;
      AreaDialogContext ctx = context();
      TransferChoice& last = (*lastOffsets)[size_t(levels)];
      const std::optional<TransferChoice> t = runAreaTransferDialog(ctx, levels == 1, last);
      if (!t) return;
      last = *t;
      transfer(box, *t);
    };
  }
  // 510 / 511: one level up / down, without a dialog; the active view
  // follows so that the content stays in sight.
  for (int step : {1, -1}) {
    commands_[step > 0 ? 510 : 511] = [this, shownSelection, transfer, step] {
      CopyBox box;
      if (!shownSelection(box)) return;
      const int slot = views->active();
      if (transfer(box, TransferChoice{0, 0, step}) && slot >= 0) {
        if (step > 0)
          views->levelUp(slot);
        else
          views->levelDown(slot);
      }
    };
  }
}

}  // namespace velk
