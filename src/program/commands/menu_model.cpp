/*
 * Builds the main menu table once and formats the captions and key names shown with its items.
 * mainMenu builds the popups on its first call into a function-local static and returns that same
 * table afterwards. menuCaption and menuCaptionOf look up the command's hot key through
 * commandKeyName, which renders it with keyName, and keyName calls itself to name each held
 * modifier. recentFileCaption formats the recent-file items on its own, apart from the table.
 */
#include "program/commands/menu_model.h"

#include "base/format.h"

namespace velk {

namespace {

// item is a command with one or two caption texts; separator and popup carry command 0, and
// languageList marks where the installed languages are inserted.
MenuEntry item(int command, int caption, int altCaption = 0) {
  return MenuEntry{command, caption, altCaption, false, {}};
}
MenuEntry separator() { return MenuEntry{0, 0, 0, true, {}}; }
MenuEntry popup(int caption, std::vector<MenuEntry> children) {
  return MenuEntry{0, caption, 0, false, std::move(children)};
}
MenuEntry languageList() { return MenuEntry{0, 0, 0, false, {}, true}; }

// Seven popups are pushed, each keyed by its caption text number; an item with a third argument
// has a second caption.
std::vector<MenuPopup> build() {
  std::vector<MenuPopup> m;
  m.push_back({901,
               {item(256, 1001), item(257, 1002), item(258, 1003), item(259, 1004), separator(), item(260, 1010),
                item(261, 1005), item(262, 1006),
                popup(1007, {item(480, 1120), item(481, 1121), item(482, 1122), item(483, 1123)}), item(265, 1011),
                separator(), item(266, 1009)}});
  m.push_back({902,
               {item(304, 1020),
                item(305, 1021),
                popup(1022, {item(325, 1181), item(326, 1182), item(327, 1183), item(328, 1184), item(329, 1185),
                             item(330, 1186), item(331, 1187)}),
                item(307, 1023),
                item(308, 1024),
                item(309, 1037),
                item(310, 1038),
                separator(),
                item(311, 1025),
                item(312, 1026),
                item(313, 1027),
                item(314, 1028),
                separator(),
                item(315, 1029),
                item(316, 1039),
                item(317, 1030),
                item(318, 1031),
                item(319, 1032),
                item(320, 1040),
                separator(),
                item(321, 1033),
                item(322, 1034),
                item(323, 1035),
                item(324, 1036),
                separator(),
                item(kCommandUndo, 1041),
                item(kCommandRedo, 1042)}});
  m.push_back({907, {item(336, 1220), item(337, 1221), item(338, 1222, 1223), item(339, 1225, 1224), item(340, 1226),
                     item(341, 1227), item(342, 1228), separator(),           item(344, 1230),       item(345, 1231),
                     item(346, 1232), item(347, 1233), item(348, 1234),       separator(),           item(349, 1235),
                     item(350, 1236), item(351, 1237), item(352, 1238),       separator(),           item(353, 1239),
                     item(354, 1240), item(355, 1241), item(356, 1242),       item(357, 1243),       item(358, 1244),
                     item(359, 1245)}});
  m.push_back({904,
               {item(368, 1101), item(369, 1102), item(370, 1103), item(371, 1104), item(372, 1105), item(373, 1106),
                item(374, 1107), item(375, 1108), item(376, 1109), item(377, 1110)}});
  m.push_back({905,
               {item(384, 1301, 1302),
                item(385, 1303),
                item(386, 1304),
                item(387, 1305),
                item(388, 1306),
                item(389, 1307),
                popup(1308, {item(432, 1162), item(433, 1164)}),
                item(390, 1309),
                item(391, 1310),
                item(392, 1311),
                item(393, 1312),
                item(398, 1313),
                item(394, 1314),
                item(395, 1315),
                popup(1316, {item(448, 1201), item(449, 1202), item(451, 1203), item(450, 1204)}),
                popup(1317, {item(464, 1140), item(465, 1141), item(466, 1142), separator(), languageList()}),
                item(396, 1318),
                item(397, 1319),
                item(469, 1326),
                separator(),
                item(399, 1325)}});
  m.push_back({903,
               {item(400, 1081), item(401, 1082), item(402, 1083), item(403, 1084), item(404, 1085),
                item(405, 1086, 1087), item(406, 1088, 1089)}});
  m.push_back({906,
               {item(418, 1060), item(419, 1063), item(420, 1064), separator(), item(421, 1066), item(422, 1067),
                item(423, 1068), item(424, 1069), item(425, 1070), item(426, 1071), item(427, 1072), item(428, 1073),
                item(429, 1074), item(430, 1075), item(475, 1076), separator(), item(417, 1062), item(416, 1061)}});
  return m;
}

}  // namespace

const std::vector<MenuPopup>& mainMenu() {
  // Initialised once, on the first call; later calls return the same vector.
  static const std::vector<MenuPopup> menu = build();
  return menu;
}

std::u16string keyName(uint8_t modifiers, uint16_t key, const TextSource& texts) {
  std::u16string out;
  // Modifier names in the order left Windows, right Windows, Shift, Ctrl, Alt.
  static const struct {
    uint8_t bit;
    uint16_t vk;
  } mods[] = {{kHotLeftWin, 0x5B}, {kHotRightWin, 0x5C}, {kHotShift, 0x10}, {kHotCtrl, 0x11}, {kHotAlt, 0x12}};
  for (const auto& m : mods) {
    if (modifiers & m.bit) {
      // Each modifier is named by a recursive call with kHotVirtual and that modifier's key code,
      // which reaches the named table. Example: Ctrl with 'Z' gives text 8406, '+', then 'Z',
      // since a non-virtual key above 32 is appended as its own character.
      out += keyName(kHotVirtual, m.vk, texts);
      out += u'+';
    }
  }
  if (!(modifiers & kHotVirtual) && key > 32) return out + static_cast<char16_t>(key);
  if ((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')) return out + static_cast<char16_t>(key);
  // Codes 0x60..0x69 become a digit between texts 8380 and 8381; example: 0x63 gives '3'.
  if (key >= 0x60 && key <= 0x69)
    return out + texts.text(8380) + static_cast<char16_t>(u'0' + key - 0x60) + texts.text(8381);
  static const char16_t keypad[] = u"*+,-./";
  // Codes 0x6A..0x6F index the six characters of keypad; example: 0x6D gives '-'.
  if (key >= 0x6A && key <= 0x6F) return out + texts.text(8380) + keypad[key - 0x6A] + texts.text(8381);
  // Codes 0x70..0x87 put key - 0x70 + 1 into text 8401; example: 0x72 gives 3.
  if (key >= 0x70 && key <= 0x87) return out + format(texts.text(8401), key - 0x70 + 1);
  static const struct {
    uint16_t vk;
    int text;
  } named[] = {{0x00, 8420}, {0x08, 8402}, {0x09, 8403}, {0x0D, 8404}, {0x10, 8405}, {0x11, 8406},
               {0x12, 8407}, {0x13, 8423}, {0x1B, 8408}, {0x20, 8409}, {0x21, 8410}, {0x22, 8411},
               {0x23, 8412}, {0x24, 8413}, {0x25, 8414}, {0x26, 8415}, {0x27, 8416}, {0x28, 8417},
               {0x2D, 8418}, {0x2E, 8419}, {0x5B, 8421}, {0x5C, 8422}};
  for (const auto& n : named)
    if (n.vk == key) return out + texts.text(n.text);
  // Punctuation keys: the character of a US keyboard layout.
  static const char16_t oem1[] = u";=,-./`";  // 0xBA..0xC0
  static const char16_t oem2[] = u"[\\]'";    // 0xDB..0xDE
  if (key >= 0xBA && key <= 0xC0) return out + oem1[key - 0xBA];
  if (key >= 0xDB && key <= 0xDE) return out + oem2[key - 0xDB];
  if (key == 0xDF) return out + u'?';
  // A key that matches no rule is shown as four hex digits followed by 'h'.
  return out + format(u"%04xh", key);
}

std::u16string commandKeyName(const TextSource& texts, const HotKeyTable& keys, int command) {
  // The first slot bound to the command with an assigned key wins; Ctrl+Z and Ctrl+Y serve undo
  // and redo only when no slot gives them a key.
  for (int slot = 0; slot < kHotKeySlots; ++slot) {
    if (HotKeyTable::command(slot) != command || !keys.key(slot).assigned()) continue;
    const HotKey& k = keys.key(slot);
    return keyName(k.modifiers, k.key, texts);
  }
  if (command == kCommandUndo) return keyName(kHotCtrl, u'Z', texts);
  if (command == kCommandRedo) return keyName(kHotCtrl, u'Y', texts);
  return {};
}

std::u16string menuCaption(const TextSource& texts, const HotKeyTable& keys, int command, int captionText) {
  return menuCaptionOf(texts, keys, command, texts.text(static_cast<uint32_t>(captionText)));
}

std::u16string menuCaptionOf(const TextSource& texts, const HotKeyTable& keys, int command,
                             const std::u16string& caption) {
  // A caption longer than 461 units is returned unchanged, without a key.
  if (caption.size() > 461) return caption;
  const std::u16string key = commandKeyName(texts, keys, command);
  return key.empty() ? caption : caption + u'\t' + key;
}

std::u16string recentFileCaption(int index, const std::u16string& path) {
  std::u16string escaped;
  // Each '&' at a position below 266 is doubled; example: "a&b" becomes "a&&b".
  for (size_t i = 0; i < path.size(); ++i) {
    escaped += path[i];
    if (path[i] == u'&' && i < 266) escaped += u'&';
  }
  // Indexes below 10 get '&' before their digit; example: index 3 gives "&3 " and the path, index
  // 12 gives "12 " and the path.
  if (index < 10) return format(u"&%c %s", static_cast<char16_t>(u'0' + index), escaped);
  return format(u"%d %s", index, escaped);
}

}  // namespace velk
