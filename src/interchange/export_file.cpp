/*
 * Writes an export's bytes through a temporary file created beside the target and maps export
 * results to message and text numbers. Each write, the sync and the rename first consult
 * injectedFault, and any failure closes and deletes the temporary file before returning its
 * result. After a successful rename the folder of the target is synced as well.
 */
#include "interchange/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "layout/safe_files.h"

namespace velk {

int writeExportFile(const std::string& path, std::string_view bytes) {
  std::string temp;
  const int fd = createTempBeside(path, temp);
  if (fd < 0) return kExportCreateFailed;
  auto fail = [&](int result) {
    ::close(fd);
    ::unlink(temp.c_str());
    return result;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    // A nonzero injected fault is handled exactly like the errno of a failed write.
    int err = injectedFault(FileStep::Write, temp);
    ssize_t n = -1;
    if (err == 0) {
      n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) err = errno;
    }
    // An interrupted write is retried from the same offset.
    if (err == EINTR) continue;
    if (err != 0) return fail(err == ENOSPC || err == EDQUOT ? kExportIncomplete : kExportWriteFailed);
    done += static_cast<size_t>(n);
  }
  if (injectedFault(FileStep::Sync, temp) != 0 || ::fsync(fd) != 0) return fail(kExportCloseFailed);
  if (injectedFault(FileStep::Rename, path) != 0 || ::rename(temp.c_str(), path.c_str()) != 0)
    return fail(kExportCloseFailed);
  ::close(fd);
  syncFolderOf(path);
  return kExportOk;
}

namespace {
ExportMessage messageFor(int result, const int numbers[5]) {
  static const int texts[5] = {11109, 11110, 11108, 11105, 11106};
  // Results outside 1..5, kExportOk among them, give 0 and 0.
  if (result < 1 || result > 5) return {};
  return {numbers[result - 1], texts[result - 1]};
}
}  // namespace

ExportMessage listExportMessage(int result) {
  static const int numbers[5] = {204, 205, 202, 208, 209};
  return messageFor(result, numbers);
}

ExportMessage pictureExportMessage(int result) {
  static const int numbers[5] = {224, 225, 222, 228, 229};
  return messageFor(result, numbers);
}

}  // namespace velk
