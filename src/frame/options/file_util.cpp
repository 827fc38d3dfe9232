/*
 * Converts the module's UTF-16 paths into UTF-8 filesystem paths and tests files and folders.
 * Whole-file writes go to a temporary file in the target's folder and replace the target by
 * rename, so a failed write leaves the old file as it was. A copy reads the whole source into
 * memory and then goes through the same writer.
 */
#include "frame/options/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/utf.h"

namespace velk {

std::filesystem::path nativePath(const std::u16string& path) { return std::filesystem::path(utf16ToUtf8(path)); }

bool fileExists(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(nativePath(path), ec);
}

bool directoryWritable(const std::u16string& dir) {
  // An empty dir means the current folder; creating a file needs both write and search rights.
  std::string d = utf16ToUtf8(dir.empty() ? u"." : dir);
  return ::access(d.c_str(), W_OK | X_OK) == 0;
}

int writeFileReplacing(const std::u16string& path, const std::string& bytes) {
  std::string target = utf16ToUtf8(path);
  // mkstemp fills in the XXXXXX; keeping the temporary file beside the target lets rename replace
  // it within one filesystem.
  std::string temp = target + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return 2;
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    // A zero or negative count ends the loop as a failure; short writes are resumed from where
    // they stopped.
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  // mkstemp makes the file private (0600): keep the old file's rights, or
  // give a new one the usual rights.
  if (ok) {
    struct stat old;
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  }
  if (::close(fd) != 0) ok = false;
  // rename replaces the target in one step; on any failure the temporary file is removed and 2 is
  // returned.
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(temp.c_str());
    return 2;
  }
  return 0;
}

int copyFileReplacing(const std::u16string& from, const std::u16string& to) {
  std::ifstream in(nativePath(from), std::ios::binary);
  if (!in) return 2;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() marks a read error; an empty source copies as an empty file.
  if (in.bad()) return 2;
  return writeFileReplacing(to, bytes);
}

}  // namespace velk
