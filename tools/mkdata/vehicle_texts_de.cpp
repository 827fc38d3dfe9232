/*
 * Translates an English vehicle text into German by trying fixed stages in turn. An exact match in
 * the whole-text table comes first, then a "Name (livery)" form whose name is translated
 * recursively and whose livery goes through colour, then a "... livery" suffix, then a "Length "
 * prefix. Any other text goes through whole-word phrase replacement for data lines, so words the
 * phrase list lacks stay English. The tables are function-local statics built on first use and
 * shared by every call.
 */
#include "vehicle_texts_de.h"

#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Whole texts: vehicle and group names, categories, data lines.
const std::map<std::string, std::string>& wholeTexts() {
  // This table is checked before every other stage, so an entry here wins over the livery, length
  // and phrase rules; colour also checks it first, which is how "yellow box" becomes a load
  // instead of two colour words.
  static const std::map<std::string, std::string> m = {
      // Names
      {"Baggage car", "Gepäckwagen"},
      {"Box van", "Gedeckter Güterwagen"},
      {"City bus", "Stadtbus"},
      {"Classic tram", "Historische Straßenbahn"},
      {"Container flat", "Containertragwagen"},
      {"Dining car", "Speisewagen"},
      {"Electric locomotive", "Elektrolokomotive"},
      {"Express steam engine", "Schnellzug-Dampflok"},
      {"Express unit", "Schnelltriebzug"},
      {"First-class coach", "Wagen 1. Klasse"},
      {"Hopper wagon", "Schüttgutwagen"},
      {"Low-floor tram", "Niederflur-Straßenbahn"},
      {"Mainline diesel", "Streckendiesellok"},
      {"Open wagon", "Offener Güterwagen"},
      {"Railcar", "Triebwagen"},
      {"River boat", "Flussschiff"},
      {"Second-class coach", "Wagen 2. Klasse"},
      {"Shunting locomotive", "Rangierlok"},
      {"Suburban unit", "S-Bahn-Triebzug"},
      {"Suburban unit trailer", "S-Bahn-Beiwagen"},
      {"Tank engine", "Tenderlok"},
      {"Tank wagon", "Kesselwagen"},
      {"Tender", "Tender"},
      // Categories
      {"Boat", "Schiff"},
      {"Bus", "Bus"},
      {"Diesel locomotive", "Diesellokomotive"},
      {"Diesel railcar", "Dieseltriebwagen"},
      {"Electric multiple unit", "Elektrotriebzug"},
      {"Freight wagon", "Güterwagen"},
      {"Passenger coach", "Reisezugwagen"},
      {"Steam locomotive", "Dampflokomotive"},
      {"Trailer car", "Beiwagen"},
      {"Tram", "Straßenbahn"},
      // Data lines without numbers
      {"Bulk goods, self-discharging", "Schüttgut, Selbstentlader"},
      {"Luggage and parcels", "Gepäck und Expressgut"},
      // Liveries that name a load
      {"yellow box", "gelbe Container"},
      {"red box", "rote Container"},
      {"blue box", "blaue Container"},
      {"yellow box livery", "Beladen mit gelben Containern"},
      {"red box livery", "Beladen mit roten Containern"},
      {"blue box livery", "Beladen mit blauen Containern"},
  };
  return m;
}

// Words and phrases of data lines and liveries, replaced in this order.
const std::vector<std::pair<std::string, std::string>>& phrases() {
  // Each phrase is applied over the whole text in list order, so a longer phrase must come before
  // its own tail: "Two axles" becomes "Zwei Achsen" before "axles" is tried.
  static const std::vector<std::pair<std::string, std::string>> p = {
      {"Articulated", "Gelenkwagen"},
      {"Branch lines", "Nebenbahn"},
      {"Bulk goods", "Schüttgut"},
      {"Containers", "Container"},
      {"Covered goods", "Stückgut"},
      {"Express", "Schnellzug"},
      {"High speed", "Hochgeschwindigkeit"},
      {"Liquids", "Flüssigkeiten"},
      {"Motor car", "Triebwagen"},
      {"Passenger ship", "Fahrgastschiff"},
      {"Restaurant", "Speisewagen"},
      {"Shunting", "Rangierdienst"},
      {"Tank engine", "Tenderlok"},
      {"Two axles", "Zwei Achsen"},
      {"t of water", "t Wasser"},
      {"seats", "Sitzplätze"},
      {"places", "Plätze"},
      {"axles", "Achsen"},
  };
  return p;
}

// Single words of liveries and loads; colour needs every word of a livery to be listed here.
const std::map<std::string, std::string>& colourWords() {
  static const std::map<std::string, std::string> m = {
      {"black", "schwarz"}, {"blue", "blau"},   {"brown", "braun"},     {"burgundy", "weinrot"},
      {"cream", "creme"},   {"green", "grün"},  {"grey", "grau"},       {"maroon", "kastanienbraun"},
      {"orange", "orange"}, {"red", "rot"},     {"rust", "rostrot"},    {"silver", "silber"},
      {"white", "weiß"},    {"yellow", "gelb"}, {"and", "und"},         {"with", "mit"},
      {"coal", "Kohle"},    {"timber", "Holz"}, {"gravel", "Schotter"},
  };
  return m;
}

// "green and white" -> "grün und weiß"; empty when a word is unknown.
std::string colour(const std::string& english) {
  if (auto it = wholeTexts().find(english); it != wholeTexts().end()) return it->second;
  std::istringstream words(english);
  std::string out, w;
  while (words >> w) {
    auto it = colourWords().find(w);
    // One unknown word rejects the whole livery, and empty input also yields empty, so callers
    // keep the English text.
    if (it == colourWords().end()) return {};
    out += (out.empty() ? "" : " ") + it->second;
  }
  return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The size test comes first so the subtraction cannot wrap when the tail is longer than the
  // text.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string germanVehicleText(const std::string& english) {
  if (auto it = wholeTexts().find(english); it != wholeTexts().end()) return it->second;
  // "Name (livery)"
  if (endsWith(english, ")")) {
    // The last " (" is used: for "Tank wagon (green and white)" the name is "Tank wagon" and the
    // livery is the text between "(" and the final ")", giving "Kesselwagen (grün und weiß)".
    const size_t open = english.rfind(" (");
    if (open != std::string::npos) {
      const std::string name = germanVehicleText(english.substr(0, open));
      const std::string livery = colour(english.substr(open + 2, english.size() - open - 3));
      if (!livery.empty()) return name + " (" + livery + ")";
    }
    // A livery that colour cannot read, or a ")" without " (", leaves the whole text English,
    // including a name that could be translated.
    return english;
  }
  // "green livery"
  if (endsWith(english, " livery")) {
    // Drops the 7 characters of " livery": "green livery" gives "Farbgebung grün".
    const std::string c = colour(english.substr(0, english.size() - 7));
    return c.empty() ? english : "Farbgebung " + c;
  }
  // "Length 20 m"
  if (english.rfind("Length ", 0) == 0) return "Länge " + english.substr(7);
  // Data lines: numbers and known phrases.
  std::string out = english;
  for (const auto& [from, to] : phrases()) {
    // After a replacement the search resumes past the inserted German, so the new words are not
    // matched again.
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      // Whole words only.
      const bool startOk = at == 0 || out[at - 1] == ' ';
      const size_t end = at + from.size();
      const bool endOk = end == out.size() || out[end] == ',' || out[end] == ' ';
      if (startOk && endOk) out.replace(at, from.size(), to);
    }
  }
  return out;
}
