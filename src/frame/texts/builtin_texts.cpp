/*
 * Holds the start-up texts as one constant table of UTF-16 literals, with a row per message and a
 * column per language, so they can be shown before any language file is read. builtinText
 * range-checks the row and the language before indexing the table. languageOfLocaleName cuts a
 * POSIX locale name down to its language code and maps it to a column index. languageOfEnvironment
 * feeds it the first locale variable that is set, so start-up code can choose a column with no
 * help from the desktop.
 */
#include "frame/texts/builtin_texts.h"

#include <cstdlib>

namespace velk {

namespace {

// The usage text of the command line: every line ends in CR LF, the first is
// preceded by one, the last has none. The French and Dutch versions have no
// I= line, the Dutch one no Z= line either.
#define NL u"\r\n"

// The English usage text sits in the first column of the usage row. Any language index outside the
// six columns also ends up showing this literal, because builtinText falls back to English.
constexpr const char16_t* kUsageEnglish =
    NL u"Correct usage:  VELKnnn.EXE [filename] [switches]"
    NL u"Filename:  Load this layout file   xxx[.nt3]"
    NL u"Switches: [N] [STOP] [Q | TNR=number] [NFC] [Z=N1 | Z=N2] [I=\"filename\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(all switches start with '/' or '-', e.g. /Q)"
    NL u"N\t\t\tWithout start example"
    NL u"STOP\t\t\tSet STOP status"
    NL u"Q\t\t\tWithout title screen"
    NL u"TNR=number\t\tShow title screen with that number (e.g. /TNR=2)"
    NL u"NFC\t\t\tWithout testing files while starting"
    NL u"Z=N1/N2\t\t\tFirst Edit window normal mode zoom factor=1 or 2"
    NL u"I=\"filename\"\t\tUse this configuration (options) file"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tThis message in German/English/Spanish/French/Dutch/Polish";

constexpr const char16_t* kUsageGerman =
    NL u"Richtiger Aufruf:  VELKnnn.EXE [Dateiname] [Schalter]"
    NL u"Dateiname:  Diese Anlagendatei laden   xxx[.nt3]"
    NL u"Schalter: [N] [STOP] [Q | TNR=Nummer] [NFC] [Z=N1 | Z=N2] [I=\"Dateiname\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(alle Schalter beginnen mit '/' oder '-', z.B. /Q)"
    NL u"N\t\t\tOhne Startbeispiel"
    NL u"STOP\t\t\tSTOP-Zustand setzen"
    NL u"Q\t\t\tOhne Titelbild"
    NL u"TNR=Nummer\t\tTitelbild mit dieser Nummer zeigen (z.B. /TNR=2)"
    NL u"NFC\t\t\tBeim Start keine Dateien prüfen"
    NL u"Z=N1/N2\t\t\tErstes Bearbeitungsfenster im Normalmodus mit Zoomfaktor 1 oder 2"
    NL u"I=\"Dateiname\"\t\tDiese Konfigurationsdatei (Optionen) verwenden"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tDiese Meldung auf Deutsch/Englisch/Spanisch/Französisch/Niederländisch/Polnisch";

// French column: the synopsis line still lists [I=...] though no line below explains it, so the
// text has eleven lines after the leading CR LF where English has twelve.
constexpr const char16_t* kUsageFrench =
    NL u"Utilisation correcte :  VELKnnn.EXE [fichier] [options]"
    NL u"Fichier :  Charger ce fichier de réseau   xxx[.nt3]"
    NL u"Options : [N] [STOP] [Q | TNR=numéro] [NFC] [Z=N1 | Z=N2] [I=\"fichier\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(toutes les options commencent par '/' ou '-', p. ex. /Q)"
    NL u"N\t\t\tSans exemple de démarrage"
    NL u"STOP\t\t\tDémarrer à l'état STOP"
    NL u"Q\t\t\tSans écran de titre"
    NL u"TNR=numéro\t\tAfficher l'écran de titre portant ce numéro (p. ex. /TNR=2)"
    NL u"NFC\t\t\tNe pas vérifier les fichiers au démarrage"
    NL u"Z=N1/N2\t\t\tPremière fenêtre d'édition en mode normal, zoom 1 ou 2"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tCe message en allemand/anglais/espagnol/français/néerlandais/polonais";

// Dutch column: both the Z= and the I= description lines are absent while the synopsis still names
// them, which leaves ten lines.
constexpr const char16_t* kUsageDutch =
    NL u"Juist gebruik:  VELKnnn.EXE [bestandsnaam] [opties]"
    NL u"Bestandsnaam:  Dit baanbestand laden   xxx[.nt3]"
    NL u"Opties: [N] [STOP] [Q | TNR=nummer] [NFC] [Z=N1 | Z=N2] [I=\"bestandsnaam\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(alle opties beginnen met '/' of '-', bijv. /Q)"
    NL u"N\t\t\tZonder startvoorbeeld"
    NL u"STOP\t\t\tIn de STOP-toestand starten"
    NL u"Q\t\t\tZonder titelscherm"
    NL u"TNR=nummer\t\tTitelscherm met dit nummer tonen (bijv. /TNR=2)"
    NL u"NFC\t\t\tBij het starten geen bestanden controleren"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tDeze melding in het Duits/Engels/Spaans/Frans/Nederlands/Pools";

// Polish column: the full twelve lines, in the same order as English.
constexpr const char16_t* kUsagePolish =
    NL u"Prawidłowe użycie:  VELKnnn.EXE [plik] [przełączniki]"
    NL u"Plik:  Wczytaj ten plik układu torów   xxx[.nt3]"
    NL u"Przełączniki: [N] [STOP] [Q | TNR=numer] [NFC] [Z=N1 | Z=N2] [I=\"plik\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(wszystkie przełączniki zaczynają się od '/' lub '-', np. /Q)"
    NL u"N\t\t\tBez przykładu startowego"
    NL u"STOP\t\t\tUruchom w stanie STOP"
    NL u"Q\t\t\tBez ekranu tytułowego"
    NL u"TNR=numer\t\tPokaż ekran tytułowy o tym numerze (np. /TNR=2)"
    NL u"NFC\t\t\tBez sprawdzania plików przy starcie"
    NL u"Z=N1/N2\t\t\tPierwsze okno edycji w trybie normalnym, powiększenie 1 lub 2"
    NL u"I=\"plik\"\t\tUżyj tego pliku konfiguracji (opcji)"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tTen komunikat po niemiecku/angielsku/hiszpańsku/francusku/niderlandzku/polsku";

// Spanish column: also twelve lines. It is defined here after Polish but sits in the last column
// of the table, matching kLanguageSpanish = 5.
constexpr const char16_t* kUsageSpanish =
    NL u"Uso correcto:  VELKnnn.EXE [archivo] [opciones]"
    NL u"Archivo:  Cargar este archivo de trazado   xxx[.nt3]"
    NL u"Opciones: [N] [STOP] [Q | TNR=número] [NFC] [Z=N1 | Z=N2] [I=\"archivo\"] [LD | LE | LES | LFR | LNL | LPL]"
    NL u"(todas las opciones empiezan por '/' o '-', p. ej. /Q)"
    NL u"N\t\t\tSin ejemplo inicial"
    NL u"STOP\t\t\tIniciar en estado STOP"
    NL u"Q\t\t\tSin pantalla de título"
    NL u"TNR=número\t\tMostrar la pantalla de título con ese número (p. ej. /TNR=2)"
    NL u"NFC\t\t\tNo comprobar los archivos al iniciar"
    NL u"Z=N1/N2\t\t\tPrimera ventana de edición en modo normal con zoom 1 o 2"
    NL u"I=\"archivo\"\t\tUsar este archivo de configuración (opciones)"
    NL u"Lx (x=D/E/ES/FR/NL/PL)\tEste mensaje en alemán/inglés/español/francés/neerlandés/polaco";

#undef NL

// Row by row; columns English, German, French, Dutch, Polish, Spanish.
constexpr const char16_t* kTable[kBuiltinRows][kLanguageCount] = {
    {u"Init Error #85", u"Startfehler 85", u"Erreur de démarrage n° 85", u"Opstartfout 85", u"Błąd uruchamiania nr 85",
     u"Error de inicio n.º 85"},
    {u"At least Windows95 or NT needed", u"Mindestens Windows95 oder NT nötig", u"Windows95 ou NT au minimum requis",
     u"Minstens Windows95 of NT vereist", u"Wymagany co najmniej Windows95 lub NT",
     u"Se necesita al menos Windows95 o NT"},
    {u"", u"", u"", u"", u"", u""},
    {u"", u"", u"", u"", u"", u""},
    {u"Initialization error #%u:", u"Startfehler %u:", u"Erreur de démarrage n° %u :", u"Opstartfout %u:",
     u"Błąd uruchamiania nr %u:", u"Error de inicio n.º %u:"},
    {u"\r\nTry to start, anyhow?", u"\r\nStart trotzdem versuchen?", u"\r\nDémarrer malgré tout ?",
     u"\r\nToch proberen te starten?", u"\r\nMimo to spróbować uruchomić?", u"\r\n¿Intentar iniciar de todos modos?"},
    {u"\r\nprogram canceled", u"\r\nProgramm abgebrochen", u"\r\nprogramme interrompu", u"\r\nprogramma afgebroken",
     u"\r\nprogram przerwany", u"\r\nprograma cancelado"},
    {u"Wrong parameters", u"Parameter falsch", u"Paramètres incorrects", u"Verkeerde parameters",
     u"Nieprawidłowe parametry", u"Parámetros incorrectos"},
    {kUsageEnglish, kUsageGerman, kUsageFrench, kUsageDutch, kUsagePolish, kUsageSpanish},
    {u"Out of memory", u"Speicher reicht nicht", u"Mémoire insuffisante", u"Onvoldoende geheugen", u"Za mało pamięci",
     u"Memoria insuficiente"},
    {u"File not found:", u"Datei nicht gefunden:", u"Fichier introuvable :", u"Bestand niet gevonden:",
     u"Nie znaleziono pliku:", u"Archivo no encontrado:"},
    {u"File incorrect:", u"Datei defekt:", u"Fichier incorrect :", u"Bestand ongeldig:", u"Nieprawidłowy plik:",
     u"Archivo incorrecto:"},
    {u"PentiumPro CPU or newer needed", u"Mindestens PentiumPro-Prozessor nötig",
     u"Processeur PentiumPro ou plus récent requis", u"PentiumPro-processor of nieuwer vereist",
     u"Wymagany procesor PentiumPro lub nowszy", u"Se necesita un procesador PentiumPro o más reciente"},
    {u"", u"", u"", u"", u"", u""},
    {u"", u"", u"", u"", u"", u""},
};

}  // namespace

// The row is checked before the language, so an out-of-range row gives an empty text whatever the
// language. Example: builtinText(7, 9) turns 9 into English and gives "Wrong parameters";
// builtinText(4, 1) gives "Startfehler %u:", still holding its %u; builtinText(15, 1) gives an
// empty text.
std::u16string builtinText(int row, int languageIndex) {
  if (row < 0 || row >= kBuiltinRows) return {};
  if (languageIndex < 0 || languageIndex >= kLanguageCount) languageIndex = kLanguageEnglish;
  return kTable[row][languageIndex];
}

// Only the part before the first "_", "." or "@" is compared. When none of them occurs,
// find_first_of gives npos and substr keeps the whole name, so a bare "pl" is Polish.
int languageOfLocaleName(std::string_view locale) {
  // The language code runs to "_", "." or "@" ("de_AT.UTF-8@euro").
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  // Only the five non-English codes are listed. The comparison is exact and case-sensitive, so
  // "DE_de", "deu" or "en_GB" all fall through to English.
  static const struct {
    const char* code;
    int language;
  } kCodes[] = {{"de", kLanguageGerman},
                {"fr", kLanguageFrench},
                {"nl", kLanguageDutch},
                {"pl", kLanguagePolish},
                {"es", kLanguageSpanish}};
  for (const auto& c : kCodes)
    if (code == c.code) return c.language;
  return kLanguageEnglish;
}

// The loop stops at the first variable that is set and non-empty, even when its language is
// unknown. With LC_ALL=C, LC_MESSAGES unset and LANG=de_DE.UTF-8, the result is English; an empty
// LC_ALL is skipped, and LANG then decides.
int languageOfEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return languageOfLocaleName(value);
  }
  // Reached when none of the three variables is set or all of them are empty.
  return kLanguageEnglish;
}

}  // namespace velk
