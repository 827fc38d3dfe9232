/*
 * Edits one of the layout's four graphic-file lists in a dialog. The entries are copied from the
 * layout into a working vector, shown with a number prefix from graphicListNumber, and changed
 * there by choosing a file or clearing an entry. Only OK writes back, through store, which cleans
 * each entry with cleanGraphicFileName and copies it into the layout when it differs.
 * runGraphicListDialog registers the template on first use, runs the dialog and reports whether
 * any entry was written.
 */
#include "program/commands/graphic_lists.h"

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextEmptyEntry = 11730;
// 18782 choose, 18783 empty, 18784 file dialog title, 18785 its filter.
constexpr int kTextChoose = 18782, kTextClear = 18783, kTextFileTitle = 18784, kTextFileFilter = 18785;
constexpr int kCaptions = 1120;  // 1120..1123, by the list

bool breaksName(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

DialogTemplate listTemplate() {
  constexpr int w = 300, h = 232;
  TemplateBuilder b(kGraphicListDialog, w, h);
  b.listBox(kCtlGraphicList, 8, 8, 284, 180, kStyleFixedFont)
      .button(kCtlGraphicChoose, 8, 192, 140)
      .button(kCtlGraphicClear, 152, 192, 140);
  addDialogButtons(b, w, h);
  return b.build();
}

// Ignoring case and leading blanks.
bool sameName(const std::u16string& a, const std::u16string& b) {
  // Both names are viewed past their leading blanks and upper-cased before comparing, so "
  // Map.uzg" and "map.UZG" count as the same.
  const std::u16string_view x = std::u16string_view(a).substr(blankPrefixLength(a));
  const std::u16string_view y = std::u16string_view(b).substr(blankPrefixLength(b));
  return upperCased(x) == upperCased(y);
}

class ListDialog : public DialogProcedure {
 public:
  ListDialog(GraphicListContext& ctx, GraphicList list)
      : ctx_(ctx), list_(list), entries_(graphicListEntries(ctx.layout, list)) {}
  bool changed = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    // The caption text is found by offsetting from the list's command, e.g. Extra (483) gives 1120
    // + 483 - 480 = 1123.
    c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(kCaptions + static_cast<int>(list_) - 480))));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setText(kCtlGraphicChoose, t.text(kTextChoose));
    c.setText(kCtlGraphicClear, t.text(kTextClear));
    // Without a file-dialog callback the Choose button is disabled, and choose returns at once in
    // that case, so a double click does nothing either.
    c.setEnabled(kCtlGraphicChoose, static_cast<bool>(ctx_.chooseFile));
    fillList(c, 0);
    c.focus(kCtlGraphicList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // The selection is read once for every command and is -1 when nothing is selected, which
    // Choose, double click (code 2) and Clear all ignore.
    const int n = c.selection(kCtlGraphicList);
    if (id == kCtlGraphicChoose || (id == kCtlGraphicList && code == 2)) {
      if (n >= 0) choose(c, n);
    } else if (id == kCtlGraphicClear) {
      if (n < 0) return;
      entries_[static_cast<size_t>(n)].clear();
      fillList(c, n);
    } else if (id == kCtlDialogOk) {
      store();
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpGraphicLists);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpGraphicLists; }

 private:
  void fillList(DialogControls& c, int selected) {
    const std::u16string empty = ctx_.dialogs.texts().text(kTextEmptyEntry);
    c.clearEntries(kCtlGraphicList);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const std::u16string& e = entries_[i];
      // Each line is the number prefix plus the name, or the empty-entry text for an empty name;
      // the item's data is its index in entries_.
      c.addEntry(kCtlGraphicList, graphicListNumber(list_, static_cast<int>(i)) + (e.empty() ? empty : e),
                 static_cast<int64_t>(i));
    }
    c.select(kCtlGraphicList, selected);
  }

  // The file's name without its folder goes into the entry: the lists hold
  // names only, the files are looked for in the program's folders.
  void choose(DialogControls& c, int n) {
    if (!ctx_.chooseFile) return;
    FileChoice choice;
    choice.titleText = kTextFileTitle;
    choice.filterText = kTextFileFilter;
    choice.helpTopic = kHelpGraphicLists;
    choice.pathKind = 0;
    choice.defaultExt = graphicListExtension(list_);
    // The current entry is the file dialog's starting name, and choice.fileName is read back
    // afterwards as the chosen file.
    choice.fileName = entries_[static_cast<size_t>(n)];
    if (ctx_.chooseFile(choice) != kFileChosen) return;
    // Both slash kinds count as folder separators, so "x\y/pic.nfz" gives "pic.nfz"; a name with
    // neither is kept whole.
    const size_t slash = choice.fileName.find_last_of(u"/\\");
    entries_[static_cast<size_t>(n)] =
        slash == std::u16string::npos ? choice.fileName : choice.fileName.substr(slash + 1);
    fillList(c, n);
  }

  void store() {
    std::vector<std::u16string>& stored = graphicListEntries(ctx_.layout, list_);
    const std::u16string ext = graphicListExtension(list_);
    for (size_t i = 0; i < entries_.size() && i < stored.size(); ++i) {
      const std::u16string name = cleanGraphicFileName(entries_[i], ext);
      // A cleaned name that matches the stored one except for case or leading blanks is not
      // written and does not set changed.
      if (sameName(name, stored[i])) continue;
      stored[i] = name;
      changed = true;
    }
  }

  GraphicListContext& ctx_;
  GraphicList list_;
  std::vector<std::u16string> entries_;  // the working copy; stored on OK
};

}  // namespace

// Pictures, SymbolSets and Extra map to their own vectors; First, and any value outside the enum,
// falls through to vehicleGraphics.
std::vector<std::u16string>& graphicListEntries(GeneralSettings& layout, GraphicList list) {
  switch (list) {
    case GraphicList::Pictures: return layout.pictureFiles;
    case GraphicList::SymbolSets: return layout.symbolSets;
    case GraphicList::Extra: return layout.extraGraphics;
    case GraphicList::First: break;
  }
  return layout.vehicleGraphics;
}

std::u16string graphicListExtension(GraphicList list) {
  switch (list) {
    case GraphicList::Pictures: return u"nfz";
    case GraphicList::SymbolSets: return u"uz1";
    default: return u"uzg";
  }
}

std::u16string graphicListNumber(GraphicList list, int index) {
  switch (list) {
    case GraphicList::SymbolSets:
      // Symbol sets are numbered in groups of 20 under a letter: index 0 gives "A 1: ", index 19
      // "A20: ", and index 25 gives 'A' + 1 and 25 % 20 + 1, so "B 6: ".
      return format(u"%c%2u: ", static_cast<int>(u'A' + index / 20), static_cast<unsigned>(index % 20 + 1));
    case GraphicList::Pictures: return format(u"%2u: ", static_cast<unsigned>(index + 1));
    case GraphicList::Extra: return format(u"%3d: ", index + 1);
    case GraphicList::First: break;
  }
  return format(u"%3u: ", static_cast<unsigned>(index + 1));
}

std::u16string cleanGraphicFileName(std::u16string_view name, std::u16string_view extension) {
  std::u16string s(name);
  for (char16_t& c : s)
    if (breaksName(c)) c = u' ';
  removeLeadingBlanks(s);
  // Example with extension "uzg": "  map ; old" loses its leading blanks, is cut before ";" to
  // "map ", loses the trailing blank and, having no point, becomes "map.uzg"; "map.png" keeps its
  // own extension.
  const size_t cut = s.find_first_of(u",;");
  if (cut != std::u16string::npos) s.resize(cut);
  while (!s.empty() && isBlank(s.back())) s.pop_back();
  if (s.empty()) return s;
  if (s.find(u'.') == std::u16string::npos) {
    s += u'.';
    s += extension;
  }
  // The length limit is applied after the extension is added, so a long name can lose part of its
  // extension.
  if (s.size() > kMaxListName) s.resize(kMaxListName);
  return s;
}

bool runGraphicListDialog(GraphicListContext& ctx, GraphicList list) {
  if (!ctx.dialogs.templates().find(kGraphicListDialog)) ctx.dialogs.templates().add(listTemplate());
  ListDialog d(ctx, list);
  ctx.dialogs.run(DialogOwner::Default, kGraphicListDialog, &d);
  // changed is set only by store, which runs only on OK, so Cancel returns false.
  return d.changed;
}

}  // namespace velk
