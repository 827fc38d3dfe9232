// The drawing-command import: a text file (extension "vxa") of commands that
// set an origin and a position, draw track lines, and place texts, info
// points and single symbols. The import adds to the current layout through
// the recording edit path, as one undo step.
//
// Every message names the true line of the file (line breaks counted: CR
// LF, CR or LF). A file named inside (INFOTEXTFILE) is read only from the
// folder of the imported file or below: absolute names, ".." and symbolic
// links that lead out of the folder are refused.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

class EditLog;
class TextSource;

// Keyword numbers; 0 stands for an unknown word ("???") in messages.
enum : int {
  kVxaUnknown = 0,
  kVxaVersion,
  kVxaEnd,
  kVxaOrigin,
  kVxaSetPosAbs,
  kVxaLineAbs,
  kVxaWidth,
  kVxaSetPosRel,
  kVxaLineRel,
  kVxaLineMode,
  kVxaText,
  kVxaInfoText,
  kVxaInfoTextFile,
  kVxaSymbol,
};
const char16_t* vxaKeyword(int number);

// One problem of an import.
struct VxaMessage {
  bool error = false;     // error message 700 (ends the import), else warning 701
  int line = 0;           // 1-based line of the file
  int keyword = 0;        // the command's keyword number
  int text = 0;           // text number of the problem
  std::u16string detail;  // added as ": "detail"" (unknown command, file names)
};
// The message text: "%s %u: %s %s: %s" of texts 23101, 23102 and the
// problem (for warnings the lines are joined the same way).
std::u16string vxaMessageText(const TextSource& texts, const VxaMessage& m);

enum class VxaAnswer { Continue, Quiet, Stop };

// What the import asks of the program.
class VxaHost {
 public:
  virtual ~VxaHost() = default;
  virtual void error(const VxaMessage& m) = 0;
  // A warning with its choice: continue, continue without further warnings,
  // stop (the import ends; what it built stays).
  virtual VxaAnswer warning(const VxaMessage& m) = 0;
  // Places a layout text (four characters per cell, from the cell) or an
  // info point: 0 done, 1 out of memory, 2 this layout cannot hold them.
  virtual int placeText(int /*x*/, int /*y*/, int /*level*/, const std::u16string& /*text*/) { return 2; }
  virtual int placeInfoPoint(int /*x*/, int /*y*/, int /*level*/, const std::u16string& /*text*/) { return 2; }
  // Asked every few lines: true stops the import (the user cancelled).
  virtual bool cancelled() { return false; }
};

enum : int { kVxaDone = 0, kVxaCannotOpen = 1, kVxaReadError = 2 };

struct VxaReport {
  int result = kVxaDone;
  bool failed = false;   // an error (700) was reported; what was built stays
  bool stopped = false;  // the user stopped at a warning or cancelled
  bool ended = false;    // END was reached
  int warnings = 0;
  int lines = 0;  // lines read
};

// The largest text taken from an INFOTEXTFILE.
constexpr size_t kInfoFileLimit = 10000;

// Imports the file as one undo step. A file that cannot be read changes
// nothing; one that ends before END is reported (error 700) and keeps what
// it built, so the user can look at it or take the step back.
VxaReport importVxaFile(EditLog& log, const std::string& path, VxaHost& host);
// The same for text already read; `folder` is where INFOTEXTFILE names are
// looked up (empty: nowhere).
VxaReport importVxaBytes(EditLog& log, std::string_view bytes, const std::string& folder, VxaHost& host);

// Decodes a vxa file: UTF-16 (by byte-order mark, or LE by its zero high
// bytes), UTF-8, else the 8-bit code page.
std::u16string decodeVxaText(std::string_view bytes);

// Resolves an INFOTEXTFILE name inside `folder`: false for an empty folder,
// an absolute name, a ".." part, or a name whose real path (links
// followed) lies outside the folder's real path.
bool confinedPath(const std::string& folder, const std::u16string& name, std::string& out);

}  // namespace velk
