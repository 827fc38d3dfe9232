/*
 * Replaces and backs up files through temporary files made beside their target with mkostemp. Each
 * temporary file is locked with flock while its descriptor is open, and a later writer removes it
 * once no process holds that lock and it is at least five seconds old. A test hook, asked before
 * each step, can make that step fail with a chosen errno. linkOrCopy gives a backup a second name
 * of the file, or else a synced temporary copy renamed into place. Folder syncs follow links and
 * renames so the new names survive a crash.
 */
#include "layout/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace velk {

namespace {

// The hook lives in a function-local static so it exists before its first use, even from static
// initializers; an empty hook injects nothing.
FileFaultHook& faultHook() {
  static FileFaultHook hook;
  return hook;
}

// A temporary file younger than this may belong to a writer that has
// created it but not yet taken its lock.
constexpr time_t kStaleSeconds = 5;

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A replacement keeps all permission bits (07777) of an existing regular target; otherwise it gets
// what a new file would get. umask can only be read by setting it, so it is set to 0 and restored
// at once; umask 022 gives 0644.
mode_t newFileMode(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void setFileFaultHook(FileFaultHook hook) { faultHook() = std::move(hook); }

int injectedFault(FileStep step, const std::string& path) {
  const FileFaultHook& hook = faultHook();
  return hook ? hook(step, path) : 0;
}

// name[size-7] must be the dot and the last six characters the random part; the minimum of 8
// leaves at least one base character. "map.nt3.k3Fz9q" gives base "map.nt3".
bool isTempName(const std::string& name, std::string* base) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  // Six random letters and digits; a word in small letters ("backup") is a
  // user's name, not ours.
  bool mixed = false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    if (!isAlnum(name[i])) return false;
    // Digits and capitals both sort below 'a' in ASCII, so this marks a digit or a capital.
    if (name[i] < 'a') mixed = true;
  }
  if (!mixed) return false;
  if (base) *base = name.substr(0, name.size() - 7);
  return true;
}

int removeStaleTemps(const std::string& folder, const std::function<bool(const std::string& base)>& ours) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  std::vector<std::string> candidates;
  // Names are collected first and the folder closed before any file is opened or unlinked, so
  // removals never run during the readdir scan.
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name, base;
    if (isTempName(name, &base) && !base.empty() && ours(base)) candidates.push_back(name);
  }
  ::closedir(d);
  int removed = 0;
  const time_t now = std::time(nullptr);
  for (const std::string& name : candidates) {
    std::string path = folder + "/" + name;
    // O_NOFOLLOW refuses a symlink that merely looks like a temporary file; O_NONBLOCK keeps the
    // open from waiting on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // The non-blocking lock fails while a writer still holds its lock. The age test covers the
    // brief gap between mkostemp and flock in createTempBeside.
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleSeconds &&
                 ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Unlinking while holding the lock: a writer cannot take it meanwhile.
    if (stale && ::unlink(path.c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

int createTempBeside(const std::string& target, std::string& temp) {
  const std::string folder = folderOf(target), base = nameOf(target);
  // Only leftovers of this exact target are removed; failures there are ignored.
  removeStaleTemps(folder, [&](const std::string& b) { return b == base; });
  if (int e = injectedFault(FileStep::Create, target)) {
    errno = e;
    return -1;
  }
  // mkostemp rewrites the six X's in place and needs a zero-terminated buffer; "map.nt3" becomes
  // "map.nt3.XXXXXX".
  std::vector<char> tmpl(target.begin(), target.end());
  const char suffix[] = ".XXXXXX";
  tmpl.insert(tmpl.end(), suffix, suffix + sizeof suffix);  // with the terminating 0
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp = tmpl.data();
  // The lock tells a later cleanup that this file is being written.
  ::flock(fd, LOCK_EX);
  ::fchmod(fd, newFileMode(target));
  return fd;
}

bool syncFolderOf(const std::string& path) {
  if (injectedFault(FileStep::SyncFolder, path)) return false;
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder sync that fails with EINVAL counts as success.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  ::close(fd);
  return ok;
}

int linkOrCopy(const std::string& file, const std::string& backup) {
  if (int e = injectedFault(FileStep::Link, backup)) return e;
  // The link itself has succeeded, but a failed folder sync still reports EIO because the new name
  // may not be durable.
  if (::link(file.c_str(), backup.c_str()) == 0) return syncFolderOf(backup) ? 0 : EIO;
  // Only these errors mean the file system cannot link; any other, such as EEXIST, is returned as
  // it is.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) return errno;
  // No hard links here: a complete copy under a temporary name, then renamed.
  if (int e = injectedFault(FileStep::Copy, backup)) return e;
  int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::string temp;
  int out = createTempBeside(backup, temp);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  int result = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write of 0 bytes is reported as ENOSPC so the loop cannot spin.
      if (w <= 0) {
        result = w < 0 ? errno : ENOSPC;
        break;
      }
      done += w;
    }
    if (result) break;
  }
  ::close(in);
  // The copy is synced before the rename, so the backup name only ever shows complete data. On any
  // failure the temporary file is unlinked and an existing backup stays as it was.
  if (!result && ::fsync(out) != 0) result = errno;
  if (::close(out) != 0 && !result) result = errno;
  if (!result && ::rename(temp.c_str(), backup.c_str()) != 0) result = errno;
  if (result) {
    ::unlink(temp.c_str());
    return result;
  }
  return syncFolderOf(backup) ? 0 : EIO;
}

bool isReadOnlyFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Missing and non-regular files are never read-only.
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace velk
