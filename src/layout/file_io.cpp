/*
 * Builds file paths from the program's folders and provides buffered reading and writing of layout
 * files, with optional run-length compression. ReadSlot reads a regular file or a memory block
 * through one buffer; when opening it can skip a preamble ending at byte 0x1A and can demand a
 * text byte-order mark, which then decides how readChar decodes characters. WriteSlot writes into
 * a temporary file beside the target, passing bytes through RunEncoder after setCompressed, and
 * close syncs the file and renames it over the target. expandBytes undoes compressBytes in memory
 * through RunDecoder.
 */
#include "layout/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/codepage.h"
#include "base/utf.h"
#include "layout/safe_files.h"

namespace velk {

namespace {

// The array is indexed by kind - kPathZoomFirst, so the zoom kinds must span exactly these twelve
// entries in this order.
const char* const kZoomFolders[12] = {"zoom1",  "zoom1m", "zoom1f", "zoom1g", "zoom2",  "zoom2m",
                                      "zoom2f", "zoom2g", "zoom4",  "zoom4m", "zoom4f", "zoom4g"};

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// 8-bit form of a unit for the ANSI encoding: the system's 8-bit code page;
// a character it cannot hold becomes '?'.
uint8_t ansiByte(char16_t c) {
  // ASCII units pass through unchanged. Any other unit whose conversion does not yield exactly one
  // byte becomes '?'.
  if (c < 128) return static_cast<uint8_t>(c);
  const std::string b = toAnsi(std::u16string_view(&c, 1));
  return b.size() == 1 ? static_cast<uint8_t>(b[0]) : static_cast<uint8_t>('?');
}

}  // namespace

const char* zoomFolder(int kind) {
  // Kinds outside the zoom range give an empty name.
  return kind >= kPathZoomFirst && kind <= kPathZoomLast ? kZoomFolders[kind - kPathZoomFirst] : "";
}

// Adds a "/" only when dir does not already end in one; an empty dir returns the name unchanged.
std::string joinDir(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string userDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The variable is used only when it holds an absolute path; otherwise the HOME-based folder is
  // tried. Without either, the result is empty. Both forms end in "/".
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/velk/";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/velk/";
  return {};
}

// Backslashes become slashes before the name is placed in the folder for its kind. An empty name,
// an unknown kind, or a result whose UTF-16 length reaches kMaxPathLength gives an empty string.
std::string resolvePath(const PathDirs& dirs, const std::u16string& name, int kind) {
  if (name.empty()) return {};
  std::u16string n = name;
  for (char16_t& c : n) {
    if (c == u'\\') c = u'/';
  }
  std::string utf = u8(n);
  std::string path;
  if (kind == kPathFull) {
    path = utf;
  } else if (kind >= 0 && kind <= 6) {
    path = joinDir(dirs.dirs[kind], utf);
  } else if (kind >= kPathZoomFirst && kind <= kPathZoomLast) {
    path = joinDir(joinDir(dirs.dirs[kPathProgram], zoomFolder(kind)), utf);
  } else if (kind == kPathSound) {
    path = joinDir(joinDir(dirs.dirs[kPathProgram], "sound"), utf);
  } else {
    return {};
  }
  if (utf8ToUtf16(path).size() >= kMaxPathLength) return {};
  return path;
}

bool fileTime(const std::string& path, FileTime& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Clearing the low bit rounds down to an even second, e.g. an odd second 7 becomes 6.
  time_t t = st.st_mtime & ~static_cast<time_t>(1);  // two-second resolution
  struct tm tmv;
  localtime_r(&t, &tmv);
  out = FileTime{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec};
  return true;
}

bool setFileTime(const std::string& path, const FileTime& t) {
  struct tm tmv {};
  tmv.tm_year = t.year - 1900;
  tmv.tm_mon = t.month - 1;
  tmv.tm_mday = t.day;
  tmv.tm_hour = t.hour;
  tmv.tm_min = t.minute;
  tmv.tm_sec = t.second;
  // With tm_isdst set to -1, mktime decides whether daylight saving time applies. Access and
  // modification times are then both set to the result.
  tmv.tm_isdst = -1;
  time_t tt = mktime(&tmv);
  if (tt == static_cast<time_t>(-1)) return false;
  struct utimbuf ub {
    tt, tt
  };
  return ::utime(path.c_str(), &ub) == 0;
}

int64_t fileLength(const std::string& path) {
  struct stat st;
  // Missing files and anything that is not a regular file give -1.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int deleteFile(const std::string& path) {
  // A nonzero injectedFault result is treated as the errno of a failed unlink, and unlink is not
  // tried. The function returns 0 when the file is removed, 2 when it was refused, and 1
  // otherwise.
  int e = injectedFault(FileStep::Unlink, path);
  if (!e) {
    if (::unlink(path.c_str()) == 0) return 0;
    e = errno;
  }
  // A file that is not there is "not found", even where the folder or the
  // file system would also refuse to delete it.
  struct stat st;
  // lstat is used so that a dangling symbolic link still counts as present.
  if (::lstat(path.c_str(), &st) != 0) return 1;
  return (e == EACCES || e == EPERM || e == EROFS || e == EISDIR) ? 2 : 1;
}

int renameFile(const std::string& from, const std::string& to) {
  struct stat st;
  // An existing target, even a dangling link, is never replaced: the function returns 2 before any
  // rename is tried.
  if (::lstat(to.c_str(), &st) == 0) return 2;
  if (injectedFault(FileStep::MoveBackup, to)) return 1;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1;
}

bool fileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts as existing, and a folder does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string stripExtension(const std::u16string& name) {
  // The search stops at the last separator, so a dot in a folder name is ignored: "a.b/c" stays as
  // it is, while "a/c.txt" becomes "a/c".
  for (size_t i = name.size(); i-- > 0;) {
    if (isSeparator(name[i])) break;
    if (name[i] == u'.') return name.substr(0, i);
  }
  return name;
}

std::u16string stripToDirectory(const std::u16string& name) {
  // The trailing separator is kept; a name without a separator gives an empty string.
  for (size_t i = name.size(); i-- > 0;) {
    if (isSeparator(name[i])) return name.substr(0, i + 1);
  }
  return {};
}

std::u16string getExtension(const std::u16string& name) {
  for (size_t i = name.size(); i-- > 0;) {
    if (isSeparator(name[i])) break;
    // The extension is returned without its dot, so "c." gives an empty string.
    if (name[i] == u'.') return name.substr(i + 1);
  }
  return {};
}

std::u16string addExtensionIfNone(const std::u16string& name, const std::u16string& ext) {
  for (size_t i = name.size(); i-- > 0;) {
    if (isSeparator(name[i])) break;
    // Any dot in the last part counts as an extension already present.
    if (name[i] == u'.') return name;
  }
  // ext may be given with or without its leading dot: "x" with "dat" or ".dat" both give "x.dat".
  if (!ext.empty() && ext[0] == u'.') return name + ext;
  return name + u"." + ext;
}

// ---- compression layer ----

void RunEncoder::literal(uint8_t b) {
  out_(b);
  // The escape bytes are written with zero counts, which a run never has because runs are written
  // only when n_ > 0. 0xC5 becomes C5 00 and 0xB5 becomes B5 00 00.
  if (b == 0xC5) {
    out_(0);
  } else if (b == 0xB5) {
    out_(0);
    out_(0);
  }
}

// Tracks a two-byte pair a_, b_ and counts in n_ how many more times it repeats. For "ABABAB" the
// second A sets extraA_, each following B adds one to n_, and flush writes C5 02 'A' 'B'.
void RunEncoder::put(uint8_t x) {
  if (fill_ == 0) {
    a_ = x;
    fill_ = 1;
    return;
  }
  if (fill_ == 1) {
    b_ = x;
    fill_ = 2;
    return;
  }
  // An A after the pair is held in extraA_ until the next byte shows whether the pair repeats.
  if (extraA_) {
    if (x == b_) {
      extraA_ = false;
      if (++n_ == kMaxRun) flush();
      return;
    }
    flush();
    put(x);
    return;
  }
  if (x == a_) {
    extraA_ = true;
    return;
  }
  // With no run yet, a_ goes out as a literal and the window slides one byte: "ABC" writes A and
  // keeps B, C as the pair.
  if (n_ == 0) {
    literal(a_);
    a_ = b_;
    b_ = x;
    return;
  }
  flush();
  put(x);
}

void RunEncoder::flush() {
  if (fill_ == 0) return;
  if (n_ > 0) {
    // Counts below 256 take one byte after 0xC5; larger counts take two little-endian bytes after
    // 0xB5. kMaxRun caps the count.
    if (n_ < 256) {
      out_(0xC5);
      out_(static_cast<uint8_t>(n_));
    } else {
      out_(0xB5);
      out_(static_cast<uint8_t>(n_ & 0xFF));
      out_(static_cast<uint8_t>(n_ >> 8));
    }
    out_(a_);
    out_(b_);
  } else {
    literal(a_);
    if (fill_ == 2) literal(b_);
  }
  // A held A that was not followed by B goes out as a literal after the run: "ABABA" gives C5 01
  // 'A' 'B' then 'A'.
  if (extraA_) literal(a_);
  fill_ = 0;
  n_ = 0;
  extraA_ = false;
}

std::vector<uint8_t> compressBytes(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  out.reserve(in.size() / 2 + 16);
  RunEncoder enc([&](uint8_t b) { out.push_back(b); });
  for (uint8_t b : in) enc.put(b);
  enc.flush();
  return out;
}

namespace {
struct MemorySource {
  const uint8_t* p;
  size_t n, i = 0;
  int raw(uint8_t& b) {
    if (i >= n) return kFileEnd;
    b = p[i++];
    return 0;
  }
};
}  // namespace

int expandBytes(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  MemorySource src{data, n};
  RunDecoder dec;
  for (;;) {
    size_t before = src.i;
    uint8_t b;
    int e = dec.next(src, b);
    // An error at exactly the end of the input counts as a normal end; an error after some input
    // was consumed is returned.
    if (e) return before == n ? 0 : e;
    out.push_back(b);
  }
}

// ---- read slot ----

ReadSlot::ReadSlot() : buffer_(new uint8_t[kFileBufferSize]) {}
ReadSlot::~ReadSlot() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadSlot::fail() {
  close();
  return kFileError;
}

int ReadSlot::fill() {
  // A memory block is already entirely in data_, so nothing more can be read.
  if (memory_) return kFileEnd;
  if (fd_ < 0) return kFileError;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get(), kFileBufferSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail();
  if (got == 0) return kFileEnd;
  data_ = buffer_.get();
  pos_ = 0;
  size_ = static_cast<size_t>(got);
  ++blocks_;
  // The progress value is the number of blocks times the buffer size, so it rounds up to whole
  // buffers.
  if (progress_ && onProgress) onProgress(blocks_ * kFileBufferSize);
  return 0;
}

// Loads the next block and delivers its first byte.
int ReadSlot::rawRefill(uint8_t& b) {
  if (!open_) return kFileError;
  if (int e = fill()) return e;
  b = data_[pos_++];
  return 0;
}

// Returns 3 when the slot is already open, 1 for an empty name, an overlong name, a file that
// cannot be opened, or a file that is not regular, and otherwise begin's result.
int ReadSlot::open(const std::string& path, unsigned flags) {
  if (open_) return 3;
  if (path.empty() || utf8ToUtf16(path).size() >= kMaxPathLength) return 1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 1;
  }
  fd_ = fd;
  memory_ = false;
  data_ = buffer_.get();
  pos_ = size_ = 0;
  return begin(flags);
}

int ReadSlot::openMemory(const uint8_t* data, size_t size, unsigned flags) {
  if (open_) return 3;
  memory_ = true;
  fd_ = -1;
  data_ = data;
  pos_ = 0;
  size_ = size;
  // Progress is removed because memory is never read in blocks.
  return begin(flags & ~kOpenProgress);
}

int ReadSlot::begin(unsigned flags) {
  open_ = true;
  delivered_ = blocks_ = 0;
  progress_ = (flags & kOpenProgress) != 0;
  compressed_ = false;
  decoder_.reset();
  encoding_ = TextEncoding::Bytes;
  preambleText_ = true;
  // Bytes up to and including 0x1A are skipped; reaching the end first closes the slot and returns
  // 2. Any control byte other than CR, LF or TAB marks the preamble as not text.
  if (flags & kOpenSkipPreamble) {
    for (;;) {
      uint8_t b;
      if (raw(b)) {
        close();
        return 2;
      }
      if (b == 0x1A) break;
      if (b < 0x20 && b != '\r' && b != '\n' && b != '\t') preambleText_ = false;
    }
  }
  // Text mode requires a byte-order mark: FF FE, FE FF or EF BB BF. Anything else closes the slot
  // and returns 2.
  if (flags & kOpenText) {
    uint8_t b0, b1;
    if (raw(b0) || raw(b1)) {
      close();
      return 2;
    }
    if (b0 == 0xFF && b1 == 0xFE) {
      encoding_ = TextEncoding::Utf16Le;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      encoding_ = TextEncoding::Utf16Be;
    } else {
      uint8_t b2;
      if (b0 == 0xEF && b1 == 0xBB && !raw(b2) && b2 == 0xBF) {
        encoding_ = TextEncoding::Utf8;
      } else {
        close();
        return 2;
      }
    }
  }
  return 0;
}

int ReadSlot::close() {
  if (!open_) return 3;
  open_ = false;
  int r = 0;
  // The slot is marked closed even when the descriptor fails to close.
  if (fd_ >= 0 && ::close(fd_) != 0) r = kFileError;
  fd_ = -1;
  data_ = nullptr;
  pos_ = size_ = 0;
  return r;
}

// Values are read little-endian.
int ReadSlot::readU16(uint16_t& v) {
  uint8_t a, b;
  if (int e = readU8(a)) return e;
  if (int e = readU8(b)) return e;
  v = static_cast<uint16_t>(a | (b << 8));
  return 0;
}

int ReadSlot::readU32(uint32_t& v) {
  uint16_t a, b;
  if (int e = readU16(a)) return e;
  if (int e = readU16(b)) return e;
  v = a | (static_cast<uint32_t>(b) << 16);
  return 0;
}

int ReadSlot::readI8(int8_t& v) {
  uint8_t u = 0;
  int e = readU8(u);
  // The result is stored even on failure, where it is 0 or a partly read value.
  v = static_cast<int8_t>(u);
  return e;
}
int ReadSlot::readI16(int16_t& v) {
  uint16_t u = 0;
  int e = readU16(u);
  v = static_cast<int16_t>(u);
  return e;
}
int ReadSlot::readI32(int32_t& v) {
  uint32_t u = 0;
  int e = readU32(u);
  v = static_cast<int32_t>(u);
  return e;
}

// Returns how many bytes were read before the first failure.
size_t ReadSlot::readBytes(uint8_t* buffer, size_t n) {
  size_t i = 0;
  for (; i < n; ++i) {
    if (readU8(buffer[i])) break;
  }
  return i;
}

int ReadSlot::readChar(char16_t& c) {
  for (;;) {
    uint8_t b0, b1;
    switch (encoding_) {
      case TextEncoding::Bytes:
      case TextEncoding::Ansi:
        // In the 8-bit encodings the byte value is the character; no code page is applied.
        if (int e = readU8(b0)) return e;
        c = b0;
        break;
      case TextEncoding::Utf16Le:
      case TextEncoding::Utf16Be:
        if (int e = readU8(b0)) return e;
        if (int e = readU8(b1)) return e;
        c = encoding_ == TextEncoding::Utf16Le ? static_cast<char16_t>(b0 | (b1 << 8))
                                               : static_cast<char16_t>((b0 << 8) | b1);
        // A reversed mark switches the byte order for all later characters; both marks are dropped
        // from the text.
        if (c == 0xFFFE) {  // a byte-order mark of the other order
          encoding_ = encoding_ == TextEncoding::Utf16Le ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
          continue;
        }
        if (c == 0xFEFF) continue;
        break;
      case TextEncoding::Utf8: {
        if (int e = readU8(b0)) return e;
        uint32_t cp = b0;
        int extra = 0;
        if (b0 >= 0xF0) {
          cp = b0 & 0x07;
          extra = 3;
        } else if (b0 >= 0xE0) {
          cp = b0 & 0x0F;
          extra = 2;
        } else if (b0 >= 0xC0) {
          cp = b0 & 0x1F;
          extra = 1;
        } else if (b0 >= 0x80) {
          cp = 0xFFFD;
        }
        for (int i = 0; i < extra; ++i) {
          if (int e = readU8(b1)) return e;
          cp = (cp << 6) | (b1 & 0x3F);
        }
        if (cp == 0xFEFF) continue;
        c = cp > 0xFFFF ? char16_t(0xFFFD) : static_cast<char16_t>(cp);
        break;
      }
    }
    // U+FFFF and the line and paragraph separators are dropped in every encoding.
    if (c == 0xFFFF || c == 0x2028 || c == 0x2029) continue;
    return 0;
  }
}

int ReadSlot::readToken(std::u16string& out, size_t size) {
  out.clear();
  char16_t c;
  do {
    if (int e = readChar(c)) return e;
  } while (c <= 32);
  out.push_back(c);
  while (out.size() + 1 < size) {
    int e = readChar(c);
    if (e == kFileEnd) return 0;
    if (e) return e;
    // The token ends at a control character, which is consumed, or at size - 1 units. Spaces stay
    // inside, and the end of the file after the first character still counts as success.
    if (c < 32) break;
    out.push_back(c);
  }
  return 0;
}

int ReadSlot::skip(int64_t n) {
  if (!open_) return kFileError;
  // Compressed or memory data is skipped byte by byte through the reader, so n counts decoded
  // bytes.
  if (compressed_ || memory_) {
    for (int64_t i = 0; i < n; ++i) {
      uint8_t b;
      if (int e = readU8(b)) return e;
    }
    return 0;
  }
  int64_t inBuffer = static_cast<int64_t>(size_ - pos_);
  if (n <= inBuffer) {
    pos_ += static_cast<size_t>(n);
  } else {
    // A skip past the buffer seeks the rest and empties the buffer. delivered_ is advanced here
    // because these bytes never pass through the reader.
    if (::lseek(fd_, n - inBuffer, SEEK_CUR) < 0) return fail();
    pos_ = size_ = 0;
  }
  delivered_ += static_cast<uint64_t>(n);
  return 0;
}

// ---- write slot ----

WriteSlot::WriteSlot() : buffer_(new uint8_t[kFileBufferSize]) {}
WriteSlot::~WriteSlot() { abandon(); }

int WriteSlot::open(const std::string& path, unsigned flags) {
  if (open_) return 3;
  if (path.empty() || utf8ToUtf16(path).size() >= kMaxPathLength) return 1;
  target_ = path;
  // A unique temporary name in the same folder, so the rename stays on one
  // file system and never replaces the target before the data is complete.
  // It keeps the permissions of the file being replaced.
  int fd = createTempBeside(path, temp_);
  if (fd < 0) return 1;
  fd_ = fd;
  memory_ = false;
  open_ = true;
  fill_ = 0;
  total_ = blocks_ = 0;
  failed_ = false;
  encoder_.reset();
  progress_ = (flags & kOpenProgress) != 0;
  // Encoding flags are checked in the order ANSI, UTF-16 BE, UTF-8, with UTF-16 LE as the default.
  // In ANSI mode writeChar drops U+FEFF, so kWriteBom writes nothing.
  if (flags & kWriteAnsi) {
    encoding_ = TextEncoding::Ansi;
  } else if (flags & kWriteUtf16Be) {
    encoding_ = TextEncoding::Utf16Be;
  } else if (flags & kWriteUtf8) {
    encoding_ = TextEncoding::Utf8;
  } else {
    encoding_ = TextEncoding::Utf16Le;
  }
  if (flags & kWriteBom) writeChar(0xFEFF);
  return 0;
}

int WriteSlot::openMemory(unsigned flags) {
  if (open_) return 3;
  memory_ = true;
  fd_ = -1;
  open_ = true;
  fill_ = 0;
  total_ = blocks_ = 0;
  failed_ = false;
  encoder_.reset();
  memoryOut_.clear();
  progress_ = false;
  encoding_ = (flags & kWriteAnsi)      ? TextEncoding::Ansi
              : (flags & kWriteUtf16Be) ? TextEncoding::Utf16Be
              : (flags & kWriteUtf8)    ? TextEncoding::Utf8
                                        : TextEncoding::Utf16Le;
  if (flags & kWriteBom) writeChar(0xFEFF);
  return 0;
}

void WriteSlot::flushBuffer() {
  if (memory_) {
    memoryOut_.insert(memoryOut_.end(), buffer_.get(), buffer_.get() + fill_);
    fill_ = 0;
    return;
  }
  size_t done = 0;
  // failed_ stays set, so after the first failed write later flushes write nothing but still empty
  // the buffer.
  if (injectedFault(FileStep::Write, target_)) failed_ = true;
  while (done < fill_ && !failed_) {
    ssize_t w = ::write(fd_, buffer_.get() + done, fill_ - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<size_t>(w);
  }
  fill_ = 0;
  ++blocks_;
  if (progress_ && onProgress) onProgress(total_);
}

void WriteSlot::rawPut(uint8_t b) {
  if (!open_) return;
  buffer_[fill_++] = b;
  // total_ counts bytes after compression, which is what reaches the buffer.
  ++total_;
  if (fill_ == kFileBufferSize) flushBuffer();
}

void WriteSlot::setCompressed() {
  if (!open_) return;
  // Only bytes written after this call are compressed, and the encoder's output goes through
  // rawPut.
  encoder_ = std::make_unique<RunEncoder>([this](uint8_t b) { rawPut(b); });
}

void WriteSlot::writeU8(uint8_t v) {
  if (encoder_) {
    encoder_->put(v);
  } else {
    rawPut(v);
  }
}
// Values are written little-endian, through the encoder when one is set.
void WriteSlot::writeU16(uint16_t v) {
  writeU8(static_cast<uint8_t>(v));
  writeU8(static_cast<uint8_t>(v >> 8));
}
void WriteSlot::writeU32(uint32_t v) {
  writeU16(static_cast<uint16_t>(v));
  writeU16(static_cast<uint16_t>(v >> 16));
}
void WriteSlot::writeBytes(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) writeU8(p[i]);
}

void WriteSlot::writeChar(char16_t c) {
  switch (encoding_) {
    case TextEncoding::Bytes:
    case TextEncoding::Ansi:
      if (c == 0xFEFF || c == 0xFFFE) return;
      writeU8(ansiByte(c));
      return;
    case TextEncoding::Utf16Le: writeU16(c); return;
    case TextEncoding::Utf16Be:
      writeU8(static_cast<uint8_t>(c >> 8));
      writeU8(static_cast<uint8_t>(c));
      return;
    case TextEncoding::Utf8: {
      std::string s = u8(std::u16string(1, c));
      for (char ch : s) writeU8(static_cast<uint8_t>(ch));
      return;
    }
  }
}

void WriteSlot::writeString(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF and LF CR each count as one line break, while CR CR or LF LF count as two. Every
      // break is written as CR LF.
      if (i + 1 < s.size() && (s[i + 1] == u'\r' || s[i + 1] == u'\n') && s[i + 1] != c) ++i;
      writeNewLine();
      continue;
    }
    // A surrogate pair goes out as one character in UTF-8.
    if (encoding_ == TextEncoding::Utf8 && c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] < 0xE000) {
      std::string u = u8(s.substr(i, 2));
      for (char ch : u) writeU8(static_cast<uint8_t>(ch));
      ++i;
      continue;
    }
    writeChar(c);
  }
}

void WriteSlot::writeNewLine() {
  writeChar(u'\r');
  writeChar(u'\n');
}

void WriteSlot::writeRuler() {
  writeNewLine();
  for (int i = 0; i < 60; ++i) writeChar(u'-');
  writeNewLine();
}

int WriteSlot::close() {
  if (!open_) return 3;
  // The encoder is flushed first so that its held bytes reach the buffer before the final write.
  if (encoder_) encoder_->flush();
  encoder_.reset();
  if (fill_ > 0) flushBuffer();
  open_ = false;
  if (memory_) return failed_ ? 2 : 0;
  int r = 0;
  // The file is synced before the rename, so the target is replaced only by data already on disk.
  if (!failed_ && (injectedFault(FileStep::Sync, target_) || ::fsync(fd_) != 0)) failed_ = true;
  if (::close(fd_) != 0) r = 1;
  fd_ = -1;
  // A write failure returns 2, even when closing also failed.
  if (failed_) r = 2;
  if (r == 0 && (injectedFault(FileStep::Rename, target_) || ::rename(temp_.c_str(), target_.c_str()) != 0)) r = 1;
  // Whenever the result is not 0, the temporary file is deleted and the target keeps its old
  // content.
  if (r != 0) ::unlink(temp_.c_str());
  temp_.clear();
  // The rename is durable only once the folder is synced.
  if (r == 0 && !syncFolderOf(target_)) r = 1;
  return r;
}

// Discards everything: held encoder bytes are not flushed, the temporary file is deleted, and the
// target is left untouched. The destructor calls this, so a slot dropped without close changes
// nothing.
void WriteSlot::abandon() {
  if (!open_) return;
  encoder_.reset();
  open_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  fill_ = 0;
}

}  // namespace velk
