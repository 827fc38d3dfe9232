// Dialog descriptors: what a dialog shows and edits, as an ordered list of
// typed items. A dialog procedure fills its controls from the descriptor when
// it opens and copies the user's input back when it closes (dialog_fill.h).
//
// Items refer to the caller's buffers (edit texts, string lists) and hold the
// small values inline (check states, the selected combo entry, a chooser's
// current entry); read-back writes those inline values, so the caller reads
// them from the descriptor after the dialog (Descriptor::find).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

// Item types. A type above kItemCheck ends the sequence.
enum : uint8_t {
  kItemHeader = 0,         // caption text number, help topic, focus control
  kItemHeaderLiteral = 1,  // literal caption, help topic, focus control
  kItemLabel = 2,          // label from a text number, in the dialog font
  kItemLabelLiteral = 3,   // label with a literal text, in the dialog font
  kItemLabelPlain = 4,     // label from a text number
  kItemLabelDisabled = 5,  // as 4, the control disabled
  kItemOk = 6,             // button 1 captioned text 8100
  kItemOkAlt = 7,          // button 1 captioned text 8107
  kItemOkAltDisabled = 8,  // as 7, disabled
  kItemCancel = 9,         // button 2 captioned text 8101
  kItemButton8 = 10,       // button 8 captioned text 8105
  kItemYes = 11,           // button 6 captioned text 8102
  kItemNo = 12,            // button 7 captioned text 8103
  kItemHelp = 13,          // button 100 captioned text 8104
  kItemSymbol = 14,        // a symbol picture in a control
  kItemSymbolRaised = 15,  // as 14, raised by a height offset
  kItemChooser = 16,       // a symbol chooser stepped by spin control 340
  kItemPaint = 17,         // a symbol painted at a position of the dialog
  kItemList = 18,          // list box
  kItemEdit = 19,          // edit field
  kItemCombo = 20,         // combo box
  kItemRadio = 21,         // radio button
  kItemCheck = 22,         // check box
  kItemEnd = 23,
};

// List box flags (kItemList).
enum : uint8_t { kListSorted = 1, kListFontOnly = 2, kListDisabled = 4 };
// Edit field flags (kItemEdit).
enum : uint8_t {
  kEditEscaped = 1,  // shown in the escape form, converted back on read-back
  kEditDisabled = 2,
  kEditStepKinds = 4,    // the two step-kind values apply (value stepping, spin range)
  kEditTrimLeading = 8,  // leading blanks removed when shown and when read back
  kEditFixedFont = 0x10,
};
// Combo box flags (kItemCombo).
enum : uint8_t { kComboTextNumbers = 1, kComboSymbols = 2, kComboDisabled = 4 };
// Radio button and check box state bits.
enum : uint8_t { kStateChecked = 1, kStateDisabled = 2 };
// Symbol item flags (kItemPaint; 14..16 pass them to the painter as well).
enum : uint8_t {
  kPaintBackground = 1,  // fill the background colour first
  kPaintFramed = 2,
  kPaintVehicle = 4,  // the word is a vehicle picture
  kPaintSmall = 8,    // smaller and higher
};

struct DialogItem {
  uint8_t type = kItemEnd;
  int control = 0;

  // 0, 2, 4, 5, 21, 22: text number (0 = empty; radio buttons: six blanks).
  uint32_t text = 0;
  // 1, 3: the literal caption or label (none = empty).
  const std::u16string* literal = nullptr;
  // 0, 1: header.
  int helpTopic = 0;
  int focus = -1;

  // 14..17: symbol pictures (x, y in dialog units).
  int x = 0, y = 0, heightOffset = 0;
  uint32_t symbol = 0;
  int state = 0;  // 14, 15: symbol state; 21, 22: check state in and out
  uint8_t flags = 0;
  int linkedLabel = 0;

  // 16: chooser; 20: combo box (count, current = selected entry, -1 none).
  int32_t count = 0;
  int32_t current = 0;
  int32_t pageStep = 0;
  // 16: entries (symbol word in the low 16 bits, state in the high 16);
  // 20 with kComboTextNumbers: text numbers; with kComboSymbols: symbol words.
  const uint32_t* entries = nullptr;

  // 18: the strings of a list box (sorted in place with kListSorted);
  // 20 without number or symbol flags: the entry texts.
  std::vector<std::u16string>* strings = nullptr;

  // 19, 20: the edit text and its length in characters, terminator included
  // (so at most bufferLength - 1 characters are kept).
  std::u16string* buffer = nullptr;
  int32_t bufferLength = 0;

  // 19: step kinds for value stepping and spin ranges.
  int32_t stepKind1 = 0, stepKind2 = 0;
};

// A descriptor and a readable way to write one:
//   Descriptor d;
//   d.caption(11400, 42000, 140).label(190, 11401).edit(140, &name, 13, 0)
//    .ok().cancel().help();
class Descriptor {
 public:
  Descriptor() = default;

  Descriptor& add(const DialogItem& item) {
    items_.push_back(item);
    return *this;
  }
  Descriptor& caption(uint32_t textNumber, int helpTopic, int focus = -1);
  Descriptor& captionLiteral(const std::u16string* text, int helpTopic, int focus = -1);
  Descriptor& label(int control, uint32_t textNumber);
  Descriptor& labelLiteral(int control, const std::u16string* text);
  Descriptor& labelPlain(int control, uint32_t textNumber);
  Descriptor& labelDisabled(int control, uint32_t textNumber);
  Descriptor& ok();
  Descriptor& okAlt(bool disabled = false);
  Descriptor& cancel();
  Descriptor& button8();
  Descriptor& yes();
  Descriptor& no();
  Descriptor& help();
  Descriptor& symbol(int control, int x, int y, uint32_t word, int state, uint8_t flags, int linkedLabel = 0);
  Descriptor& raisedSymbol(int control, int x, int y, int heightOffset, uint32_t word, int state, uint8_t flags,
                           int linkedLabel = 0);
  Descriptor& chooser(int control, int x, int y, int heightOffset, int32_t count, int32_t current, int32_t pageStep,
                      const uint32_t* entries, uint8_t flags, int linkedLabel = 0);
  Descriptor& paint(int x, int y, uint32_t word, uint8_t flags);
  Descriptor& list(int control, std::vector<std::u16string>* strings, uint8_t flags);
  Descriptor& edit(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags, int32_t stepKind1 = 0,
                   int32_t stepKind2 = 0);
  // Combo box with text entries, text-number entries (kComboTextNumbers) or
  // symbol words (kComboSymbols). buffer may be null (no edit part to keep).
  Descriptor& combo(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags,
                    std::vector<std::u16string>* strings, int32_t selected);
  Descriptor& combo(int control, std::u16string* buffer, int32_t bufferLength, uint8_t flags, const uint32_t* entries,
                    int32_t count, int32_t selected);
  Descriptor& radio(int control, uint32_t textNumber, uint8_t state);
  Descriptor& check(int control, uint32_t textNumber, uint8_t state);
  Descriptor& end();

  // The items up to the first type above 22.
  size_t size() const;
  DialogItem& operator[](size_t i) { return items_[i]; }
  const DialogItem& operator[](size_t i) const { return items_[i]; }

  // The item of types 2..5, 14..16 or 18..22 with that control, or null.
  DialogItem* find(int control);
  const DialogItem* find(int control) const;
  // The header item (types 0, 1), or null.
  const DialogItem* header() const;

  // Inline values after read-back: the state of a radio button or check box
  // (0..3), the selected entry of a combo box (-1 none), the current entry
  // of a chooser. -1 when no such item.
  int state(int control) const;
  int selected(int control) const;

 private:
  Descriptor& retype(uint8_t type);
  std::vector<DialogItem> items_;
};

}  // namespace velk
