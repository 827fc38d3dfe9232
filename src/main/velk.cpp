// velk: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options/cmdline.h"
#include "app/platform/qt/qt_desktop.h"
#include "app/texts/builtin_texts.h"
#include "base/utf.h"

namespace {

// Qt aborts when it cannot reach a display; say plainly what to do instead.
bool displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

void noDisplay(const char* program) {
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
               display && *display ? display : wayland ? wayland : "");
  std::fflush(stderr);
  std::_Exit(1);
}

void printUsage(FILE* out, const std::u16string& line) {
  std::string text = velk::utf16ToUtf8(velk::builtinText(velk::kBuiltinUsage, velk::usageLanguage(line, 0)));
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
    noDisplay(argv[0]);
    return 1;
  }
  qInstallMessageHandler(fatalHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName("velk");
  const int result = velk::runDesktop(app, argc, argv);
  return wrongSwitch ? 2 : result;
}
