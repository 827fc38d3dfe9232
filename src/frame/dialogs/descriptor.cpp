/*
 * Builds a dialog descriptor as an ordered list of DialogItem entries through chained calls, each
 * adding one item and returning the descriptor. The lookups find, header, state and selected read
 * items only up to the first one whose type is above kItemCheck. Items after that point are never
 * found.
 */
#include "frame/dialogs/descriptor.h"

namespace velk {

namespace {

DialogItem make(uint8_t type, int control = 0) {
  DialogItem i;
  i.type = type;
  i.control = control;
  return i;
}

// Only the types in these three ranges carry a control number. The ranges depend on the order of
// the kItem constants, and find skips headers, buttons and paint items even if their control
// matches.
bool hasControl(uint8_t type) {
  return (type >= kItemLabel && type <= kItemLabelDisabled) || (type >= kItemSymbol && type <= kItemChooser) ||
         (type >= kItemList && type <= kItemCheck);
}

}  // namespace

Descriptor& Descriptor::caption(uint32_t textNumber, int helpTopic, int focus) {
  DialogItem i = make(kItemHeader);
  i.text = textNumber;
  i.helpTopic = helpTopic;
  i.focus = focus;
  return add(i);
}

// Only the pointer to the caller's string is stored, so the string must outlive any use of the
// descriptor.
Descriptor& Descriptor::captionLiteral(const std::u16string* text, int helpTopic, int focus) {
  DialogItem i = make(kItemHeaderLiteral);
  i.literal = text;
  i.helpTopic = helpTopic;
  i.focus = focus;
  return add(i);
}

Descriptor& Descriptor::label(int control, uint32_t textNumber) {
  DialogItem i = make(kItemLabel, control);
  i.text = textNumber;
  return add(i);
}

Descriptor& Descriptor::labelLiteral(int control, const std::u16string* text) {
  DialogItem i = make(kItemLabelLiteral, control);
  i.literal = text;
  return add(i);
}

Descriptor& Descriptor::labelPlain(int control, uint32_t textNumber) {
  DialogItem i = make(kItemLabelPlain, control);
  i.text = textNumber;
  return add(i);
}

Descriptor& Descriptor::labelDisabled(int control, uint32_t textNumber) {
  DialogItem i = make(kItemLabelDisabled, control);
  i.text = textNumber;
  return add(i);
}

Descriptor& Descriptor::ok() { return add(make(kItemOk)); }
// Disabling picks a different item type rather than setting a flag.
Descriptor& Descriptor::okAlt(bool disabled) { return add(make(disabled ? kItemOkAltDisabled : kItemOkAlt)); }
Descriptor& Descriptor::cancel() { return add(make(kItemCancel)); }
Descriptor& Descriptor::button8() { return add(make(kItemButton8)); }
Descriptor& Descriptor::yes() { return add(make(kItemYes)); }
Descriptor& Descriptor::no() { return add(make(kItemNo)); }
Descriptor& Descriptor::help() { return add(make(kItemHelp)); }

// Built as a raised symbol with height offset 0 and then retyped, so both kinds are filled in one
// place. retype changes the item raisedSymbol has just added at the back.
Descriptor& Descriptor::symbol(int control, int x, int y, uint32_t word, int state, uint8_t flags, int linkedLabel) {
  return raisedSymbol(control, x, y, 0, word, state, flags, linkedLabel).retype(kItemSymbol);
}

Descriptor& Descriptor::raisedSymbol(int control, int x, int y, int heightOffset, uint32_t word, int state,
                                     uint8_t flags, int linkedLabel) {
  DialogItem i = make(kItemSymbolRaised, control);
  i.x = x;
  i.y = y;
  i.heightOffset = heightOffset;
  i.symbol = word;
  i.state = state;
  i.flags = flags;
  i.linkedLabel = linkedLabel;
  return add(i);
}

// Changes only the most recently added item; it needs at least one item.
Descriptor& Descriptor::retype(uint8_t type) {
  items_.back().type = type;
  return *this;
}

Descriptor& Descriptor::chooser(int control, int x, int y, int heightOffset, int32_t count, int32_t current,
                                int32_t pageStep, const uint32_t* entries, uint8_t flags, int linkedLabel) {
  DialogItem i = make(kItemChooser, control);
  i.x = x;
  i.y = y;
  i.heightOffset = heightOffset;
  i.count = count;
  i.current = current;
  i.pageStep = pageStep;
  i.entries = entries;
  i.flags = flags;
  i.linkedLabel = linkedLabel;
  return add(i);
}

Descriptor& Descriptor::paint(int x, int y, uint32_t word, uint8_t flags) {
  DialogItem i = make(kItemPaint);
  i.x = x;
  i.y = y;
  i.symbol = word;
  i.flags = flags;
  return add(i);
}

Descriptor& Descriptor::list(int control, std::vector<std::u16string>* strings, uint8_t flags) {
  DialogItem i = make(kItemList, control);
  i.strings = strings;
  i.flags = flags;
  return add(i);
}

Descriptor& Descriptor::edit(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags,
                             int32_t stepKind1, int32_t stepKind2) {
  DialogItem i = make(kItemEdit, control);
  i.buffer = buffer;
  i.bufferLength = bufferLength;
  i.flags = flags;
  i.stepKind1 = stepKind1;
  i.stepKind2 = stepKind2;
  return add(i);
}

Descriptor& Descriptor::combo(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags,
                              std::vector<std::u16string>* strings, int32_t selected) {
  DialogItem i = make(kItemCombo, control);
  i.buffer = buffer;
  i.bufferLength = bufferLength;
  i.flags = flags;
  i.strings = strings;
  // The count is taken from the list's size at the time of the call, for example 3 strings give
  // count 3. A null list gives 0, and strings added later do not raise it.
  i.count = strings ? static_cast<int32_t>(strings->size()) : 0;
  i.current = selected;
  return add(i);
}

// With a table of text numbers, the caller gives the count, and the table is kept by pointer.
Descriptor& Descriptor::combo(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags,
                              const uint32_t* entries, int32_t count, int32_t selected) {
  DialogItem i = make(kItemCombo, control);
  i.buffer = buffer;
  i.bufferLength = bufferLength;
  i.flags = flags;
  i.entries = entries;
  i.count = count;
  i.current = selected;
  return add(i);
}

Descriptor& Descriptor::radio(int control, uint32_t textNumber, uint8_t state) {
  DialogItem i = make(kItemRadio, control);
  i.text = textNumber;
  i.state = state;
  return add(i);
}

Descriptor& Descriptor::check(int control, uint32_t textNumber, uint8_t state) {
  DialogItem i = make(kItemCheck, control);
  i.text = textNumber;
  i.state = state;
  return add(i);
}

Descriptor& Descriptor::end() { return add(make(kItemEnd)); }

// Counts items up to the first type above kItemCheck. For items typed label, check, one above
// kItemCheck, then label, the count is 2, so the last label is never searched.
size_t Descriptor::size() const {
  size_t n = 0;
  while (n < items_.size() && items_[n].type <= kItemCheck) ++n;
  return n;
}

// With duplicate control numbers, the first matching item wins.
DialogItem* Descriptor::find(int control) {
  size_t n = size();
  for (size_t i = 0; i < n; ++i)
    if (hasControl(items_[i].type) && items_[i].control == control) return &items_[i];
  return nullptr;
}

// The const form reuses the same search; find changes nothing.
const DialogItem* Descriptor::find(int control) const { return const_cast<Descriptor*>(this)->find(control); }

// Returns the first header item, whether it uses a text number or a literal.
const DialogItem* Descriptor::header() const {
  size_t n = size();
  for (size_t i = 0; i < n; ++i)
    if (items_[i].type == kItemHeader || items_[i].type == kItemHeaderLiteral) return &items_[i];
  return nullptr;
}

// A check added with state 1 gives 1. An unknown control, or one that is neither radio nor check,
// gives -1.
int Descriptor::state(int control) const {
  const DialogItem* i = find(control);
  return i && (i->type == kItemRadio || i->type == kItemCheck) ? i->state : -1;
}

// Gives the current entry of a combo or chooser, and -1 for any other or unknown control.
int Descriptor::selected(int control) const {
  const DialogItem* i = find(control);
  return i && (i->type == kItemCombo || i->type == kItemChooser) ? i->current : -1;
}

}  // namespace velk
