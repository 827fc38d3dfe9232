/*
 * Builds the single table that velk-cli uses both to print its help and to pick the command to
 * run. Each entry pairs a command name with a usage line, a one-line summary and the function that
 * runs it. The functions are only declared here and are defined with their subsystems. The table
 * is built once on first use, and its order is the order shown in the help text and the order in
 * which the dispatcher searches.
 */
#include "main/cli_commands.h"

namespace velk {

// Command functions, defined with their subsystems.
int cliVehicles(const std::vector<std::string>& args);
int cliGraphics(const std::vector<std::string>& args);
int cliStart(const std::vector<std::string>& args);
int cliLang(const std::vector<std::string>& args);
int cliClock(const std::vector<std::string>& args);
int cliOptions(const std::vector<std::string>& args);
int cliCheck(const std::vector<std::string>& args);
int cliConvert(const std::vector<std::string>& args);
int cliDump(const std::vector<std::string>& args);
int cliExample(const std::vector<std::string>& args);
int cliSimulate(const std::vector<std::string>& args);
int cliTrains(const std::vector<std::string>& args);
int cliGraph(const std::vector<std::string>& args);
int cliRender(const std::vector<std::string>& args);
int cliSave(const std::vector<std::string>& args);
int cliCopy(const std::vector<std::string>& args);
int cliPaste(const std::vector<std::string>& args);
int cliImport(const std::vector<std::string>& args);
int cliExportPicture(const std::vector<std::string>& args);
int cliExportList(const std::vector<std::string>& args);
int cliAnim(const std::vector<std::string>& args);
int cliSounds(const std::vector<std::string>& args);

// The table is a function-local static, so it is built on the first call and the same vector is
// returned after that. The reference stays valid for the rest of the program. Since C++11, the
// first initialization is safe even when two threads make the first call at once.
const std::vector<CliCommand>& cliCommands() {
  // Each usage string starts with the command name itself, because the help prints it after
  // "velk-cli ". Names must be unique: the dispatcher takes the first entry whose name matches, so
  // a later duplicate could never be reached. Adding a command means declaring its function above
  // and adding one entry here; nothing else lists the commands.
  static const std::vector<CliCommand> commands = {
      {"start", "start [--answers FILE] [SWITCHES] [LAYOUT]",
       "run start-up and shutdown without a window and print every message shown (never writes the options file)",
       cliStart},
      {"vehicles", "vehicles [DIR]", "list the vehicle library and check every group and its pictures", cliVehicles},
      {"graphics", "graphics [DIR] [ZOOM]", "load the graphic packs as start-up does and list damaged records",
       cliGraphics},
      {"lang", "lang check FILE [--secondary] [--switch]", "check a language file as the program loads it", cliLang},
      {"options", "options check|dump [FILE]", "check an options file, or print every key as written", cliOptions},
      {"clock", "clock [--seconds S] [--step N] [--brake B] [--mode T|V]",
       "run the bare clock headless and print the time and ticks", cliClock},
      {"check", "check FILE", "read a layout and print the result and message the program would show", cliCheck},
      {"convert", "convert IN OUT", "read a layout and write it in the current format", cliConvert},
      {"dump", "dump FILE [--cells]", "print a layout's settings, extent and counts as JSON", cliDump},
      {"example", "example --out FILE [--loops N [--trains K]]",
       "write the start example (or a field of loops) as a layout file", cliExample},
      {"simulate",
       "simulate FILE --seconds N [--trace OUT.csv] [--events OUT.csv] [--save-at T --save OUT.nt3] [--check-every S] "
       "[--memory] [--log DIR [--log-options N]] [--stuck] [--stop-when-stuck] [--punctuality OUT.csv]",
       "run a layout's trains headlessly and print the state digest as JSON", cliSimulate},
      {"trains", "trains FILE", "print a layout's lines, depots and trains as JSON", cliTrains},
      {"graph",
       "graph FILE --seconds N [--line NAME | --places NAME,NAME,...] [--from HH:MM] [--to HH:MM] --out "
       "OUT.svg|OUT.png",
       "run a layout and draw its graphic timetable (time across, places down) as SVG or PNG", cliGraph},
      {"render",
       "render FILE --out OUT.png [--kind N|A|K] [--zoom Z] [--level L] [--origin X,Y] [--size WxH] "
       "[--time DAY,HH:MM] [--landscape 0|1] [--anim-steps N [--anim-seed S]]",
       "draw one view of a layout into a PNG file", cliRender},
      {"save", "save FILE [--backups N] [--answers FILE]",
       "open a layout and save it in place as the program's Save does (numbered backups, embedded files)", cliSave},
      {"copy", "copy FILE --box X0,Y0,L0,X1,Y1,L1", "print the clipboard text of a block of a layout", cliCopy},
      {"paste", "paste FILE CLIP --at X,Y,L --out OUT.nt3",
       "build a clipboard text into a layout at a cell and write the result (nothing written on a refusal)", cliPaste},
      {"import", "import IN.vxa --out OUT.nt3",
       "draw a drawing-command file into a new layout and write it (nothing written on an error)", cliImport},
      {"export-picture", "export-picture FILE --out OUT.pcx|OUT.bmp|OUT.png [--scale S] [--mode M]",
       "write the picture export of a layout (the marked area or the whole grid)", cliExportPicture},
      {"export-list", "export-list FILE --out OUT.txt [--options HEX]",
       "write the list export of a layout with the table bits of Stat_Opt", cliExportList},
      {"anim", "anim check [FILE] [--add-on N] [--no-graphics]",
       "check an animated symbol definition file (velk.vkm beside the program by default) and print every fault with "
       "its line",
       cliAnim},
      {"sounds", "sounds check [FILE] | sounds trace FILE --seconds N",
       "check a sound list (default: the program's) with line numbers, or print every sound a layout's run asks for",
       cliSounds},
  };
  // Callers get a const reference, so the table cannot be changed after it is built; registering
  // commands at run time is not possible.
  return commands;
}

}  // namespace velk
