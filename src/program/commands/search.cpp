/*
 * Runs the text and symbol search dialogs and the searches behind them, and keeps their settings
 * in the options file. Each run function loads its settings from a raw option string ("E" or
 * "SuchSym"), lets the dialog edit them, writes them back on OK and then searches; repeatSearch
 * reloads the same strings and searches from the cursor without a dialog. Both kinds of search go
 * through searchWithQuestion, which shows a busy note around each attempt and, after a miss from
 * the cursor, asks whether to start again from the beginning. Text search scans one provider's
 * objects for the earliest match in searchOrder, while symbol search calls the context's
 * findSymbol.
 */
#include "program/commands/search.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionText = 18540, kCaptionSymbol = 18552;
constexpr int kTextSearching = 18548;
constexpr int kTextNotFound = 18550, kTextNotFoundAfter = 18551;
constexpr int kSymbolNotFound = 18554, kSymbolNotFoundAfter = 18555;
constexpr int kTextWarningCaption = 8020;
// Labels 18571..18584 of the two dialogs.
constexpr int kLabelFor = 18571, kLabelObjects = 18572, kLabelTexts = 18573, kLabelInfo = 18574, kLabelNames = 18575,
              kLabelStart = 18576, kLabelFromStart = 18577, kLabelFromCursor = 18578, kLabelCase = 18579,
              kLabelFold = 18580, kLabelWords = 18581, kLabelSymbol = 18582, kLabelAtCursor = 18583,
              kLabelAllLevels = 18584;
constexpr int kTextNoPattern = 18585, kTextBadSymbol = 18586;

// The object kind and the start point form two radio groups, each starting with kStyleGroupStart
// so they work independently; 190 to 192 are the label and the two frames titled in onInit.
DialogTemplate textTemplate() {
  TemplateBuilder b(kDialogTextSearch, 240, 176);
  b.label(190, 8, 10, 60, 10)
      .comboBox(kCtlSearchText, 72, 8, 160)
      .frame(191, 8, 26, 112, 52)
      .radioButton(kCtlSearchTexts, 14, 38, 104, 10, kStyleGroupStart)
      .radioButton(kCtlSearchInfo, 14, 50, 104)
      .radioButton(kCtlSearchNames, 14, 62, 104)
      .frame(192, 124, 26, 108, 52)
      .radioButton(kCtlSearchFromStart, 130, 38, 100, 10, kStyleGroupStart)
      .radioButton(kCtlSearchFromCursor, 130, 50, 100)
      .checkBox(kCtlSearchCase, 8, 86, 224)
      .checkBox(kCtlSearchFold, 8, 100, 224)
      .checkBox(kCtlSearchWords, 8, 114, 224);
  addDialogButtons(b, 240, 176);
  return b.build();
}

// Uses the same start-point ids as the text dialog, and its frame 192 gets the same start label.
DialogTemplate symbolTemplate() {
  TemplateBuilder b(kDialogSymbolSearch, 240, 124);
  b.label(190, 8, 10, 120, 10)
      .edit(kCtlSymbolWord, 132, 8, 40)
      .button(kCtlSymbolAtCursor, 8, 24, 120)
      .frame(192, 8, 42, 224, 40)
      .radioButton(kCtlSearchFromStart, 14, 54, 210, 10, kStyleGroupStart)
      .radioButton(kCtlSearchFromCursor, 14, 66, 210)
      .checkBox(kCtlSymbolAllLevels, 8, 88, 224);
  addDialogButtons(b, 240, 124);
  return b.build();
}

void setButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

// A symbol word in hexadecimal: 1 to 4 digits, not the empty cell.
bool readSymbolWord(const std::u16string& s, uint16_t& out) {
  // Leading and trailing spaces are trimmed, while inner spaces fail as non-hex digits. Example: "
  // 1a2 " reads as 0x01A2, "12345" fails as too long, and "" or "   " fails as empty.
  size_t p = 0, e = s.size();
  while (p < e && s[p] == u' ') ++p;
  while (e > p && s[e - 1] == u' ') --e;
  if (e == p || e - p > 4) return false;
  unsigned v = 0;
  for (size_t i = p; i < e; ++i) {
    const char16_t ch = s[i];
    int d = ch >= u'0' && ch <= u'9'   ? ch - u'0'
            : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
            : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                                       : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  // Refusing 0xC000 keeps a typed word apart from the no-word value that the rest of this file
  // checks for.
  if (v == 0xC000) return false;  // word 0 is a track form and can be searched
  out = static_cast<uint16_t>(v);
  return true;
}

// Any letter other than the texts and info letters falls to the mark-names provider; the returned
// function is empty when the context has no such provider.
std::function<std::vector<TextObject>()> providerOf(const SearchContext& ctx, char16_t kind) {
  return kind == kObjectsTexts ? ctx.layoutTexts : kind == kObjectsInfo ? ctx.infoPoints : ctx.markNames;
}

// The first kind that exists, preferring the given one.
char16_t availableKind(const SearchContext& ctx, char16_t wanted) {
  // If none of the three providers exists, the wanted kind is returned unchanged and all three
  // radio buttons end up disabled.
  if (providerOf(ctx, wanted)) return wanted;
  for (char16_t k : {kObjectsTexts, kObjectsInfo, kObjectsNames})
    if (providerOf(ctx, k)) return k;
  return wanted;
}

// Writes to the caller's settings only on OK, so Cancel leaves them as loaded; accepted tells the
// run function whether to save and search.
class TextSearchDialog : public DialogProcedure {
 public:
  TextSearchDialog(SearchContext& ctx, TextSearchSettings& s) : ctx_(ctx), s_(s) {}
  bool accepted = false;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kCaptionText));
    c.setText(190, t.text(kLabelFor));
    c.setText(191, t.text(kLabelObjects));
    c.setText(192, t.text(kLabelStart));
    c.setText(kCtlSearchTexts, t.text(kLabelTexts));
    c.setText(kCtlSearchInfo, t.text(kLabelInfo));
    c.setText(kCtlSearchNames, t.text(kLabelNames));
    c.setText(kCtlSearchFromStart, t.text(kLabelFromStart));
    c.setText(kCtlSearchFromCursor, t.text(kLabelFromCursor));
    c.setText(kCtlSearchCase, t.text(kLabelCase));
    c.setText(kCtlSearchFold, t.text(kLabelFold));
    c.setText(kCtlSearchWords, t.text(kLabelWords));
    setButtons(c, t);
    // Empty history slots are skipped, so the drop-down holds only texts that were really used.
    for (const std::u16string& s : ctx_.options.searchTexts)
      if (!s.empty()) c.addEntry(kCtlSearchText, s);
    c.setText(kCtlSearchText, s_.text);
    c.setTextLimit(kCtlSearchText, static_cast<int>(kMaxFoldedPattern));
    const int kinds[3] = {kCtlSearchTexts, kCtlSearchInfo, kCtlSearchNames};
    const char16_t letters[3] = {kObjectsTexts, kObjectsInfo, kObjectsNames};
    const char16_t kind = availableKind(ctx_, s_.objects);
    // Buttons for missing providers are disabled, and the check goes to availableKind's choice, so
    // a missing preferred kind falls back to one that exists.
    for (int i = 0; i < 3; ++i) {
      c.setEnabled(kinds[i], static_cast<bool>(providerOf(ctx_, letters[i])));
      c.setChecked(kinds[i], letters[i] == kind);
    }
    c.setChecked(s_.fromCursor ? kCtlSearchFromCursor : kCtlSearchFromStart, true);
    c.setChecked(kCtlSearchCase, s_.matchCase);
    c.setChecked(kCtlSearchFold, s_.fold);
    c.setChecked(kCtlSearchWords, s_.wholeWords);
    c.focus(kCtlSearchText);
    c.selectAllText(kCtlSearchText);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      const std::u16string text = c.text(kCtlSearchText);
      // A text of only spaces counts as empty and is refused with the focus back on the field, and
      // the dialog stays open.
      if (text.find_first_not_of(u' ') == std::u16string::npos) {
        ctx_.messages.error(383, kTextNoPattern);
        c.focus(kCtlSearchText);
        return;
      }
      s_.text = text;
      // When neither info nor names is checked, the kind is texts.
      s_.objects = c.checked(kCtlSearchInfo)    ? kObjectsInfo
                   : c.checked(kCtlSearchNames) ? kObjectsNames
                                                : kObjectsTexts;
      s_.fromCursor = c.checked(kCtlSearchFromCursor);
      s_.matchCase = c.checked(kCtlSearchCase);
      s_.fold = c.checked(kCtlSearchFold);
      s_.wholeWords = c.checked(kCtlSearchWords);
      accepted = true;
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpTextSearch);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTextSearch; }

 private:
  SearchContext& ctx_;
  TextSearchSettings& s_;
};

// Like the text dialog, it changes the settings only on OK and reports this through accepted.
class SymbolSearchDialog : public DialogProcedure {
 public:
  SymbolSearchDialog(SearchContext& ctx, SymbolSearchSettings& s) : ctx_(ctx), s_(s) {}
  bool accepted = false;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kCaptionSymbol));
    c.setText(190, t.text(kLabelSymbol));
    c.setText(192, t.text(kLabelStart));
    c.setText(kCtlSymbolAtCursor, t.text(kLabelAtCursor));
    c.setText(kCtlSearchFromStart, t.text(kLabelFromStart));
    c.setText(kCtlSearchFromCursor, t.text(kLabelFromCursor));
    c.setText(kCtlSymbolAllLevels, t.text(kLabelAllLevels));
    setButtons(c, t);
    // A stored word comes first, and otherwise the symbol under the cursor. When both are 0xC000
    // the field starts empty. Example: stored 0xC000 with 0x012F at the cursor shows "012F".
    const uint16_t word = s_.word != 0xC000 ? s_.word : ctx_.symbolAtCursor;
    c.setText(kCtlSymbolWord, word != 0xC000 ? format(u"%04X", word) : std::u16string());
    c.setTextLimit(kCtlSymbolWord, 4);
    // Disabled when the cursor holds 0xC000, because pressing it would enter a word that
    // readSymbolWord refuses.
    c.setEnabled(kCtlSymbolAtCursor, ctx_.symbolAtCursor != 0xC000);
    c.setChecked(s_.fromCursor ? kCtlSearchFromCursor : kCtlSearchFromStart, true);
    c.setChecked(kCtlSymbolAllLevels, s_.allLevels);
    c.focus(kCtlSymbolWord);
    c.selectAllText(kCtlSymbolWord);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlSymbolAtCursor) {
      // Only fills the field; the search still needs OK, which parses the text again.
      c.setText(kCtlSymbolWord, format(u"%04X", ctx_.symbolAtCursor));
    } else if (id == kCtlDialogOk) {
      uint16_t word = 0;
      if (!readSymbolWord(c.text(kCtlSymbolWord), word)) {
        ctx_.messages.error(378, kTextBadSymbol);
        c.focus(kCtlSymbolWord);
        c.selectAllText(kCtlSymbolWord);
        return;
      }
      s_.word = word;
      s_.fromCursor = c.checked(kCtlSearchFromCursor);
      s_.allLevels = c.checked(kCtlSymbolAllLevels);
      accepted = true;
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpSymbolSearch);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSymbolSearch; }

 private:
  SearchContext& ctx_;
  SymbolSearchSettings& s_;
};

// The search itself, shared by both kinds: from the cursor a miss asks
// whether to start again from the beginning.
struct Flow {
  // The busy note's title, the warning's message id and text for a miss, and the text of the
  // question asked after a miss from the cursor.
  int title, notFoundMessage, notFoundText, notFoundAfterText;
};

std::optional<GridPos> searchWithQuestion(
    SearchContext& ctx, const Flow& f, bool fromCursor,
    const std::function<std::optional<GridPos>(const std::optional<GridPos>&)>& find) {
  // Each attempt is wrapped in the busy note; either callback may be empty and is then skipped.
  auto run = [&](const std::optional<GridPos>& after) {
    if (ctx.openInfo) ctx.openInfo(kTextSearching, f.title);
    std::optional<GridPos> hit = find(after);
    if (ctx.closeInfo) ctx.closeInfo();
    return hit;
  };
  // From the cursor, only hits after the cursor's cell count; otherwise the search covers the
  // whole order.
  if (std::optional<GridPos> hit = run(fromCursor ? std::optional<GridPos>(ctx.cursor) : std::nullopt)) return hit;
  if (fromCursor) {
    const std::u16string question = ctx.dialogs.texts().text(static_cast<uint32_t>(f.notFoundAfterText));
    // Any answer other than yes ends the search without the not-found warning.
    if (ctx.messages.questionWithCaption(374, kTextWarningCaption, question) != kAnswerYes) return std::nullopt;
    if (std::optional<GridPos> hit = run(std::nullopt)) return hit;
  }
  // Reached after a miss from the start, or after a second miss once the search has started again.
  ctx.messages.warning(f.notFoundMessage, f.notFoundText);
  return std::nullopt;
}

// The objects are fetched once and used by both attempts; a missing provider gives an empty list
// and so a miss.
std::optional<GridPos> textSearchFrom(SearchContext& ctx, const TextSearchSettings& s, bool fromCursor) {
  const auto provider = providerOf(ctx, s.objects);
  const std::vector<TextObject> objects = provider ? provider() : std::vector<TextObject>();
  return searchWithQuestion(
      ctx, {kCaptionText, 375, kTextNotFound, kTextNotFoundAfter}, fromCursor,
      [&](const std::optional<GridPos>& after) { return findText(objects, s, after, ctx.folding); });
}

std::optional<GridPos> symbolSearchFrom(SearchContext& ctx, const SymbolSearchSettings& s, bool fromCursor) {
  // Without a findSymbol callback nothing is searched and no message is shown.
  if (!ctx.findSymbol) return std::nullopt;
  // An empty level means every level; otherwise only the cursor's level is searched.
  const std::optional<int> level = s.allLevels ? std::nullopt : std::optional<int>(ctx.cursor.level);
  return searchWithQuestion(ctx, {kCaptionSymbol, 399, kSymbolNotFound, kSymbolNotFoundAfter}, fromCursor,
                            [&](const std::optional<GridPos>& after) { return ctx.findSymbol(s.word, after, level); });
}

// The text goes to the front of the last 20 texts (once).
void rememberText(Options& o, const std::u16string& text) {
  auto& list = o.searchTexts;
  // A new text replaces the last entry instead. Example: with [a,b,c,...] the text c gives
  // [c,a,b,...], and a new text z gives [z,a,b,...] with the old last entry gone. The list must
  // not be empty, because end()-1 is used.
  auto it = std::find(list.begin(), list.end(), text);
  if (it == list.end()) it = list.end() - 1;
  std::rotate(list.begin(), it, it + 1);
  list.front() = text;
}

}  // namespace

// Reads the kind letter, then P for from the cursor (anything else means from the start), then any
// of G, D and W for match case, fold and whole words. Only the info and names letters are taken,
// so any other first letter keeps the default kind. Example: a kind letter followed by "PGW" gives
// from the cursor, match case and whole words, with fold off.
TextSearchSettings textSearchFromOption(const std::u16string& e) {
  TextSearchSettings s;
  if (!e.empty() && (e[0] == kObjectsInfo || e[0] == kObjectsNames)) s.objects = e[0];
  s.fromCursor = e.size() > 1 && e[1] == u'P';
  const std::u16string rest = e.size() > 2 ? e.substr(2) : std::u16string();
  s.matchCase = rest.find(u'G') != std::u16string::npos;
  s.fold = rest.find(u'D') != std::u16string::npos;
  s.wholeWords = rest.find(u'W') != std::u16string::npos;
  return s;
}

std::u16string textSearchOption(const TextSearchSettings& s) {
  // Writes the form that textSearchFromOption reads, using A for from the start.
  std::u16string e{s.objects, s.fromCursor ? u'P' : u'A'};
  if (s.matchCase) e += u'G';
  if (s.fold) e += u'D';
  if (s.wholeWords) e += u'W';
  return e;
}

// Needs exactly seven characters: four hex digits, a comma, P for from the cursor, and E for the
// cursor's level only. Example: "01A2,PG" gives word 0x01A2, from the cursor, all levels; any
// other shape keeps the defaults.
SymbolSearchSettings symbolSearchFromOption(const std::u16string& text) {
  SymbolSearchSettings s;
  uint16_t word = 0;
  if (text.size() == 7 && text[4] == u',' && readSymbolWord(text.substr(0, 4), word)) {
    s.word = word;
    s.fromCursor = text[5] == u'P';
    s.allLevels = text[6] != u'E';
  }
  return s;
}

std::u16string symbolSearchOption(const SymbolSearchSettings& s) {
  // With no word stored the option is empty, which symbolSearchFromOption treats as malformed and
  // so leaves at the defaults.
  if (s.word == 0xC000) return {};
  return format(u"%04X,", s.word) + std::u16string{s.fromCursor ? u'P' : u'A', s.allLevels ? u'G' : u'E'};
}

// Packs a cell into one sortable key: the level (negated, so 0 comes first, then -1 and so on),
// above the row, above the column. Row and column must fit in 15 bits (0..32767) or they overlap.
// Example: level -1, row 2, column 3 gives (1<<30)|(2<<15)|3 = 1073807363.
int64_t searchOrder(const GridPos& p) {
  return (static_cast<int64_t>(-p.level) << 30) | (static_cast<int64_t>(p.y) << 15) | static_cast<int64_t>(p.x);
}

// Keeps the match with the smallest key above after's key, or above -1 when there is no after.
// Objects that cannot beat the current best are skipped before the text comparison, so the order
// of the objects does not matter.
std::optional<GridPos> findText(const std::vector<TextObject>& objects, const TextSearchSettings& s,
                                const std::optional<GridPos>& after, const CharFolding* folding) {
  unsigned flags = 0;
  if (!s.matchCase) flags |= kIgnoreCase;
  // Folding is used only when it is asked for and a folding table exists.
  if (s.fold && folding) flags |= kFoldChars;
  if (s.wholeWords) flags |= kWholeWords;
  const int64_t from = after ? searchOrder(*after) : -1;
  std::optional<GridPos> best;
  for (const TextObject& o : objects) {
    const int64_t key = searchOrder(o.pos);
    if (key <= from || (best && key >= searchOrder(*best))) continue;
    if (searchText(o.text, s.text, flags, s.fold ? folding : nullptr) >= 0) best = o.pos;
  }
  return best;
}

// Settings come from option E and the text from the first history entry, which must exist. Only
// after OK are both saved, the text moved to the front of the history, and the search run; ran
// reports OK, so the caller can tell a cancel from a miss.
std::optional<GridPos> runTextSearch(SearchContext& ctx, bool* ran) {
  if (!ctx.dialogs.templates().find(kDialogTextSearch)) ctx.dialogs.templates().add(textTemplate());
  TextSearchSettings s = textSearchFromOption(ctx.options.raw("E"));
  s.text = ctx.options.searchTexts[0];
  TextSearchDialog d(ctx, s);
  ctx.dialogs.run(DialogOwner::Default, kDialogTextSearch, &d);
  if (ran) *ran = d.accepted;
  if (!d.accepted) return std::nullopt;
  ctx.options.setRaw("E", textSearchOption(s));
  rememberText(ctx.options, s.text);
  return textSearchFrom(ctx, s, s.fromCursor);
}

// Same sequence as runTextSearch but with option SuchSym and no history; ran again reports whether
// OK was pressed.
std::optional<GridPos> runSymbolSearch(SearchContext& ctx, bool* ran) {
  if (!ctx.dialogs.templates().find(kDialogSymbolSearch)) ctx.dialogs.templates().add(symbolTemplate());
  SymbolSearchSettings s = symbolSearchFromOption(ctx.options.raw("SuchSym"));
  SymbolSearchDialog d(ctx, s);
  ctx.dialogs.run(DialogOwner::Default, kDialogSymbolSearch, &d);
  if (ran) *ran = d.accepted;
  if (!d.accepted) return std::nullopt;
  ctx.options.setRaw("SuchSym", symbolSearchOption(s));
  return symbolSearchFrom(ctx, s, s.fromCursor);
}

// Repeats the search from the cursor with the saved settings. With no saved text or word, or no
// last search, it returns nothing and shows no message.
std::optional<GridPos> repeatSearch(SearchContext& ctx, LastSearch last) {
  if (last == LastSearch::Text) {
    TextSearchSettings s = textSearchFromOption(ctx.options.raw("E"));
    s.text = ctx.options.searchTexts[0];
    if (s.text.empty()) return std::nullopt;
    return textSearchFrom(ctx, s, true);
  }
  if (last == LastSearch::Symbol) {
    const SymbolSearchSettings s = symbolSearchFromOption(ctx.options.raw("SuchSym"));
    if (s.word == 0xC000) return std::nullopt;
    return symbolSearchFrom(ctx, s, true);
  }
  return std::nullopt;
}

}  // namespace velk
