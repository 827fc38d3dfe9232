// Writing an export file without ever leaving a partial one: the bytes go
// to a locked temporary file beside the target, which is synced and renamed
// over the target only when complete. A failure removes the temporary file
// and leaves an existing target as it was.
#pragma once
#include <string>
#include <string_view>

namespace velk {

// Export results, as the list and picture exports report them.
enum : int {
  kExportOk = 0,
  kExportWriteFailed = 2,   // a write failed
  kExportCreateFailed = 3,  // the file could not be created
  kExportCloseFailed = 4,   // sync or rename failed (close result 1 + 3)
  kExportIncomplete = 5,    // the disk is full (close result 2 + 3)
};

int writeExportFile(const std::string& path, std::string_view bytes);

// Message and text numbers of an export result (0, 0 for success).
struct ExportMessage {
  int message = 0, text = 0;
};
ExportMessage listExportMessage(int result);
ExportMessage pictureExportMessage(int result);

}  // namespace velk
