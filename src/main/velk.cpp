// velk: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf.h"
#include "frame/options/cmdline.h"
#include "frame/texts/builtin_texts.h"
#include "program/qt/qt_desktop.h"

namespace {

// Qt aborts when it cannot reach a display; say plainly what to do instead.
bool displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Said before any language file is read: in German with /LD or a German
// locale, else in English.
void noDisplay(const char* program, int language) {
  if (language == velk::kLanguageGerman) {
    std::fprintf(stderr,
                 "velk: keine grafische Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n"
                 "velk ist ein Desktop-Programm. Auf einem Rechner ohne Bildschirm starten Sie es\n"
                 "unter einem virtuellen X-Server:\n"
                 "    xvfb-run -a %s\n"
                 "Für Skripte ohne Fenster gibt es velk-cli (velk-cli --help).\n",
                 program);
    return;
  }
  std::fprintf(stderr,
               "velk: no graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "velk is a desktop program. To run it on a machine without a screen, start it\n"
               "under a virtual X server:\n"
               "    xvfb-run -a %s\n"
               "For scripts without any window, use velk-cli (velk-cli --help).\n",
               program);
}

// A display that is named but cannot be reached ends Qt with a fatal
// message: one clear line and exit status 1 instead of an abort. While Qt
// connects, its own warnings about the platform plugin are held back.
void fatalHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtFatalMsg) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "velk: cannot connect to the display \"%s\"; is it running?\n",
               display && *display ? display
               : wayland           ? wayland
                                   : "");
  std::fflush(stderr);
  std::_Exit(1);
}

// The language of the texts before the language files: a language switch
// of the command line, else the user's locale.
int startLanguage(const std::u16string& line) { return velk::usageLanguage(line, velk::languageOfEnvironment()); }

void printUsage(FILE* out, const std::u16string& line) {
  std::string text = velk::utf16ToUtf8(velk::builtinText(velk::kBuiltinUsage, startLanguage(line)));
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  std::fprintf(out, "%s\n", plain.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const std::u16string line = velk::commandLineFromArguments(args);
  if (argc == 2 && (args[1] == "--help" || args[1] == "-h" || args[1] == "/?" || args[1] == "-?")) {
    printUsage(stdout, line);
    return 0;
  }
  // A wrong switch: the usage on the terminal too, and exit status 2 after
  // the usage box that the program shows.
  const bool wrongSwitch = velk::parseCommandLine(line).error();
  if (wrongSwitch) printUsage(stderr, line);
  if (!displayAvailable()) {
    noDisplay(argv[0], startLanguage(line));
    return 1;
  }
  qInstallMessageHandler(fatalHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName("velk");
  const int result = velk::runDesktop(app, argc, argv);
  return wrongSwitch ? 2 : result;
}
