/*
 * Implements the scripted platform. Answers queued in HeadlessScript, either by calls or by lines
 * parsed from an answer file, are taken in order by the box, dialog, file and font hosts. Each of
 * those hosts also records a ShownItem. A dialog runs against MemoryControls, an in-memory control
 * set built from its template. The procedure gets onInit, then the scripted actions, then a cancel
 * close if it is still open, then onDestroy. Answers are matched only at the front of the queue,
 * so an answer of the wrong kind stays there until a host of its kind asks for one.
 * HeadlessViewHost keeps the six edit windows as plain structs.
 */
#include "frame/platform/headless/headless_platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "base/utf.h"

namespace velk {

namespace {

// Controls of a dialog as plain state, built from its template.
class MemoryControls : public DialogControls {
 public:
  // A null template gives no controls and an empty caption. Each template control becomes a State
  // under its id, and order_ keeps template order for tab moves and for joining labels. A
  // duplicate id reuses one State but appears twice in order_.
  explicit MemoryControls(const DialogTemplate* t) {
    if (!t) return;
    caption_ = t->caption;
    for (const ControlTemplate& c : t->controls) {
      State& s = controls_[c.id];
      s.kind = c.kind;
      s.text = c.text;
      s.visible = !(c.style & kStyleHidden);
      order_.push_back(c.id);
    }
  }

  bool has(int id) const override { return controls_.count(id) != 0; }
  void setCaption(const std::u16string& text) override { caption_ = text; }
  void setText(int id, const std::u16string& text) override {
    if (State* s = find(id)) {
      // A limit of 0 means no limit; otherwise the text is cut, e.g. limit 3 turns "abcde" into
      // "abc".
      s->text = s->limit > 0 && static_cast<int>(text.size()) > s->limit ? text.substr(0, s->limit) : text;
    }
  }
  std::u16string text(int id) const override {
    const State* s = find(id);
    return s ? s->text : std::u16string();
  }
  void setTextLimit(int id, int characters) override {
    if (State* s = find(id)) s->limit = characters;
  }
  void selectAllText(int) override {}
  int caretPosition(int id) const override {
    const State* s = find(id);
    // A caret of -1 means the end of the text, so "abc" with no caret set reports 3; an unknown
    // control reports 0.
    return s ? (s->caret < 0 ? static_cast<int>(s->text.size()) : s->caret) : 0;
  }
  void setFont(int, DialogFont) override {}
  void setCustomFont(int id, const FontSpec& font) override {
    // Only fonts for existing controls are kept; run() copies them into ShownItem::fonts.
    if (has(id)) fonts_[id] = font;
  }
  const std::map<int, FontSpec>& fonts() const { return fonts_; }
  void setEnabled(int id, bool enabled) override {
    if (State* s = find(id)) s->enabled = enabled;
  }
  bool enabled(int id) const override {
    const State* s = find(id);
    return s && s->enabled;
  }
  void setChecked(int id, bool checked) override {
    State* s = find(id);
    if (!s) return;
    s->checked = checked;
  }
  bool checked(int id) const override {
    const State* s = find(id);
    return s && s->checked;
  }
  void clearEntries(int id) override {
    if (State* s = find(id)) {
      s->entries.clear();
      s->selection = -1;
    }
  }
  int addEntry(int id, const std::u16string& text, int64_t data) override {
    State* s = find(id);
    if (!s) return -1;
    s->entries.push_back({text, data});
    // Returns the new entry's index, or -1 when the control does not exist.
    return static_cast<int>(s->entries.size()) - 1;
  }
  int entryCount(int id) const override {
    const State* s = find(id);
    return s ? static_cast<int>(s->entries.size()) : 0;
  }
  std::u16string entryText(int id, int index) const override {
    const State* s = find(id);
    return s && index >= 0 && index < static_cast<int>(s->entries.size()) ? s->entries[index].first : u"";
  }
  int64_t entryData(int id, int index) const override {
    const State* s = find(id);
    return s && index >= 0 && index < static_cast<int>(s->entries.size()) ? s->entries[index].second : 0;
  }
  void select(int id, int index) override {
    State* s = find(id);
    if (!s) return;
    // An index out of range clears the selection. A combo box copies the chosen entry into its
    // edit text; clearing the selection leaves that text as it was.
    s->selection = index >= 0 && index < static_cast<int>(s->entries.size()) ? index : -1;
    if (s->kind == ControlKind::ComboBox && s->selection >= 0) s->text = s->entries[s->selection].first;
  }
  int selection(int id) const override {
    const State* s = find(id);
    return s ? s->selection : -1;
  }
  void focus(int id) override { focus_ = id; }
  int focused() const override { return focus_; }
  void repaint(int) override {}
  void end(int code) override {
    // Only the first end counts, so the code stays at whatever the procedure ended with, even if
    // it or run() calls end again.
    if (!ended_) {
      ended_ = true;
      code_ = code;
    }
  }

  void setCaretPosition(int id, int position) override { setCaret(id, position); }
  // The user types a text: in a combo box that clears the chosen entry.
  void typeText(int id, const std::u16string& text) {
    // setText applies the length limit first; only afterwards is a combo box's selection dropped,
    // as typing would do.
    setText(id, text);
    State* s = find(id);
    if (s && s->kind == ControlKind::ComboBox) s->selection = -1;
  }
  void setVisible(int id, bool visible) override {
    if (State* s = find(id)) s->visible = visible;
  }
  bool visible(int id) const override {
    const State* s = find(id);
    return s && s->visible;
  }
  void setSpinRange(int id, int min, int max, int position) override {
    if (State* s = find(id)) {
      s->rangeMin = min;
      s->rangeMax = max;
      s->position = position;
    }
  }
  int nextTabControl(int id) const override {
    auto at = std::find(order_.begin(), order_.end(), id);
    // The search starts just after `id`, or at the first control when `id` is unknown, and wraps
    // round. With order 10, 11, 12 and id 12 it checks 10, then 11, then 12.
    size_t start = at == order_.end() ? 0 : static_cast<size_t>(at - order_.begin()) + 1;
    for (size_t k = 0; k < order_.size(); ++k) {
      int other = order_[(start + k) % order_.size()];
      // at() finds every id here, because each id in order_ was inserted into controls_ by the
      // constructor.
      const State& s = controls_.at(other);
      bool focusable = s.kind != ControlKind::Label && s.kind != ControlKind::Frame && s.kind != ControlKind::Picture &&
                       s.kind != ControlKind::Icon && s.kind != ControlKind::Spin;
      // Returns -1 when no other control is enabled, visible and of a focusable kind.
      if (other != id && focusable && s.enabled && s.visible) return other;
    }
    return -1;
  }

  bool ended() const { return ended_; }
  int code() const { return code_; }
  const std::u16string& caption() const { return caption_; }
  void setCaret(int id, int pos) {
    if (State* s = find(id)) s->caret = pos;
  }
  std::map<int, std::u16string> snapshot() const {
    std::map<int, std::u16string> out;
    for (const auto& [id, s] : controls_) out[id] = s.text;
    return out;
  }
  std::set<int> disabled() const {
    std::set<int> out;
    for (const auto& [id, s] : controls_)
      if (!s.enabled) out.insert(id);
    return out;
  }
  // Joins the visible, non-empty labels in template order with newlines; run() stores this as the
  // dialog's text.
  std::u16string labels() const {
    std::u16string out;
    for (int id : order_) {
      const State& s = controls_.at(id);
      if (s.kind != ControlKind::Label || s.text.empty() || !s.visible) continue;
      if (!out.empty()) out += u'\n';
      out += s.text;
    }
    return out;
  }

 private:
  struct State {
    ControlKind kind = ControlKind::Label;
    std::u16string text;
    // 0: no length limit.
    int limit = 0;
    // -1: the caret is at the end of the text.
    int caret = -1;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    int rangeMin = 0, rangeMax = 100, position = 0;
    std::vector<std::pair<std::u16string, int64_t>> entries;
    int selection = -1;
  };
  State* find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
  }
  const State* find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
  }

  std::u16string caption_;
  std::map<int, State> controls_;
  std::map<int, FontSpec> fonts_;
  std::vector<int> order_;
  int focus_ = -1;
  bool ended_ = false;
  // Stays 2 until end() is called.
  int code_ = 2;
};

// Maps the button words to the box result constants. Any other word must be an integer in full:
// "7" gives 7, "7x" fails because only one character was used, and "x" or an out-of-range number
// makes stoi throw, which reports false.
bool parseButton(const std::string& word, int& out) {
  if (word == "ok")
    out = kBoxOk;
  else if (word == "cancel")
    out = kBoxCancel;
  else if (word == "yes")
    out = kBoxYes;
  else if (word == "no")
    out = kBoxNo;
  else {
    try {
      size_t used = 0;
      out = std::stoi(word, &used);
      return used == word.size();
    } catch (...) {
      return false;
    }
  }
  return true;
}

bool parseKey(const std::string& word, int& out) {
  static const std::map<std::string, int> names = {
      {"up", 0x26},     {"down", 0x28},   {"pageup", 0x21}, {"pagedown", 0x22}, {"home", 0x24},
      {"insert", 0x2D}, {"delete", 0x2E}, {"f1", 0x70},     {"enter", 0x0D},    {"escape", 0x1B}};
  auto it = names.find(word);
  if (it != names.end()) {
    out = it->second;
    return true;
  }
  // Numeric codes go through parseButton, but the button words are refused so that "ok" is not
  // taken as a key. out is still written for them.
  return parseButton(word, out) && word != "ok" && word != "cancel" && word != "yes" && word != "no";
}

bool parseScroll(const std::string& word, int& out) {
  // Codes 4 and 5 have no name, so they cannot be given from a file.
  static const std::map<std::string, int> names = {{"up", 0},       {"down", 1}, {"pageup", 2},
                                                   {"pagedown", 3}, {"top", 6},  {"bottom", 7}};
  auto it = names.find(word);
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

}  // namespace

void HeadlessScript::answerBox(int button) {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::Box;
  a.button = button;
  answers_.push_back(std::move(a));
}

void HeadlessScript::answerDialog(std::vector<DialogAction> actions) {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::Dialog;
  a.actions = std::move(actions);
  answers_.push_back(std::move(a));
}

void HeadlessScript::answerDialog(std::function<void(DialogControls&)> inspect, std::vector<DialogAction> actions) {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::Dialog;
  a.inspect = std::move(inspect);
  a.actions = std::move(actions);
  answers_.push_back(std::move(a));
}

void HeadlessScript::answerFile(std::u16string path) {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::File;
  a.file = std::move(path);
  answers_.push_back(std::move(a));
}

// Leaves `file` empty, which the file dialog takes as cancel.
void HeadlessScript::cancelFile() {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::File;
  answers_.push_back(std::move(a));
}

void HeadlessScript::answerFont(FontSpec font) {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::Font;
  a.font = std::move(font);
  answers_.push_back(std::move(a));
}

// Leaves `font` empty, which chooseFont takes as cancel.
void HeadlessScript::cancelFont() {
  ScriptedAnswer a;
  a.kind = ScriptedAnswer::Kind::Font;
  answers_.push_back(std::move(a));
}

std::optional<ScriptedAnswer> HeadlessScript::next(ScriptedAnswer::Kind kind) {
  // A message box run as a dialog takes box answers too: both are "press a
  // button" to the scripted user.
  if (answers_.empty()) return std::nullopt;
  ScriptedAnswer& front = answers_.front();
  bool fits = front.kind == kind || (kind == ScriptedAnswer::Kind::Dialog && front.kind == ScriptedAnswer::Kind::Box);
  // A front answer of the wrong kind is not consumed; the caller falls back to its default and the
  // answer waits for a request of its kind.
  if (!fits) return std::nullopt;
  ScriptedAnswer a = std::move(front);
  answers_.pop_front();
  return a;
}

// Program steps go into `steps` and answers into the queue as each line is read. The first bad
// line stops loading with "line N: ...", and lines before it stay loaded.
std::string HeadlessScript::load(const std::string& content) {
  std::istringstream in(content);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Drops a trailing carriage return so files with CRLF line ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line.substr(start));
    std::string verb;
    words >> verb;
    auto fail = [&](const std::string& why) { return "line " + std::to_string(lineNo) + ": " + why; };
    if (verb == "key") {
      ProgramStep st;
      st.kind = ProgramStep::Kind::Key;
      if (!(words >> st.key)) return fail("key needs a key name (F3, Ctrl+K, Right, B)");
      steps.push_back(st);
    } else if (verb == "click") {
      ProgramStep st;
      st.kind = ProgramStep::Kind::Click;
      std::string button;
      // The button word is optional; without it the click stays a left click.
      if (!(words >> st.view >> st.x >> st.y) || st.view < 1 || st.view > 6) return fail("click needs VIEW (1-6) X Y");
      if (words >> button) {
        if (button != "left" && button != "right") return fail("click takes the button left or right");
        st.right = button == "right";
      }
      steps.push_back(st);
    } else if (verb == "command") {
      // The step's default kind is Command, so only the number needs setting.
      ProgramStep st;
      if (!(words >> st.command) || st.command <= 0 || st.command > 0xFFFF)
        return fail("command needs a command number");
      steps.push_back(st);
    } else if (verb == "box") {
      std::string w;
      int button = 0;
      if (!(words >> w) || !parseButton(w, button)) return fail("box needs ok, yes, no, cancel or a number");
      answerBox(button);
    } else if (verb == "file") {
      // Takes the rest of the line, with only its leading blanks trimmed, so paths containing
      // spaces work. Only the exact word "cancel" cancels.
      std::string rest;
      std::getline(words, rest);
      size_t p = rest.find_first_not_of(" \t");
      rest = p == std::string::npos ? "" : rest.substr(p);
      if (rest.empty()) return fail("file needs a path or cancel");
      if (rest == "cancel")
        cancelFile();
      else
        answerFile(utf8ToUtf16(rest));
    } else if (verb == "font") {
      std::string first;
      if (!(words >> first)) return fail("font needs a size and a face name, or cancel");
      if (first == "cancel") {
        cancelFont();
        continue;
      }
      int points = 0;
      try {
        size_t used = 0;
        // A size with trailing characters, or one stoi rejects, becomes 0 and is reported by the
        // range check below.
        points = std::stoi(first, &used);
        if (used != first.size()) points = 0;
      } catch (...) {
        points = 0;
      }
      if (points <= 0 || points > 1000) return fail("font needs a size in points first");
      FontSpec f;
      // Starts as plain weight 400 with no italic, underline or strike-out. "font 12 bold Courier
      // New" gives a height of -16, weight 700 and the face "Courier New".
      f.values = {fontHeightForPoints(points), 0, 400, 0, 0, 0};
      std::string w, face;
      while (words >> w) {
        // bold and italic count only before the face name starts. "font 10 Arial bold" gives the
        // face "Arial bold".
        if (face.empty() && w == "bold")
          f.values[2] = 700;
        else if (face.empty() && w == "italic")
          f.values[3] = 1;
        else
          face += (face.empty() ? "" : " ") + w;
      }
      // The words were joined with single spaces, so runs of blanks inside a face collapse. Quotes
      // are removed only when they wrap the whole joined face.
      if (face.size() >= 2 && face.front() == '"' && face.back() == '"') face = face.substr(1, face.size() - 2);
      if (face.empty()) return fail("font needs a face name");
      f.face = utf8ToUtf16(face);
      answerFont(std::move(f));
    } else if (verb == "dialog") {
      std::vector<DialogAction> actions;
      std::string w;
      // Actions are read until the end of the line; one bad action rejects the whole dialog line.
      while (words >> w) {
        DialogAction a;
        if (w == "set") {
          a.kind = DialogAction::Kind::SetText;
          if (!(words >> a.control)) return fail("set needs a control number");
          words >> std::ws;
          std::string text;
          // A quoted text runs to the next quote and may contain spaces; with no closing quote it
          // takes the rest of the line. An unquoted text is a single word.
          if (words.peek() == '"') {
            words.get();
            std::getline(words, text, '"');
          } else {
            words >> text;
          }
          a.text = utf8ToUtf16(text);
        } else if (w == "check" || w == "uncheck") {
          a.kind = w == "check" ? DialogAction::Kind::Check : DialogAction::Kind::Uncheck;
          if (!(words >> a.control)) return fail(w + " needs a control number");
        } else if (w == "select") {
          a.kind = DialogAction::Kind::Select;
          if (!(words >> a.control >> a.value)) return fail("select needs a control and an index");
        } else if (w == "press") {
          a.kind = DialogAction::Kind::Press;
          if (!(words >> a.control)) return fail("press needs a control number");
        } else if (w == "key" || w == "shift+key" || w == "ctrl+key") {
          a.kind = DialogAction::Kind::Key;
          a.modifiers = w == "shift+key" ? kModShift : w == "ctrl+key" ? kModCtrl : 0;
          std::string k;
          if (!(words >> k) || !parseKey(k, a.value))
            return fail("key needs up, down, pageup, pagedown, f1 or a key code");
        } else if (w == "spin") {
          a.kind = DialogAction::Kind::Spin;
          std::string k;
          if (!(words >> a.control >> k) || !parseScroll(k, a.value))
            return fail("spin needs a control and up, down, pageup, pagedown, top or bottom");
        } else if (w == "caret") {
          a.kind = DialogAction::Kind::Caret;
          if (!(words >> a.control >> a.value)) return fail("caret needs a control and a position");
        } else {
          return fail("unknown dialog action '" + w + "'");
        }
        actions.push_back(std::move(a));
      }
      // A "dialog" line with no actions still queues an answer, and that dialog is then closed
      // with cancel.
      answerDialog(std::move(actions));
    } else {
      return fail("unknown answer '" + verb + "'");
    }
  }
  return {};
}

std::string HeadlessScript::loadFile(const std::string& path) {
  // Read in binary so that carriage returns reach load(), which strips them per line.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the answer file " + path;
  std::ostringstream content;
  content << in.rdbuf();
  std::string error = load(content.str());
  return error.empty() ? error : path + ": " + error;
}

std::string takeAnswersOption(std::vector<std::string>& args, HeadlessScript& script) {
  // Only the first --answers option is taken; any later one stays in args.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string path;
    size_t used = 1;
    if (args[i] == "--answers") {
      // When --answers is the last argument, it is left in args and only the error is returned.
      if (i + 1 >= args.size()) return "--answers needs a file name";
      path = args[i + 1];
      used = 2;
    } else if (args[i].rfind("--answers=", 0) == 0) {
      // 10 is the length of "--answers=". An empty value is still erased before the error below.
      path = args[i].substr(10);
    } else {
      continue;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + used));
    if (path.empty()) return "--answers needs a file name";
    return script.loadFile(path);
  }
  return {};
}

const ShownItem* HeadlessScript::findMessage(int number) const {
  for (const ShownItem& s : shown)
    if (s.message.kind != MessageKind::None && s.message.number == number) return &s;
  return nullptr;
}

bool HeadlessScript::wasShown(int number, int textNumber) const {
  for (const ShownItem& s : shown)
    if (s.message.kind != MessageKind::None && s.message.number == number && s.message.textNumber == textNumber)
      return true;
  return false;
}

// Each line gives the kind, then "[caption] text -> result". Message dialogs show their kind name
// and number, and other dialogs their template number.
std::string HeadlessScript::describe() const {
  std::string out;
  for (const ShownItem& s : shown) {
    switch (s.kind) {
      case ShownItem::Kind::SystemBox: out += "box"; break;
      case ShownItem::Kind::Dialog:
        if (s.message.kind != MessageKind::None) {
          out += std::string(messageKindName(s.message.kind)) + " " + std::to_string(s.message.number);
          if (s.message.textNumber) out += " text " + std::to_string(s.message.textNumber);
        } else {
          out += "dialog " + std::to_string(s.templateNumber);
        }
        break;
      case ShownItem::Kind::FileDialog: out += "file dialog"; break;
      case ShownItem::Kind::HelpIndex: out += "help index"; break;
      case ShownItem::Kind::HelpTopic: out += "help topic"; break;
      case ShownItem::Kind::FontDialog: out += s.fixedOnly ? "font dialog (fixed pitch)" : "font dialog"; break;
    }
    out += " [" + utf16ToUtf8(s.caption) + "] " + utf16ToUtf8(s.text) + " -> " + std::to_string(s.result) + "\n";
  }
  return out;
}

HeadlessPlatform::HeadlessPlatform() = default;

int HeadlessPlatform::show(const SystemBox& box) {
  ShownItem item;
  item.kind = ShownItem::Kind::SystemBox;
  item.caption = box.caption;
  item.text = box.text;
  std::optional<ScriptedAnswer> a = script_.next(ScriptedAnswer::Kind::Box);
  // Only a Box answer fits here. Without one, the least committal button is chosen: OK for an OK
  // box, No for yes/no, and Cancel otherwise.
  if (a)
    item.result = a->button;
  else
    item.result = box.buttons == BoxButtons::Ok ? kBoxOk : box.buttons == BoxButtons::YesNo ? kBoxNo : kBoxCancel;
  script_.shown.push_back(item);
  return item.result;
}

int HeadlessPlatform::run(DialogRun& run) {
  // Without a procedure nothing is recorded and -1 is returned.
  if (!run.procedure) return -1;
  MemoryControls controls(run.dialog);
  ShownItem item;
  item.kind = ShownItem::Kind::Dialog;
  item.templateNumber = run.dialog ? run.dialog->number : 0;
  item.message = run.message;
  run.procedure->onInit(controls);
  // Caption, labels and control texts are captured after onInit, so they show what the procedure
  // filled in.
  item.caption = controls.caption();
  item.text = controls.labels();
  item.controls = controls.snapshot();

  std::optional<ScriptedAnswer> a = script_.next(ScriptedAnswer::Kind::Dialog);
  // A box answer becomes a single press of the control whose id is the answer's button value.
  if (a && a->kind == ScriptedAnswer::Kind::Box) {
    DialogAction press;
    press.kind = DialogAction::Kind::Press;
    press.control = a->button;
    a->actions = {press};
  }
  // inspect sees the controls after onInit and before any scripted action.
  if (a && a->inspect) a->inspect(controls);
  if (a) {
    for (const DialogAction& act : a->actions) {
      // Once the procedure has ended the dialog, the remaining actions are skipped.
      if (controls.ended()) break;
      switch (act.kind) {
        case DialogAction::Kind::SetText:
          // Typing sends no command to the procedure; it only changes the text, focus and caret,
          // much as a user editing the field would.
          controls.typeText(act.control, act.text);
          controls.focus(act.control);
          controls.setCaret(act.control, static_cast<int>(act.text.size()));
          break;
        case DialogAction::Kind::Check:
        case DialogAction::Kind::Uncheck:
          controls.setChecked(act.control, act.kind == DialogAction::Kind::Check);
          // Check changes go to the procedure with notification 0 and selections with 1.
          run.procedure->onCommand(controls, act.control, 0);
          break;
        case DialogAction::Kind::Select:
          controls.select(act.control, act.value);
          run.procedure->onCommand(controls, act.control, 1);  // selection changed
          break;
        case DialogAction::Kind::Press: run.procedure->onCommand(controls, act.control, act.value); break;
        case DialogAction::Kind::Key:
          // A key hook takes every key. Without one, onKey gets 1027 for the up, down, page-up and
          // page-down codes and 1026 for any other key.
          if (run.keyHook)
            run.keyHook(controls, act.value, act.modifiers);
          else
            run.procedure->onKey(
                controls,
                act.value == 0x26 || act.value == 0x28 || act.value == 0x21 || act.value == 0x22 ? 1027 : 1026,
                act.value);
          break;
        case DialogAction::Kind::Spin: run.procedure->onSpin(controls, act.control, act.value, 0); break;
        case DialogAction::Kind::Caret:
          controls.focus(act.control);
          controls.setCaret(act.control, act.value);
          break;
      }
    }
  }
  // A dialog still open gets the command for control 2, as the close box sends. If the procedure
  // does not end it then, it is ended with 2.
  if (!controls.ended()) run.procedure->onCommand(controls, 2, 0);  // closed by the user
  if (!controls.ended()) controls.end(2);
  // The end state is captured before onDestroy, so changes made there are not recorded. The result
  // is read afterwards, but end() keeps the first code.
  item.after = controls.snapshot();
  item.disabled = controls.disabled();
  item.fonts = controls.fonts();
  item.focus = controls.focused();
  run.procedure->onDestroy(controls);
  item.result = controls.code();
  script_.shown.push_back(std::move(item));
  return controls.code();
}

bool HeadlessPlatform::run(FileDialogRequest& request) {
  ShownItem item;
  item.kind = ShownItem::Kind::FileDialog;
  item.caption = request.title;
  item.text = request.directory;
  // A missing or wrong-kind answer counts as cancel and leaves fileName and filterIndex as they
  // were.
  std::optional<ScriptedAnswer> a = script_.next(ScriptedAnswer::Kind::File);
  bool chosen = a && a->file.has_value();
  if (chosen) {
    request.fileName = *a->file;
    // The scripted user kept the extension's filter unless the chosen name
    // has another extension (then "all files" showed it).
    const std::u16string& name = request.fileName;
    const size_t slash = name.rfind(u'/');
    const size_t dot = name.rfind(u'.');
    // Only '/' separates directories, and the comparison is case-sensitive. With defaultExt "nt3",
    // "/tmp/a.nt3" gives filter 1, "/tmp/a.txt" and "/tmp/a.NT3" give 2, and "/tmp/v.1/a" gives 1
    // because its dot comes before the last slash.
    const bool otherExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) &&
                                name.substr(dot + 1) != request.defaultExt;
    request.filterIndex = otherExtension ? 2 : 1;
  }
  item.result = chosen ? 1 : 0;
  script_.shown.push_back(std::move(item));
  return chosen;
}

std::optional<FontSpec> HeadlessPlatform::chooseFont(const FontSpec& current, bool fixedOnly, int minPoints,
                                                     int maxPoints, int helpTopic) {
  ShownItem item;
  item.kind = ShownItem::Kind::FontDialog;
  item.caption = current.face;
  item.font = current;
  item.fixedOnly = fixedOnly;
  item.minPoints = minPoints;
  item.maxPoints = maxPoints;
  item.helpTopic = helpTopic;
  std::optional<ScriptedAnswer> a = script_.next(ScriptedAnswer::Kind::Font);
  std::optional<FontSpec> chosen;
  // The scripted font is clamped like the real dialog's sizes; a height of 0 and a min above max
  // leave it unchanged.
  if (a && a->font) chosen = clampFontSize(*a->font, minPoints, maxPoints);
  item.result = chosen ? 1 : 0;
  // The caption holds the starting face and the text holds the chosen one.
  if (chosen) item.text = chosen->face;
  script_.shown.push_back(std::move(item));
  return chosen;
}

bool HeadlessPlatform::showIndex(const std::u16string& helpFile) {
  ShownItem item;
  item.kind = ShownItem::Kind::HelpIndex;
  item.text = helpFile;
  // The result is the helpFileReadable flag alone; the file itself is not looked at.
  item.result = helpFileReadable;
  script_.shown.push_back(std::move(item));
  return helpFileReadable;
}

bool HeadlessPlatform::showTopic(const std::u16string& helpFile, const std::u16string& page) {
  ShownItem item;
  item.kind = ShownItem::Kind::HelpTopic;
  item.caption = helpFile;
  item.text = page;
  item.result = helpFileReadable;
  script_.shown.push_back(std::move(item));
  return helpFileReadable;
}

bool HeadlessPlatform::canRead(const std::u16string& helpFile) {
  struct stat st;
  // Needs both the flag and a regular file at that path on disk.
  return helpFileReadable && ::stat(utf16ToUtf8(helpFile).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HeadlessPlatform::inputPending() {
  // Reports a pending input once, then clears the flag.
  bool p = pendingInput;
  pendingInput = false;
  return p;
}

// ---- edit windows ----

bool HeadlessViewHost::createView(int slot, const WindowRect& rect) {
  // Fails for a slot outside 0..5 or when failCreate is set. Otherwise the window is reset to
  // defaults before opening.
  Window* w = at(slot);
  if (!w || failCreate) return false;
  *w = Window{};
  w->open = true;
  w->width = width;
  w->height = height;
  // An empty rect cascades by slot: slot 2 with the default 800 x 600 gets 80, 160, 880, 760.
  w->rect = rect.empty() ? WindowRect{40 + 20 * slot, 120 + 20 * slot, 40 + 20 * slot + width, 120 + 20 * slot + height}
                         : rect;
  active = slot;
  return true;
}

void HeadlessViewHost::destroyView(int slot) {
  // A bad slot is ignored, and the active slot is cleared only when it was this one.
  if (Window* w = at(slot)) w->open = false;
  if (active == slot) active = -1;
}

void HeadlessViewHost::clientSize(int slot, int& w, int& h) {
  Window* win = at(slot);
  // An unknown slot reports a size of 0 x 0.
  w = win ? win->width : 0;
  h = win ? win->height : 0;
}

WindowRect HeadlessViewHost::normalRect(int slot) {
  Window* w = at(slot);
  return w ? w->rect : WindowRect{};
}

void HeadlessViewHost::present(int slot) {
  // Counts presents so a test can check that a window was redrawn.
  if (Window* w = at(slot)) ++w->presents;
}

void HeadlessViewHost::setScrollBars(int slot, bool shown, int x, int y) {
  if (Window* w = at(slot)) {
    w->scrollBars = shown;
    w->scrollX = x;
    w->scrollY = y;
  }
}

void HeadlessViewHost::setTitle(int slot, const std::u16string& title) {
  if (Window* w = at(slot)) w->title = title;
}

void HeadlessViewHost::setRect(int slot, const WindowRect& rect) {
  // left 0, top 0, right 808, bottom 660 gives a client area of 800 x 600; a too-small rect gives
  // at least 1 x 1.
  if (Window* w = at(slot)) {
    w->rect = rect;
    // The client area: the rectangle less a frame, caption and menu bar.
    w->width = std::max(1, rect.right - rect.left - 8);
    w->height = std::max(1, rect.bottom - rect.top - 60);
  }
}

void HeadlessViewHost::activate(int slot) {
  // Any valid slot becomes active, whether or not it is open.
  if (at(slot)) active = slot;
}

}  // namespace velk
