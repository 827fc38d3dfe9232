// Buffered file primitives shared by every file reader and writer: one read
// slot and one write slot with 16 KiB buffers, little-endian numbers, text
// encodings with byte-order marks, tokens and strings, the pair-run
// compression layer, and file-name helpers by path kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velk {

constexpr size_t kFileBufferSize = 16384;
constexpr size_t kMaxPathLength = 260;  // directory plus name stays below this

// Path kinds.
enum : int {
  kPathProgram = 0,
  kPathOptions = 1,
  kPathLayouts = 2,
  kPathPictures = 3,
  kPathExport = 4,
  kPathLogs = 5,
  kPathVxa = 6,
  kPathZoomFirst = 20,  // 20..31: program directory + zoom folder
  kPathZoomLast = 31,
  kPathSound = 40,
  kPathFull = 100,
};

// The base directories of path kinds 0..6 (UTF-8, "/" separated, with or
// without a trailing "/"). Filled by the caller from the path table.
struct PathDirs {
  std::string dirs[7];
  std::string& program() { return dirs[kPathProgram]; }
  std::string& layouts() { return dirs[kPathLayouts]; }
};

// The zoom folder of path kind 20..31 ("zoom1", "zoom1m", ...), or "".
const char* zoomFolder(int kind);
// Directory + name for a path kind. Empty when the kind is unknown, the name
// is empty or the result is too long.
std::string resolvePath(const PathDirs& dirs, const std::u16string& name, int kind);
std::string joinDir(const std::string& dir, const std::string& name);
// The user's data folder for velk ($XDG_DATA_HOME/velk/, else
// ~/.local/share/velk/), with a trailing '/'; empty when neither is known.
// Layouts extract their embedded graphics there.
std::string userDataDir();

// File utilities (return codes as the primitives define them).
struct FileTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const FileTime&) const = default;
};
bool fileTime(const std::string& path, FileTime& out);
bool setFileTime(const std::string& path, const FileTime& t);
int64_t fileLength(const std::string& path);                     // -1 when missing
int deleteFile(const std::string& path);                         // 0, 1 not found, 2 access denied
int renameFile(const std::string& from, const std::string& to);  // 0, 1 failed, 2 new name in use
bool fileExists(const std::string& path);

// Name helpers on UTF-16 names ("\" and "/" both separate folders).
std::u16string stripExtension(const std::u16string& name);
std::u16string stripToDirectory(const std::u16string& name);  // keeps the final separator
std::u16string addExtensionIfNone(const std::u16string& name, const std::u16string& ext);
std::u16string getExtension(const std::u16string& name);  // without the point

// Text encodings of a slot.
enum class TextEncoding { Bytes, Ansi, Utf16Le, Utf16Be, Utf8 };

// Open flags.
enum : unsigned {
  kOpenSkipPreamble = 1,  // read: skip up to and including 0x1A
  kOpenProgress = 2,      // report every block to the progress callback
  kOpenText = 4,          // read: a byte-order mark must lead the file
  kWriteUtf16Le = 4,
  kWriteUtf16Be = 8,
  kWriteAnsi = 0x10,
  kWriteBom = 0x20,
  kWriteUtf8 = 0x40,
};

// Status codes of the primitives.
enum : int { kFileOk = 0, kFileEnd = 1, kFileError = 2, kFileInvalid = 3 };

// What reading a section (or a run-state block) gives: the layout reader
// reports a failure as the section's error base plus this code. The train
// section may also give a negative number: the count of trains it had to
// change (the load reports them and goes on).
enum SectionRead : int {
  kSectionOk = 0,
  kSectionEnd = 1,        // the file ended inside the section
  kSectionReadError = 2,  // the file could not be read
  kSectionInvalid = 3,    // the content breaks the format or the module's rules
  kSectionNoMemory = 4,
};
// A primitive's failure as a section reports it (the codes agree).
inline SectionRead asSectionRead(int fileCode) { return static_cast<SectionRead>(fileCode); }

// Decoder of the pair-run compression layer, fed by a byte source.
class RunDecoder {
 public:
  // Returns 0 and the next decoded byte, or the source's error code.
  template <typename Source>
  int next(Source& src, uint8_t& out);
  void reset() { pending_ = 0; }

 private:
  uint32_t pending_ = 0;  // bytes of the current run still to deliver
  uint8_t pair_[2] = {0, 0};
  bool second_ = false;  // the next run byte is the pair's second
};

// Encoder of the compression layer: two pending bytes A and B, the number of
// extra repetitions n and a remembered extra A.
class RunEncoder {
 public:
  static constexpr uint32_t kMaxRun = 65500;
  explicit RunEncoder(std::function<void(uint8_t)> out) : out_(std::move(out)) {}
  void put(uint8_t x);
  void flush();

 private:
  void literal(uint8_t b);
  std::function<void(uint8_t)> out_;
  int fill_ = 0;  // 0, 1 or 2 bytes in the window
  uint8_t a_ = 0, b_ = 0;
  uint32_t n_ = 0;
  bool extraA_ = false;
};

// Compresses or expands a whole buffer (tests, benchmarks, tools).
std::vector<uint8_t> compressBytes(const std::vector<uint8_t>& in);
// Returns 0, 1 when the data ends inside an escape or run.
int expandBytes(const uint8_t* data, size_t n, std::vector<uint8_t>& out);

class ReadSlot {
 public:
  ReadSlot();
  ~ReadSlot();
  // 0, 1 (empty name, too long, cannot open), 2 (header test), 3 (busy).
  int open(const std::string& path, unsigned flags);
  // Reads from memory instead of a file (the data must outlive the slot's use).
  int openMemory(const uint8_t* data, size_t size, unsigned flags);
  int close();  // 3 when closed
  bool isOpen() const { return open_; }
  void setCompressed() {
    compressed_ = true;
    decoder_.reset();
  }
  bool compressed() const { return compressed_; }
  TextEncoding encoding() const { return encoding_; }

  int readU8(uint8_t& v) {
    int e = compressed_ ? decoder_.next(*this, v) : raw(v);
    if (!e) ++delivered_;
    return e;
  }
  int readU16(uint16_t& v);
  int readU32(uint32_t& v);
  int readI8(int8_t& v);
  int readI16(int16_t& v);
  int readI32(int32_t& v);
  size_t readBytes(uint8_t* buffer, size_t n);
  int readChar(char16_t& c);
  // Skips characters <= 32, then reads until a character < 32 or size - 1.
  int readToken(std::u16string& out, size_t size);
  int skip(int64_t n);
  // Bytes delivered so far (decoded bytes when compressed).
  uint64_t position() const { return delivered_; }
  // The skipped preamble was text (no control codes but CR, LF and tab).
  bool preambleWasText() const { return preambleText_; }

  // Called with the byte count after each 16 KiB block when opened with
  // kOpenProgress.
  std::function<void(uint64_t)> onProgress;

  // Raw byte source for the decoder.
  int raw(uint8_t& b) {
    if (pos_ < size_) {
      b = data_[pos_++];
      return 0;
    }
    return rawRefill(b);
  }

 private:
  int rawRefill(uint8_t& b);
  // Fresh state after open or openMemory, then the preamble and the text
  // header as the flags ask.
  int begin(unsigned flags);
  int fill();
  int fail();
  bool open_ = false;
  bool memory_ = false;
  int fd_ = -1;
  std::unique_ptr<uint8_t[]> buffer_;
  const uint8_t* data_ = nullptr;
  size_t pos_ = 0, size_ = 0;
  uint64_t delivered_ = 0, blocks_ = 0;
  bool progress_ = false;
  bool compressed_ = false;
  bool preambleText_ = true;
  RunDecoder decoder_;
  TextEncoding encoding_ = TextEncoding::Bytes;
};

// Writes go to a temporary file beside the target, renamed over it by a
// successful close; a failed or abandoned write leaves the target as it was.
class WriteSlot {
 public:
  WriteSlot();
  ~WriteSlot();
  // 0, 1 (empty name, too long, cannot create), 3 (busy).
  int open(const std::string& path, unsigned flags);
  // Collects into memory (for tests and tools); take() returns the bytes.
  int openMemory(unsigned flags);
  std::vector<uint8_t> take() { return std::move(memoryOut_); }
  // 0; 1 close or rename failed; 2 a write failed; 3 when closed.
  int close();
  // Drops the temporary file; the target is untouched.
  void abandon();
  bool isOpen() const { return open_; }
  void setCompressed();
  TextEncoding encoding() const { return encoding_; }

  void writeU8(uint8_t v);
  void writeU16(uint16_t v);
  void writeU32(uint32_t v);
  void writeBytes(const uint8_t* p, size_t n);
  void writeChar(char16_t c);
  void writeString(const std::u16string& s);  // CR, LF, CR LF, LF CR -> CR LF
  void writeNewLine();
  void writeRuler();
  bool failed() const { return failed_; }

  std::function<void(uint64_t)> onProgress;

 private:
  void rawPut(uint8_t b);
  void flushBuffer();
  bool open_ = false;
  bool memory_ = false;
  int fd_ = -1;
  std::string target_, temp_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t fill_ = 0;
  uint64_t total_ = 0, blocks_ = 0;
  bool progress_ = false;
  bool failed_ = false;
  std::unique_ptr<RunEncoder> encoder_;
  std::vector<uint8_t> memoryOut_;
  TextEncoding encoding_ = TextEncoding::Utf16Le;
};

// The two slots of the program. Tests make their own.
struct FileSlots {
  ReadSlot read;
  WriteSlot write;
};

template <typename Source>
int RunDecoder::next(Source& src, uint8_t& out) {
  if (pending_ > 0) {
    out = pair_[second_ ? 1 : 0];
    if (second_) --pending_;
    second_ = !second_;
    return 0;
  }
  uint8_t c;
  if (int e = src.raw(c)) return e;
  if (c != 0xC5 && c != 0xB5) {
    out = c;
    return 0;
  }
  uint32_t n;
  uint8_t lo;
  if (int e = src.raw(lo)) return e;
  if (c == 0xC5) {
    if (lo == 0) {
      out = 0xC5;
      return 0;
    }
    n = lo;
  } else {
    uint8_t hi;
    if (int e = src.raw(hi)) return e;
    if (lo == 0 && hi == 0) {
      out = 0xB5;
      return 0;
    }
    n = static_cast<uint32_t>(hi) * 256 + lo;
  }
  if (int e = src.raw(pair_[0])) return e;
  if (int e = src.raw(pair_[1])) return e;
  pending_ = n + 1;
  out = pair_[0];
  second_ = true;
  return 0;
}

}  // namespace velk
