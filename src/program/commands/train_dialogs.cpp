/*
 * Builds, registers and runs the train form, the consist editor and the small line-and-number
 * dialog, and turns the form's text fields into Train values. The form never edits a train
 * directly: onInit copies the train into ctx.fields and ctx.consist, writeControls and
 * readControls move those values to and from the controls, and checkTrainForm parses them into a
 * Train. TrainSystem then stores the result through createTrain, applyTrainValues or
 * replaceStoredTrain. The consist editor works on its own copy and writes ctx.consist only on OK.
 * FormDialog remembers whether that copy changed, and this decides whether the stored train is
 * replaced or only updated. Each dialog template is added lazily by ensure before its first run.
 */
#include "program/commands/train_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/dialog_fields.h"
#include "program/commands/train_commands.h"
#include "program/commands/vehicle_group_dialogs.h"
#include "trains/train_drawing.h"

namespace velk {

namespace {

// The text ids below are looked up through ctx.dialogs.texts(); the control ids are shared by all
// three templates.
constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextNoMemory = 8005;
constexpr int kTextCaptionQuestion = 8020;
constexpr int kTextFormLabels = 19720;  // 19720..19737: labels of the form
constexpr int kTextPutOnLayout = 19739;
constexpr int kTextNewTrain = 19740;
constexpr int kTextEditTrain = 19753;
constexpr int kTextConsistButton = 19738;
constexpr int kTextReverse = 19743;
constexpr int kTextRelease = 19744;
constexpr int kTextConsistCaption = 19745;
constexpr int kTextConsistButtons = 19747;  // 19747..19752
constexpr int kTextAskLine = 19754;
constexpr int kTextAskNumber = 19755;
constexpr int kTextChecksWay = 19736;
constexpr int kTextNoSplit = 19737;
constexpr int kTextMarker = 19000;
constexpr int kTextStatus = 19380;
constexpr int kTextHasText = 19377;
constexpr int kTextSplitButton = 19900;
constexpr int kTextParkButton = 19901;
// A bit in VehicleEntry::flags; consistUsable refuses any consist that holds a vehicle with this
// bit set.
constexpr uint32_t kPlaceholderVehicle = 0x1000;

// Layout of the train form. The label ids 230..240 and 301..303 must match the ids that
// FormDialog::onInit fills with kTextFormLabels + i.
DialogTemplate makeForm() {
  DialogTemplate t{kTrainFormDialog, 420, 330, u"", {}};
  auto& c = t.controls;
  const int fields[] = {kCtlHomeLine, kCtlLine,     kCtlNumber,   kCtlHomeDepot, kCtlMaxSpeed, kCtlAccel,
                        kCtlDecel,    kCtlDwellMin, kCtlDwellMax, kCtlLead,      kCtlWaitLimit};
  for (int i = 0; i < 11; ++i) {
    // Fields 0..5 fill the left column and 6..10 the right, each row 16 units apart. For example,
    // i = 7 (kCtlDwellMin) gives col 1, row 1, so its label sits at x 214, y 26 and its edit box
    // at x 336, y 24.
    const int col = i < 6 ? 0 : 1, row = i < 6 ? i : i - 6;
    c.push_back(dialogControl(ControlKind::Label, 230 + i, 8 + 206 * col, 10 + 16 * row, 120, 10));
    c.push_back(dialogControl(ControlKind::Edit, fields[i], 130 + 206 * col, 8 + 16 * row, 70));
  }
  c.push_back(dialogControl(ControlKind::Label, 201 + 100, 214, 90, 70, 10));  // 301: category group
  c.push_back(dialogControl(ControlKind::DropList, kCtlGroup, 290, 88, 50));
  c.push_back(dialogControl(ControlKind::DropList, kCtlCategory, 344, 88, 30));
  c.push_back(dialogControl(ControlKind::DropList, kCtlClass, 378, 88, 34));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlChecksWay, 8, 106, 200, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlNoSplit, 214, 106, 198, 10));
  c.push_back(dialogControl(ControlKind::Label, 202 + 100, 8, 122, 200, 10));    // 302: departures
  c.push_back(dialogControl(ControlKind::Label, 203 + 100, 214, 122, 198, 10));  // 303: calls
  // Six timetable rows, 15 units apart; each row holds a departure time and depot on the left and
  // a call time and depot on the right.
  for (int r = 0; r < 6; ++r) {
    const int y = 134 + 15 * r;
    c.push_back(dialogControl(ControlKind::Edit, kCtlDepTime + r, 8, y, 120));
    c.push_back(dialogControl(ControlKind::Edit, kCtlDepDepot + r, 132, y, 72));
    c.push_back(dialogControl(ControlKind::Edit, kCtlCallTime + r, 214, y, 120));
    c.push_back(dialogControl(ControlKind::Edit, kCtlCallDepot + r, 338, y, 74));
  }
  c.push_back(dialogControl(ControlKind::Picture, kCtlPicture, 8, 226, 404, 24));
  c.push_back(dialogControl(ControlKind::Label, kCtlStatus, 8, 254, 404, 10));
  const int b = 270;
  c.push_back(dialogControl(ControlKind::Button, kCtlConsist, 8, b, 64, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlDepotAction, 76, b, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlDelete, 160, b, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlStopContinue, 244, b, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlReverse, 328, b, 40, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlRelease, 372, b, 40, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlSplit, 8, b + 18, 64, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlPark, 76, b + 18, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlManual, 160, b + 18, 80, 14));
  c.push_back(dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 306, 60, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlPutOnLayout, 72, 306, 110, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlCancel, 186, 306, 60, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlHelp, 352, 306, 60, 14));
  return t;
}

// Layout of the consist editor: the vehicle list, the consist list, a picture and a row of six
// buttons whose captions come from kTextConsistButtons + i.
DialogTemplate makeConsist() {
  DialogTemplate t{kConsistDialog, 400, 260, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::ListBox, kCtlVehicleList, 8, 8, 220, 150));
  c.push_back(dialogControl(ControlKind::ListBox, kCtlConsistList, 236, 8, 156, 150));
  c.push_back(dialogControl(ControlKind::Picture, kCtlConsistPicture, 8, 162, 384, 24));
  for (int i = 0; i < 6; ++i) c.push_back(dialogControl(ControlKind::Button, kCtlAppend + i, 8 + 64 * i, 192, 60, 14));
  c.push_back(dialogControl(ControlKind::Label, kCtlTurnState, 8, 212, 384, 10));
  c.push_back(dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 238, 50, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlCancel, 64, 238, 50, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlHelp, 342, 238, 50, 14));
  return t;
}

// Layout of the line-and-number dialog; AskDialog::onInit sets the texts of labels 190 and 191.
DialogTemplate makeAsk() {
  DialogTemplate t{kTrainAskDialog, 200, 70, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, 190, 8, 10, 100, 10),
                dialogControl(ControlKind::Edit, kCtlAskLine, 110, 8, 82),
                dialogControl(ControlKind::Label, 191, 8, 26, 100, 10),
                dialogControl(ControlKind::Edit, kCtlAskNumber, 110, 24, 82),
                dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 50, 50, 14),
                dialogControl(ControlKind::Button, kCtlCancel, 64, 50, 50, 14),
                dialogControl(ControlKind::Button, kCtlHelp, 142, 50, 50, 14)};
  return t;
}

// Adds a template only on the first request, so later runs reuse the one already registered.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

// Only the space character counts as blank; an empty view is blank too.
bool blank(std::u16string_view s) { return s.find_first_not_of(u' ') == std::u16string_view::npos; }

// Strips spaces only, not other white space. An all-space or empty input gives an empty string.
std::u16string trimmed(std::u16string_view s) {
  const size_t a = s.find_first_not_of(u' ');
  if (a == std::u16string_view::npos) return {};
  const size_t b = s.find_last_not_of(u' ');
  return std::u16string(s.substr(a, b - a + 1));
}

// A whole number with blanks around it; false for anything else.
bool readInt(std::u16string_view s, long& v) {
  const std::u16string t = trimmed(s);
  // The length limit counts the sign too, so the range is -99999999..999999999, which fits in a
  // 32-bit long. A leading '+' is refused, and so is a lone '-', because p then reaches the end.
  // Example: "  -42 " trims to "-42", and the loop builds 42, which is returned as -42.
  if (t.empty() || t.size() > 9) return false;
  long x = 0;
  size_t p = 0;
  const bool negative = t[0] == u'-';
  if (negative) ++p;
  if (p >= t.size()) return false;
  for (; p < t.size(); ++p) {
    if (t[p] < u'0' || t[p] > u'9') return false;
    x = x * 10 + (t[p] - u'0');
  }
  v = negative ? -x : x;
  return true;
}

// The characters allowed in line and depot names.
bool nameCharacter(char16_t c) {
  // Read as ASCII, this refuses codes up to ',' (controls, space and punctuation), ':' to '@', '['
  // to '^', '`' and '{' to DEL, so '-', '.', '/', '_', digits and letters pass. The next lines
  // refuse Unicode quotation marks, line and paragraph separators, single angle quotes, the
  // byte-order mark and the two noncharacters U+FFFE and U+FFFF.
  if (c <= 44 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 127)) return false;
  if ((c >= 0x2018 && c <= 0x201F) || c == 0x2028 || c == 0x2029 || c == 0x2039 || c == 0x203A) return false;
  return c != 0xFEFF && c != 0xFFFE && c != 0xFFFF;
}

// A line name from a field: the id, or 0 after a message. With `offerCreate`
// a name not in the table may be created behind the last line.
uint32_t readLine(TrainDialogContext& ctx, const std::u16string& field, bool offerCreate) {
  const std::u16string name = trimmed(field);
  const int32_t r = ctx.trains.lines.find(name);
  const TextSource& t = ctx.dialogs.texts();
  // A positive result from lines.find is the line id. The negative codes each get their own
  // message, and any other result means the name is not in the table.
  if (r > 0) return static_cast<uint32_t>(r);
  if (r == -1) {
    ctx.messages.error(663, 12003);
  } else if (r == -2) {
    // The message shows the first character that nameCharacter refuses, or '?' when none does,
    // followed by the first three characters of the name.
    char16_t bad = u'?';
    for (char16_t c : name)
      if (!nameCharacter(c)) {
        bad = c;
        break;
      }
    ctx.messages.error(664, format(u"%s \"%c\": \"%s..\"", t.text(12004), bad, name.substr(0, 3)));
  } else if (r == -3) {
    // Only the first 12 characters of the name are quoted in the message.
    ctx.messages.error(665, format(u"%s: \"%s...\"", t.text(12005), name.substr(0, 12)));
  } else if (offerCreate) {
    const std::u16string text = format(u"%s: \"%s\" %s", t.text(12002), name, t.text(12001));
    // Any answer other than yes returns 0 and creates nothing.
    if (ctx.messages.questionWithCaption(660, kTextCaptionQuestion, text) != kAnswerYes) return 0;
    // The new line goes behind the id at the last position in the table; an empty table passes 0.
    const uint32_t last = ctx.trains.lines.count() ? ctx.trains.lines.idAt(ctx.trains.lines.count() - 1) : 0;
    uint32_t id = 0;
    if (ctx.trains.lines.create(name, last, &id) != 0) {
      ctx.messages.error(661, 12006);
      return 0;
    }
    return id;
  } else {
    // Without offerCreate, an unknown name is only reported.
    ctx.messages.error(662, subjectText(t.text(12002), name));
  }
  return 0;
}

// The result of readDepot. empty is set when the field held no name, and then depot stays 0 while
// track carries only the marker bit.
struct DepotRef {
  uint16_t depot = 0, track = 0;  // track bit 15: the marker
  bool empty = false;
};

// A depot reference "name[:track][marker]". Messages: badChar for a name
// character, emptyMessage for an empty field when it is not allowed, 301
// too long, 302 a bad track, 309 no such depot or track.
bool readDepot(TrainDialogContext& ctx, const std::u16string& field, bool emptyAllowed, bool markerAllowed, int badChar,
               int emptyMessage, DepotRef& out) {
  const TextSource& t = ctx.dialogs.texts();
  const std::u16string markerText = t.text(kTextMarker);
  // The marker is the first character of text kTextMarker, or '*' when that text is empty.
  const char16_t marker = markerText.empty() ? u'*' : markerText[0];
  out = DepotRef{};
  size_t p = field.find_first_not_of(u' ');
  if (p == std::u16string::npos) p = field.size();
  size_t end = p;
  // The name runs until a space, a comma, a colon or, when allowed, the marker. None of these can
  // therefore reach the character check that follows.
  while (end < field.size() && field[end] != u' ' && field[end] != u',' && field[end] != u':' &&
         !(markerAllowed && field[end] == marker))
    ++end;
  const std::u16string name = field.substr(p, end - p);
  for (char16_t c : name)
    if (!nameCharacter(c)) {
      ctx.messages.error(badChar, format(u"%s \"%c\"", t.text(18018), c));
      return false;
    }
  p = end;
  int track = 0;
  // After ':', only digits are taken. No digits, more than nine digits, or a value outside 1..99
  // all give message 302.
  if (p < field.size() && field[p] == u':') {
    ++p;
    long n = 0;
    size_t q = p;
    while (q < field.size() && field[q] >= u'0' && field[q] <= u'9') ++q;
    if (q == p || !readInt(field.substr(p, q - p), n) || n < 1 || n > 99) {
      ctx.messages.error(302, 18007);
      return false;
    }
    track = static_cast<int>(n);
    p = q;
  }
  bool marked = false;
  while (p < field.size() && field[p] == u' ') ++p;
  if (markerAllowed && p < field.size() && field[p] == marker) {
    marked = true;
    ++p;
  }
  // The name checks run in this order: bad character, then empty, then too long. An empty field
  // with a marker keeps only 0x8000 in track.
  if (name.empty()) {
    if (!emptyAllowed) {
      ctx.messages.error(emptyMessage, 18018);
      return false;
    }
    out.empty = true;
    out.track = marked ? 0x8000 : 0;
    return true;
  }
  // A name over 16 characters is quoted with its first 17 characters, so the message shows that it
  // runs past the limit.
  if (name.size() > 16) {
    ctx.messages.error(301, subjectText(t.text(18025), name.substr(0, 17)));
    return false;
  }
  const int id = ctx.trains.depots.find(name, track);
  // Without an explicit track, the depot must have a first track, and that track is taken.
  // Example: "North:3*" gives name "North", track 3 and the marker, so out.track = 0x8003. "North"
  // alone gives its firstTrack.
  if (id <= 0 || (track == 0 && ctx.trains.depots.firstTrack(static_cast<uint16_t>(id)) == 0)) {
    ctx.messages.error(309, format(u"%s: \"%s:%d\"", t.text(18021), name, track));
    return false;
  }
  out.depot = static_cast<uint16_t>(id);
  out.track = static_cast<uint16_t>(track ? track : ctx.trains.depots.firstTrack(out.depot));
  if (marked) out.track |= 0x8000;
  return true;
}

// Formats a depot and track the way readDepot reads them back: the name as returned by
// depots.name, then the marker character when bit 15 is set. Depot 0 or a failed lookup gives an
// empty string.
std::u16string depotText(const TrainDialogContext& ctx, uint16_t depot, uint16_t track) {
  std::u16string name;
  if (depot == 0 || ctx.trains.depots.name(depot, -static_cast<int>(track & 0x7FFF), name) != 0) return {};
  if (track & 0x8000) {
    const std::u16string m = ctx.dialogs.texts().text(kTextMarker);
    if (!m.empty()) name += m[0];
  }
  return name;
}

// Train values into the form's fields.
void fieldsFromTrain(const TrainDialogContext& ctx, const Train& t, TrainFormFields& f) {
  const TimeText& time = ctx.time;
  ctx.trains.lines.name(t.homeLine, f.homeLine);
  // A train whose line is 0 runs on its home line, so the current-line field shows the home line.
  // checkTrainForm stores 0 again when both fields name the same line.
  ctx.trains.lines.name(t.line ? t.line : t.homeLine, f.line);
  f.number = format(u"%d", t.number);
  f.homeDepot = depotText(ctx, t.homeDepot, t.homeTrack);
  for (size_t r = 0; r < 6; ++r) {
    const TimetableEntry& d = t.departures[r];
    const TimetableEntry& c = t.calls[r];
    // A zero time marks an unused timetable row; its time and depot fields stay blank, and
    // checkTrainForm clears a row whose time field is blank.
    f.depTime[r] = d.time ? time.time_text(d.time) : std::u16string();
    f.depDepot[r] = d.time ? depotText(ctx, d.depot, d.track) : std::u16string();
    f.callTime[r] = c.time ? time.time_text(c.time) : std::u16string();
    f.callDepot[r] = c.time ? depotText(ctx, c.depot, c.track) : std::u16string();
  }
  f.maxSpeed = time.decimal_text(t.maxSpeed, 3);
  // A zero rate shows as a blank field, and checkTrainForm reads a blank field back as 0.
  f.accel = t.acceleration ? time.decimal_text(t.acceleration, 2) : std::u16string();
  f.decel = t.deceleration ? time.decimal_text(t.deceleration, 2) : std::u16string();
  f.dwellMin = format(u"%3d", t.dwellMin);
  f.dwellMax = format(u"%3d", t.dwellMax);
  f.lead = format(u"%3d", t.leadVehicle);
  f.waitLimit = t.waitLimit ? time.duration_text(t.waitLimit) : std::u16string();
  // The stored categories run from 1, the drop-list indexes from 0; clamping keeps out-of-range
  // values inside the 3 and 10 entries that onInit adds.
  f.group = std::clamp(static_cast<int>(t.categoryGroupDefault) - 1, 0, 2);
  f.category = std::clamp(static_cast<int>(t.categoryDefault) - 1, 0, 9);
  // Maps vehicle class 1, 2 and 4 to drop-list index 0, 1 and 2, the order in which onInit adds
  // them; any other class shows as index 0. checkTrainForm maps back the other way.
  f.vehicleClass = t.vehicleClass == 4 ? 2 : t.vehicleClass == 2 ? 1 : 0;
  // Bit 0x8 of flags2 set means the way-checking box is off; bit 0x4 is the no-split setting,
  // which also disables the Split button.
  f.checksWay = !(t.flags2 & 0x8);
  f.noSplit = t.flags2 & 0x4;
}

// The eleven single text fields, in the same order as in makeForm.
const int kTextFields[] = {kCtlHomeLine, kCtlLine,     kCtlNumber,   kCtlHomeDepot, kCtlMaxSpeed, kCtlAccel,
                           kCtlDecel,    kCtlDwellMin, kCtlDwellMax, kCtlLead,      kCtlWaitLimit};

std::u16string* fieldOf(TrainFormFields& f, int id) {
  switch (id) {
    case kCtlHomeLine: return &f.homeLine;
    case kCtlLine: return &f.line;
    case kCtlNumber: return &f.number;
    case kCtlHomeDepot: return &f.homeDepot;
    case kCtlMaxSpeed: return &f.maxSpeed;
    case kCtlAccel: return &f.accel;
    case kCtlDecel: return &f.decel;
    case kCtlDwellMin: return &f.dwellMin;
    case kCtlDwellMax: return &f.dwellMax;
    case kCtlLead: return &f.lead;
    case kCtlWaitLimit: return &f.waitLimit;
    default: break;
  }
  // r is used only once the id is known to lie in one of the four six-id ranges; outside them,
  // nullptr is returned.
  const size_t r = static_cast<size_t>(id - kCtlDepTime) % 6;
  if (id >= kCtlDepTime && id < kCtlDepTime + 6) return &f.depTime[r];
  if (id >= kCtlDepDepot && id < kCtlDepDepot + 6) return &f.depDepot[r];
  if (id >= kCtlCallTime && id < kCtlCallTime + 6) return &f.callTime[r];
  if (id >= kCtlCallDepot && id < kCtlCallDepot + 6) return &f.callDepot[r];
  return nullptr;
}

void writeControls(DialogControls& c, TrainFormFields& f) {
  for (int id : kTextFields) c.setText(id, *fieldOf(f, id));
  // Walks every id from the first departure time to the last call depot and dereferences fieldOf,
  // so it expects each id in that span to map to a field.
  for (int id = kCtlDepTime; id < kCtlCallDepot + 6; ++id) c.setText(id, *fieldOf(f, id));
  c.select(kCtlGroup, f.group);
  c.select(kCtlCategory, f.category);
  c.select(kCtlClass, f.vehicleClass);
  c.setChecked(kCtlChecksWay, f.checksWay);
  c.setChecked(kCtlNoSplit, f.noSplit);
}

void readControls(DialogControls& c, TrainFormFields& f) {
  for (int id : kTextFields) *fieldOf(f, id) = c.text(id);
  for (int id = kCtlDepTime; id < kCtlCallDepot + 6; ++id) *fieldOf(f, id) = c.text(id);
  // A drop list with no selection reports a negative index, which is stored as 0.
  f.group = std::max(0, c.selection(kCtlGroup));
  f.category = std::max(0, c.selection(kCtlCategory));
  f.vehicleClass = std::max(0, c.selection(kCtlClass));
  f.checksWay = c.checked(kCtlChecksWay);
  f.noSplit = c.checked(kCtlNoSplit);
}

bool sameConsist(const std::vector<VehicleEntry>& a, const std::vector<VehicleEntry>& b) {
  // Equal only when both have the same length and every entry matches in ref, flags and length.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const VehicleEntry& x, const VehicleEntry& y) {
    return x.ref == y.ref && x.flags == y.flags && x.length == y.length;
  });
}

int consistLength(const std::vector<VehicleEntry>& v) {
  int l = 0;
  for (const VehicleEntry& e : v) l += e.length;
  return l;
}

VariantLookup lookupOf(const VehicleLibrary& library) {
  // The lambda holds a reference to the library, so it must not outlive it.
  return [&library](uint32_t vehicle) { return library.findVariant(vehicle); };
}

bool paintConsist(const TrainDialogContext& ctx, const std::vector<VehicleEntry>& vehicles, PaintRequest& r) {
  if (!r.pixels || r.width <= 0 || r.height <= 0) return false;
  // Clears the whole buffer to 0xFFFFFFFF before drawing. A missing buffer or a zero size returns
  // false and leaves the request unhandled.
  r.pixels->assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height), 0xFFFFFFFFu);
  if (vehicles.empty()) return true;
  const VariantLookup lookup = lookupOf(ctx.library);
  // Draws 4 units in from the left and vertically near the middle. For example, height 24 gives a
  // top of 2, and heights under 20 give 0.
  DrawTrainToDevice(*r.pixels, r.width, r.height, 4, std::max(0, r.height / 2 - 10), 1, vehicles, lookup, 0xFFFFFFFFu);
  return true;
}

// A vehicle of length 0 (not in the library) or a placeholder vehicle.
bool consistUsable(const TrainDialogContext& ctx, const std::vector<VehicleEntry>& v) {
  // An empty consist passes; checkTrainForm refuses it separately because it covers zero cells.
  for (const VehicleEntry& e : v) {
    if (e.flags & kPlaceholderVehicle) return false;
    // A generic vehicle carries its own length; any other needs the library.
    if ((e.ref & 0x40000000u) ? e.length <= 0 : ctx.library.vehicleLength(e.ref) <= 0) return false;
  }
  return true;
}

// The train form. With train_ null it creates a train; otherwise it edits train_ and offers
// actions that first store the form. result tells runEditTrain's caller the outcome: 0 when
// nothing was stored, 1 when the train is gone (deleted or split), 2 when its number changed, and
// 3 when storing failed.
class FormDialog : public DialogProcedure {
 public:
  FormDialog(TrainDialogContext& ctx, Train* train) : ctx_(ctx), train_(train) {}

  int result = 0;  // runEditTrain's result
  // Set only by newTrain once TrainSystem has accepted the new train.
  bool created = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(train_ ? kTextEditTrain : kTextNewTrain));
    for (int i = 0; i < 11; ++i) c.setText(230 + i, t.text(static_cast<uint32_t>(kTextFormLabels + i)));
    for (int i = 0; i < 3; ++i) c.setText(301 + i, t.text(static_cast<uint32_t>(kTextFormLabels + 11 + i)));
    c.setText(kCtlChecksWay, t.text(kTextChecksWay));
    c.setText(kCtlNoSplit, t.text(kTextNoSplit));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setText(kCtlPutOnLayout, t.text(kTextPutOnLayout));
    c.setText(kCtlConsist, t.text(kTextConsistButton));
    for (int g = 1; g <= 3; ++g) c.addEntry(kCtlGroup, format(u"%d", g), g);
    for (int k = 1; k <= 10; ++k) c.addEntry(kCtlCategory, format(u"%d", k), k);
    for (int k : {1, 2, 4}) c.addEntry(kCtlClass, format(u"%d", k), k);
    // A new train keeps whatever ctx.fields and ctx.consist held from the last run, adjusted by
    // presetNew.
    if (train_) {
      fieldsFromTrain(ctx_, *train_, ctx_.fields);
      ctx_.consist = train_->vehicles;
    } else {
      presetNew();
    }
    writeControls(c, ctx_.fields);
    // The current line can be edited only for an existing train; a new train always starts on its
    // home line.
    c.setEnabled(kCtlLine, train_ != nullptr);
    for (int id :
         {kCtlDepotAction, kCtlDelete, kCtlStopContinue, kCtlReverse, kCtlRelease, kCtlSplit, kCtlPark, kCtlManual})
      c.setVisible(id, train_ != nullptr);
    // A new train shows only OK and put-on-layout; all train actions are hidden.
    c.setVisible(kCtlPutOnLayout, train_ == nullptr);
    updateButtons(c);
    c.focus(kCtlHomeLine);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    switch (id) {
      case kCtlCancel: c.end(2); return;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpTrainForm);
        return;
      case kCtlConsist: {
        // Typed values are saved into ctx.fields before the nested dialog runs.
        readControls(c, ctx_.fields);
        const std::vector<VehicleEntry> before = ctx_.consist;
        if (runConsistEditor(ctx_, train_ ? &train_->vehicles : nullptr))
          consistChanged_ = !sameConsist(ctx_.consist, before) || consistChanged_;
        c.repaint(kCtlPicture);
        return;
      }
      default: break;
    }
    // Every button other than OK and put-on-layout acts on an existing train, so each one stores
    // the form first. A refused store keeps the form open and skips the action.
    if (id != kCtlOk && id != kCtlPutOnLayout && id != kCtlDepotAction && id != kCtlDelete && id != kCtlStopContinue &&
        id != kCtlReverse && id != kCtlRelease && id != kCtlSplit && id != kCtlPark && id != kCtlManual)
      return;
    readControls(c, ctx_.fields);
    if (!train_) {
      newTrain(c, id == kCtlPutOnLayout);
      return;
    }
    if (!store(c)) return;
    act(c, id);
  }
  void onDestroy(DialogControls&) override {}
  bool onPaint(DialogControls&, PaintRequest& r) override {
    if (r.control != kCtlPicture) return false;
    return paintConsist(ctx_, ctx_.consist, r);
  }
  int helpTopic() const override { return kHelpTrainForm; }

 private:
  void presetNew() {
    TrainFormFields& f = ctx_.fields;
    // Suggests the first free number on the remembered home line, but only when that line exists.
    const int32_t line = ctx_.trains.lines.find(trimmed(f.homeLine));
    if (line > 0) {
      const int32_t n = firstFreeTrainNumber(ctx_.trains, static_cast<uint32_t>(line));
      if (n > 0) f.number = format(u"%d", n);
    }
    // A blank home depot becomes the first depot that has a track.
    if (blank(f.homeDepot)) {
      for (const Depot& d : ctx_.trains.depots.depots()) {
        const int track = ctx_.trains.depots.firstTrack(d.id);
        if (track) {
          f.homeDepot = depotText(ctx_, d.id, static_cast<uint16_t>(track));
          break;
        }
      }
    }
  }

  void updateButtons(DialogControls& c) {
    if (!train_) return;
    const TextSource& t = ctx_.dialogs.texts();
    const Train& tr = *train_;
    const bool stored = tr.flags & kTrainStored;
    c.setEnabled(kCtlConsist, stored);
    // The label follows what act does: store → continue, travelling to a depot → cancel, otherwise
    // → send to depot.
    c.setText(kCtlDepotAction, t.text(stored ? 19389u : (tr.flags & kTrainTarget) ? 19399u : 19388u));
    // Disabled only for a train that is parked, not heading for a depot and not stored.
    c.setEnabled(kCtlDepotAction, !((tr.flags & kTrainParked) && !(tr.flags & kTrainTarget) && !stored));
    c.setText(kCtlDelete, t.text(stored ? 19391u : 19390u));
    c.setText(kCtlStopContinue, t.text((tr.flags & kTrainStopped) ? 19396u : 19395u));
    c.setText(kCtlReverse, t.text(kTextReverse));
    c.setEnabled(kCtlReverse, !stored);
    c.setText(kCtlRelease, t.text(kTextRelease));
    c.setEnabled(kCtlRelease, tr.flags & (kTrainHalted | kTrainHeld | kTrainStopped | kTrainParked | kTrainBufferWait));
    // Split: all cells covered, not parked, two vehicles or more, and
    // splitting allowed; park for coupling: all cells covered, not parked.
    const bool placed = trainCoversAll(tr) && !(tr.flags & kTrainParked);
    c.setText(kCtlSplit, t.text(kTextSplitButton));
    c.setEnabled(kCtlSplit, placed && tr.vehicleCount() >= 2 && !(tr.flags2 & 0x4));
    c.setText(kCtlPark, t.text(kTextParkButton));
    c.setEnabled(kCtlPark, placed);
    // The label switches between taking and giving up manual control, depending on whether this
    // train is the controlled one.
    c.setText(kCtlManual, t.text(ctx_.trains.controlledTrain() == &tr ? 19394u : 19393u));
    std::u16string status = t.text(kTextStatus);
    if (!tr.text.empty()) status += u" " + t.text(kTextHasText);
    c.setText(kCtlStatus, status);
  }

  bool checkConsist(int message) {
    if (!consistUsable(ctx_, ctx_.consist)) {
      ctx_.messages.error(message, 19063);
      return false;
    }
    return true;
  }

  void newTrain(DialogControls& c, bool putOn) {
    // The consist is checked before the form, so an unusable vehicle is reported first.
    if (!checkConsist(456)) return;
    auto t = std::make_unique<Train>();
    if (const int focus = checkTrainForm(ctx_, nullptr, *t)) {
      c.focus(focus);
      c.selectAllText(focus);
      return;
    }
    // The pointer is kept before ownership moves to the train system, so the new train can be put
    // on the layout afterwards.
    Train* raw = t.get();
    const int r = ctx_.trains.createTrain(std::move(t));
    // Result 1 from createTrain is reported as a number problem and focuses the number field; any
    // other nonzero result gets the out-of-memory message.
    if (r == 1) {
      ctx_.messages.error(412, 19062);
      c.focus(kCtlNumber);
      return;
    }
    if (r != 0) {
      ctx_.messages.error(413, kTextNoMemory);
      return;
    }
    created = true;
    if (putOn) ctx_.trains.putOnLayout(*raw, -1, 0, false);
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  // Checks the form and stores it; false keeps the form open.
  bool store(DialogControls& c) {
    // The consist is checked only when it changed, so an existing train whose consist was not
    // touched is stored as it is.
    if (consistChanged_ && !checkConsist(457)) return false;
    // Works on a full copy, so fields the form does not show keep the train's own values.
    Train values = *train_;
    values.vehicles = ctx_.consist;
    if (const int focus = checkTrainForm(ctx_, train_, values)) {
      c.focus(focus);
      c.selectAllText(focus);
      return false;
    }
    const bool numberChanged = values.number != train_->number;
    const bool controlled = ctx_.trains.controlledTrain() == train_;
    if (consistChanged_) {
      // The new train is made before the old one goes; a refusal keeps it.
      auto fresh = std::make_unique<Train>(values);
      // The copy must not carry the old train's list links into the new object.
      fresh->prev = fresh->next = nullptr;
      Train* created = nullptr;
      if (ctx_.trains.replaceStoredTrain(*train_, std::move(fresh), &created) != 0) {
        ctx_.messages.error(471, kTextNoMemory);
        result = 3;
        return false;
      }
      // From here on the form refers to the replacement; the old object must not be used again.
      train_ = created;
      consistChanged_ = false;
    } else if (ctx_.trains.applyTrainValues(*train_, values) != 0) {
      ctx_.messages.error(421, kTextNoMemory);
      result = 3;
      return false;
    }
    // Control is taken again after the store, with the train's own manual-switch setting, so a
    // controlled train stays controlled.
    if (controlled) ctx_.trains.takeControl(*train_, (train_->flags & kTrainManualSwitches) != 0);
    // Result 2 makes runEditTrainsByNumber rebuild its list of numbers.
    if (numberChanged) result = 2;
    if (ctx_.changed) ctx_.changed();
    return true;
  }

  void act(DialogControls& c, int id) {
    Train& t = *train_;
    switch (id) {
      // Every case that does not return ends the form with 1 after ctx_.changed, so the caller
      // sees a finished action.
      case kCtlDepotAction:
        if (t.flags & kTrainTarget) {
          ctx_.trains.cancelDepotTarget(t);
        } else if (t.flags & kTrainStored) {
          ctx_.trains.continueTrain(t);
          ctx_.trains.putOnLayout(t, 0, 0, false);
        } else if (t.homeDepot == 0) {
          ctx_.messages.error(448, 19055);
          c.focus(kCtlHomeDepot);
          return;
        } else {
          // A home depot is required here because sending goes to the train's depot; the marker is
          // set only if a depot run was actually started.
          ctx_.trains.sendToDepot(t, -1);  // sets up the run without the marker
          if (t.flags & kTrainTarget) t.flags |= kTrainMarker;
        }
        break;
      // Only a train that is not stored asks for confirmation; a stored train is deleted at once.
      case kCtlDelete:
        if (!(t.flags & kTrainStored) &&
            ctx_.messages.questionWithCaption(473, 19378, ctx_.dialogs.texts().text(19379)) != kAnswerYes)
          return;
        ctx_.trains.deleteTrain(t);
        train_ = nullptr;
        result = 1;
        break;
      case kCtlStopContinue:
        // A stop that returns 1 is undone by continue, so one button both stops and continues.
        if (ctx_.trains.stop(t) == 1) ctx_.trains.continueTrain(t);
        break;
      case kCtlReverse: ctx_.trains.reverseCommand(t); break;
      case kCtlPark: ctx_.trains.park(t); break;
      case kCtlSplit:
        if (runSplitDialog(ctx_, t)) {
          train_ = nullptr;
          result = 1;
        }
        break;
      case kCtlManual:
        if (ctx_.trains.controlledTrain() == &t) {
          ctx_.trains.releaseControl();
        } else {
          const int a = ctx_.messages.questionWithCaption(458, 19420, ctx_.dialogs.texts().text(19421));
          // Yes takes control with a decision at every switch and no without; any other answer
          // keeps the form open.
          if (a != kAnswerYes && a != kAnswerNo) return;
          ctx_.trains.takeControl(t, a == kAnswerYes);
        }
        break;
      case kCtlRelease:
        // A parked train is stopped and then continued.
        if (t.flags & kTrainParked) {
          ctx_.trains.stop(t);
          ctx_.trains.continueTrain(t);
        } else if (t.flags & kTrainStopped) {
          ctx_.trains.continueTrain(t);
        } else {
          ctx_.trains.release(t);
        }
        break;
      default: break;
    }
    if (ctx_.changed) ctx_.changed();
    c.end(1);
  }

  TrainDialogContext& ctx_;
  Train* train_;
  bool consistChanged_ = false;
};

// Edits a working copy of ctx.consist that starts as the form's consist and is copied back only on
// OK. current_ is the train's stored consist for take-back, or null for a new train.
class ConsistDialog : public DialogProcedure {
 public:
  ConsistDialog(TrainDialogContext& ctx, const std::vector<VehicleEntry>* current)
      : ctx_(ctx), current_(current), work_(ctx.consist) {}
  // True only after OK has written work_ into ctx.consist.
  bool accepted = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextConsistCaption));
    for (int i = 0; i < 6; ++i) c.setText(kCtlAppend + i, t.text(static_cast<uint32_t>(kTextConsistButtons + i)));
    c.setEnabled(kCtlTakeBack, current_ != nullptr);
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    // The variants of every loaded group.
    for (uint32_t g = ctx_.library.firstGroup(); g != 0;) {
      std::u16string name;
      int variants = 0;
      uint32_t next = 0;
      if (!ctx_.library.groupName(g, t, name, variants, next)) break;
      // At most 16 variants are offered per group, and variants the library cannot find are
      // skipped. Each variant's number is g ORed with v.
      for (int v = 0; v < variants && v < 16; ++v) {
        const uint32_t number = g | static_cast<uint32_t>(v);
        if (!ctx_.library.findVariant(number)) continue;
        std::array<std::u16string, 5> texts;
        ctx_.library.vehicleTexts(number, t, texts);
        c.addEntry(kCtlVehicleList, format(u"%s %d: %s (%d)", name, v, texts[0], ctx_.library.vehicleLength(number)),
                   static_cast<int64_t>(number));
        // vehicles_ grows in step with the list entries, so a list selection index maps straight
        // to a vehicle number.
        vehicles_.push_back(number);
      }
      g = next;
    }
    if (!vehicles_.empty()) c.select(kCtlVehicleList, 0);
    refresh(c);
    return 1;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    switch (id) {
      case kCtlVehicleList:
        // Notification code 2 on the vehicle list appends the selected vehicle.
        if (code == 2) append(c);
        break;
      case kCtlAppend: append(c); break;
      case kCtlTurn:
        // The turn state applies to the next vehicle appended, not to those already in the
        // consist.
        turned_ = !turned_;
        refresh(c);
        break;
      case kCtlRemoveLast:
        if (work_.empty())
          refuse();
        else
          work_.pop_back();
        refresh(c);
        break;
      case kCtlRemoveAll:
        work_.clear();
        refresh(c);
        break;
      case kCtlReverseAll:
        // Reversing the order and flipping each vehicle's turned bit makes the whole train face
        // the other way. Example: [A>, B<] becomes [B>, A<].
        std::reverse(work_.begin(), work_.end());
        for (VehicleEntry& v : work_) v.flags ^= 0x8000;
        refresh(c);
        break;
      case kCtlTakeBack:
        // Restores the stored consist of the edited train; for a new train current_ is null and
        // the button is disabled.
        if (current_) work_ = *current_;
        refresh(c);
        break;
      case kCtlOk: {
        // An empty consist is never accepted. Yes appends the selected vehicle, and the editor
        // stays open either way.
        if (work_.empty()) {
          if (ctx_.messages.question(467, 19074) == kAnswerYes) append(c);
          return;
        }
        bool driven = false;
        for (const VehicleEntry& v : work_)
          if (ctx_.library.vehicleFlags(v.ref) > 0 && (ctx_.library.vehicleFlags(v.ref) & 0x10)) driven = true;
        // A vehicle counts as driven when its library flags are positive and include 0x10. Without
        // one, the consist is accepted only on yes.
        if (!driven && ctx_.messages.question(468, 19044) != kAnswerYes) return;
        ctx_.consist = work_;
        accepted = true;
        c.end(1);
        break;
      }
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpConsistEditor);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  bool onPaint(DialogControls&, PaintRequest& r) override {
    if (r.control != kCtlConsistPicture) return false;
    return paintConsist(ctx_, work_, r);
  }
  int helpTopic() const override { return kHelpConsistEditor; }

 private:
  void refuse() { ctx_.messages.platform().system().beep(); }

  void append(DialogControls& c) {
    const int sel = c.selection(kCtlVehicleList);
    // Each refusal beeps and changes nothing.
    if (sel < 0 || static_cast<size_t>(sel) >= vehicles_.size()) return refuse();
    const uint32_t number = vehicles_[static_cast<size_t>(sel)];
    const int flags = std::max(0, ctx_.library.vehicleFlags(number));
    const int length = ctx_.library.vehicleLength(number);
    // Couplers: the last vehicle's rear and the new vehicle's front.
    if (!work_.empty()) {
      // Coupler check. The last vehicle's rear is blocked by flag 0x4, or by 0x2 when it is
      // turned. The new vehicle's front is blocked by 0x2, or by 0x4 when it is turned.
      const VehicleEntry& last = work_.back();
      const int lf = std::max(0, ctx_.library.vehicleFlags(last.ref));
      const bool lastTurned = last.flags & 0x8000;
      if ((!lastTurned && (lf & 0x4)) || (lastTurned && (lf & 0x2))) return refuse();
    }
    if ((!turned_ && (flags & 0x2)) || (turned_ && (flags & 0x4))) return refuse();
    if (static_cast<int>(work_.size()) >= kMaxTrainVehicles) return refuse();
    // A length of 0 or less means the vehicle cannot be used. The total length must stay within
    // kMaxTrainLength.
    if (length <= 0 || consistLength(work_) + length > kMaxTrainLength) return refuse();
    VehicleEntry v;
    v.ref = number;
    v.length = length;
    v.flags = turned_ ? 0x8000u : 0u;
    work_.push_back(v);
    refresh(c);
  }

  void refresh(DialogControls& c) {
    c.clearEntries(kCtlConsistList);
    for (size_t i = 0; i < work_.size(); ++i) {
      const VehicleEntry& v = work_[i];
      c.addEntry(kCtlConsistList,
                 format(u"%2d %c %08x (%d)", static_cast<int>(i), (v.flags & 0x8000) ? u'<' : u'>', v.ref, v.length),
                 static_cast<int64_t>(i));
    }
    // Shows the direction of the next vehicle, the vehicle count and the cells the current length
    // covers.
    c.setText(kCtlTurnState, format(u"%c  %d / %d", turned_ ? u'<' : u'>', static_cast<int>(work_.size()),
                                    Train::cellsFor(consistLength(work_))));
    c.repaint(kCtlConsistPicture);
  }

  TrainDialogContext& ctx_;
  // Not owned by the dialog; it must outlive the dialog.
  const std::vector<VehicleEntry>* current_;
  std::vector<VehicleEntry> work_;
  std::vector<uint32_t> vehicles_;
  // The direction for the next appended vehicle: true appends it turned, with flags 0x8000.
  bool turned_ = false;
};

// Asks for a line and a number. It only copies the two texts on OK; runEditTrainsByNumber parses
// them.
class AskDialog : public DialogProcedure {
 public:
  explicit AskDialog(TrainDialogContext& ctx) : ctx_(ctx) {}
  std::u16string line, number;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextEditTrain));
    c.setText(190, t.text(kTextAskLine));
    c.setText(191, t.text(kTextAskNumber));
    // The line field starts with the form's remembered home line, and the number field starts
    // empty.
    c.setText(kCtlAskLine, ctx_.fields.homeLine);
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      line = c.text(kCtlAskLine);
      number = c.text(kCtlAskNumber);
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpTrainAsk);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTrainAsk; }

 private:
  TrainDialogContext& ctx_;
};

}  // namespace

// Created on first use and kept for the whole program, so values survive between dialog runs.
TrainFormFields& trainFormFields() {
  static TrainFormFields fields;
  return fields;
}

// Like trainFormFields, kept for the whole program.
std::vector<VehicleEntry>& trainConsistBuffer() {
  static std::vector<VehicleEntry> consist;
  return consist;
}

// Public wrappers around the helpers in the anonymous namespace, so other command files use the
// same parsing and formatting.
uint32_t readTrainLine(TrainDialogContext& ctx, const std::u16string& field, bool offerCreate) {
  return readLine(ctx, field, offerCreate);
}
bool readTrainNumber(std::u16string_view field, long& value) { return readInt(field, value); }
std::u16string trainDepotText(const TrainDialogContext& ctx, uint16_t depot, uint16_t track) {
  return depotText(ctx, depot, track);
}
bool paintTrainConsist(const TrainDialogContext& ctx, const std::vector<VehicleEntry>& vehicles, PaintRequest& r) {
  return paintConsist(ctx, vehicles, r);
}
bool trainCoversAll(const Train& t) {
  // False for a train with no cells, a stored train or one at an exit; otherwise every cell must
  // report covers().
  if (t.cellCount() < 1 || (t.flags & (kTrainStored | kTrainAtExit))) return false;
  for (int i = 0; i < t.cellCount(); ++i)
    if (!t.cells[static_cast<size_t>(i)].covers()) return false;
  return true;
}

// The search for a free number starts at 1.
int32_t firstFreeTrainNumber(const TrainSystem& trains, uint32_t line) { return trains.nextFreeNumber(line, 1); }

// Returns 0 when the form is valid, or else the id of the control to focus after a message has
// been shown. out is filled step by step, so after a failure it holds a partial result. For an
// edit, out starts as a copy of existing and keeps whatever the form does not set.
int checkTrainForm(TrainDialogContext& ctx, const Train* existing, Train& out) {
  TrainFormFields& f = ctx.fields;
  const bool edit = existing != nullptr;
  const TimeText& time = ctx.time;
  // 1. The consist.
  if (Train::cellsFor(consistLength(ctx.consist)) == 0) {
    ctx.messages.error(401, 19043);
    return kCtlConsist;
  }
  out.vehicles = ctx.consist;
  // 2. Choices, then the lines.
  out.categoryGroupDefault = static_cast<uint32_t>(f.group + 1);
  out.categoryDefault = static_cast<uint32_t>(f.category + 1);
  if (!edit) {
    out.categoryGroup = out.categoryGroupDefault;
    out.category = out.categoryDefault;
  }
  out.vehicleClass = f.vehicleClass == 2 ? 4 : f.vehicleClass == 1 ? 2 : 1;
  out.flags2 = (out.flags2 & ~0xCu) | (f.checksWay ? 0u : 0x8u) | (f.noSplit ? 0x4u : 0u);
  // A new train may create its home line. When editing, an unknown home line is only reported,
  // while the current line may still be created.
  const uint32_t home = readLine(ctx, f.homeLine, !edit);
  if (!home) return kCtlHomeLine;
  out.homeLine = home;
  if (edit) {
    if (blank(f.line)) {
      ctx.messages.error(663, 12003);
      return kCtlLine;
    }
    const uint32_t current = readLine(ctx, f.line, true);
    if (!current) return kCtlLine;
    out.line = current == home ? 0 : current;
  } else {
    out.line = 0;
  }
  // 3. The number.
  long number = 0;
  if (!readInt(f.number, number)) {
    ctx.messages.error(402, 19046);
    return kCtlNumber;
  }
  // Numbers run from 1 to kMaxTrainNumber. A duplicate is checked here only when editing; for a
  // new train createTrain reports it.
  if (number == 0 || number < 0 || number > kMaxTrainNumber) {
    ctx.messages.error(403, 19047);
    return kCtlNumber;
  }
  if (edit) {
    const Train* other = ctx.trains.find(home, static_cast<int32_t>(number));
    if (other && other != existing) {
      ctx.messages.error(400, 19075);
      return kCtlNumber;
    }
  }
  out.number = static_cast<int32_t>(number);
  // 4. The home depot.
  DepotRef homeDepot;
  // The home depot may be empty only when editing, and it never takes a marker.
  if (!readDepot(ctx, f.homeDepot, edit, false, 414, 404, homeDepot)) return kCtlHomeDepot;
  out.homeDepot = homeDepot.depot;
  out.homeTrack = static_cast<uint16_t>(homeDepot.track & 0x7FFF);
  // 5. The timetable rows.
  for (size_t r = 0; r < 6; ++r) {
    struct Side {
      std::u16string* timeField;
      std::u16string* depotField;
      TimetableEntry* entry;
      int timeControl, depotControl, badChar, empty;
    } sides[2] = {
        {&f.depTime[r], &f.depDepot[r], &out.departures[r], kCtlDepTime + static_cast<int>(r),
         kCtlDepDepot + static_cast<int>(r), 418, 419},
        {&f.callTime[r], &f.callDepot[r], &out.calls[r], kCtlCallTime + static_cast<int>(r),
         kCtlCallDepot + static_cast<int>(r), 415, 416},
    };
    for (Side& s : sides) {
      // A blank time clears the row, whatever its depot field holds.
      if (blank(*s.timeField)) {
        *s.entry = TimetableEntry{};
        continue;
      }
      const TimeRead tr = time.read_time(*s.timeField, false, true);
      if (tr.result != 0) return s.timeControl;
      DepotRef d;
      // A blank depot is allowed only when the train has a home depot; it then stands for that
      // depot and track. Example: "*" with home depot 3, track 2 gives depot 3, track 0x8002.
      if (!readDepot(ctx, *s.depotField, out.homeDepot != 0, true, s.badChar, s.empty, d)) return s.depotControl;
      TimetableEntry e;
      e.time = tr.time & ~0xFFu;  // typed seconds are dropped
      if (d.empty) {
        e.depot = out.homeDepot;
        e.track = static_cast<uint16_t>(out.homeTrack | (d.track & 0x8000));
      } else {
        e.depot = d.depot;
        e.track = d.track;
      }
      *s.entry = e;
    }
  }
  // 6. The maximum speed.
  const int speed = time.read_decimal(f.maxSpeed, 3);
  // A blank field and a result of -1 get the same message; any other value outside 1..kMaxSpeed
  // gets the range message.
  if (speed < 0 && blank(f.maxSpeed)) {
    ctx.messages.error(426, 19057);
    return kCtlMaxSpeed;
  }
  if (speed == -1) {
    ctx.messages.error(426, 19057);
    return kCtlMaxSpeed;
  }
  if (speed < 1 || speed > kMaxSpeed) {
    ctx.messages.error(427, 19058);
    return kCtlMaxSpeed;
  }
  out.maxSpeed = speed;
  // 7. Limits: a new train starts without; an existing one keeps its own.
  if (!edit) out.speed = out.targetSpeed = out.limitTrack = out.limitSignal = out.limitSignal2 = 0;
  // 8. Acceleration and deceleration.
  struct Rate {
    std::u16string* field;
    int32_t* value;
    int control, message, text;
  } rates[2] = {{&f.accel, &out.acceleration, kCtlAccel, 450, 19082},
                {&f.decel, &out.deceleration, kCtlDecel, 451, 19083}};
  for (Rate& r : rates) {
    // A blank rate stores 0, and fieldsFromTrain shows 0 as blank. Any other value must read as
    // 5..300 with two decimals.
    if (blank(*r.field)) {
      *r.value = 0;
      continue;
    }
    const int v = time.read_decimal(*r.field, 2);
    if (v < 5 || v > 300) {
      ctx.messages.error(r.message, r.text);
      return r.control;
    }
    *r.value = v;
  }
  // 9. Dwell times; lenient for the current category groups 2 and 3.
  const bool lenient = (edit ? out.categoryGroup : out.categoryGroupDefault) >= 2;
  // Each dwell value must be 1..960. In the lenient case, bad values fall back to 1, and a maximum
  // below the minimum sets both to 1: for example, min "30" and max "10" give 1 and 1. Otherwise
  // each problem stops the check.
  long dmin = 0, dmax = 0;
  const bool minOk = readInt(f.dwellMin, dmin) && dmin >= 1 && dmin <= 960;
  const bool maxOk = readInt(f.dwellMax, dmax) && dmax >= 1 && dmax <= 960;
  if (lenient) {
    if (!minOk) dmin = 1;
    if (!maxOk) dmax = 1;
    if (dmax < dmin) dmin = dmax = 1;
  } else {
    if (!minOk) {
      ctx.messages.error(437, 19060);
      return kCtlDwellMin;
    }
    if (!maxOk) {
      ctx.messages.error(439, 19060);
      return kCtlDwellMax;
    }
    if (dmax < dmin) {
      ctx.messages.error(440, 19061);
      return kCtlDwellMax;
    }
  }
  out.dwellMin = static_cast<uint16_t>(dmin);
  out.dwellMax = static_cast<uint16_t>(dmax);
  // 10. The leading vehicle.
  long lead = 0;
  if (blank(f.lead)) {
    lead = 0;
  } else if (!readInt(f.lead, lead) || lead < 0 || lead >= static_cast<long>(ctx.consist.size())) {
    // The lead index must be below the consist size. A bad value stops an edit, but a new train
    // silently uses 0.
    if (edit) {
      ctx.messages.error(449, 19056);
      return kCtlLead;
    }
    lead = 0;
  }
  out.leadVehicle = static_cast<int32_t>(lead);
  // 11. The wait limit.
  int wait = 0;
  if (!blank(f.waitLimit)) {
    wait = time.read_duration(f.waitLimit);
    // A blank wait limit stores 0; a typed one must read as a duration of 1..86400.
    if (wait <= 0 || wait > 86400) {
      ctx.messages.error(436, 19067);
      return kCtlWaitLimit;
    }
  }
  out.waitLimit = wait;
  return 0;
}

// Returns true only when a train was created; its values stay in ctx.fields and ctx.consist for
// the next new train.
bool runNewTrain(TrainDialogContext& ctx) {
  ensure(ctx.dialogs, kTrainFormDialog, makeForm);
  if (ctx.consist.empty()) ctx.consist.clear();
  FormDialog d(ctx, nullptr);
  ctx.dialogs.run(DialogOwner::Default, kTrainFormDialog, &d);
  return d.created;
}

// Returns the form's result code: 0 to 3, as described at FormDialog.
int runEditTrain(TrainDialogContext& ctx, Train& train) {
  ensure(ctx.dialogs, kTrainFormDialog, makeForm);
  FormDialog d(ctx, &train);
  ctx.dialogs.run(DialogOwner::Default, kTrainFormDialog, &d);
  return d.result;
}

// A number of 0 edits every train whose home line matches, one after another. Numbers above nine
// digits or negative are refused.
void runEditTrainsByNumber(TrainDialogContext& ctx) {
  ensure(ctx.dialogs, kTrainAskDialog, makeAsk);
  AskDialog ask(ctx);
  if (ctx.dialogs.run(DialogOwner::Default, kTrainAskDialog, &ask) != kDialogOk) return;
  const uint32_t line = readLine(ctx, ask.line, false);
  if (!line) return;
  long number = 0;
  if (!readInt(ask.number, number) || number < 0) {
    ctx.messages.error(462, 19045);
    return;
  }
  // A positive number opens that one train, if it exists.
  if (number > 0) {
    Train* t = ctx.trains.find(line, static_cast<int32_t>(number));
    if (!t) {
      ctx.messages.error(463, 19048);
      return;
    }
    runEditTrain(ctx, *t);
    return;
  }
  // Every train of the line in turn; a changed number starts again at the
  // line's first train, a refused store ends the walk.
  std::vector<int32_t> numbers;
  // Numbers are collected first because editing can delete, split or renumber trains; each one is
  // looked up again before use, and a missing train is skipped.
  for (const auto& t : ctx.trains.trains())
    if (t->homeLine == line) numbers.push_back(t->number);
  if (numbers.empty()) {
    ctx.messages.error(464, 19049);
    return;
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    Train* t = ctx.trains.find(line, numbers[i]);
    if (!t) continue;
    const int r = runEditTrain(ctx, *t);
    // Result 3 means the store failed, and the walk stops.
    if (r == 3) return;
    if (r == 2) {
      numbers.clear();
      for (const auto& u : ctx.trains.trains())
        if (u->homeLine == line) numbers.push_back(u->number);
      // Setting i to the largest size_t lets ++i wrap to 0, so the walk restarts at the first
      // train of the rebuilt list.
      i = static_cast<size_t>(-1);
    }
  }
}

// Without a loaded vehicle group, it first offers the group choice and gives up unless a group is
// then loaded. It returns true only when OK has replaced ctx.consist.
bool runConsistEditor(TrainDialogContext& ctx, const std::vector<VehicleEntry>* current) {
  if (ctx.library.groupCount() == 0) {
    if (ctx.messages.questionWithCaption(429, kTextCaptionQuestion, ctx.dialogs.texts().text(19071)) != kAnswerYes)
      return false;
    // Yes opens the group choice; the editor runs once a group is loaded.
    VehicleGroupContext groups{ctx.dialogs, ctx.messages, ctx.library, ctx.trains, ctx.help};
    if (!runChooseGroup(groups) || ctx.library.groupCount() == 0) return false;
  }
  ensure(ctx.dialogs, kConsistDialog, makeConsist);
  ConsistDialog d(ctx, current);
  ctx.dialogs.run(DialogOwner::Default, kConsistDialog, &d);
  return d.accepted;
}

}  // namespace velk
