// Replacing files without ever losing them: temporary files beside the
// target that are locked while written, renamed over the target only when
// complete and synced, with the folder synced after the rename; numbered
// backups made by hard link (or copy) so the target itself never moves;
// and the removal of temporary files that a killed writer left behind.
#pragma once
#include <functional>
#include <string>

namespace velk {

// The steps of a file replacement, for fault injection in tests.
enum class FileStep { Create, Write, Sync, Rename, SyncFolder, Link, Copy, Unlink, MoveBackup };

// Fault injection: when set, the hook is asked before each step with the
// path it acts on; a non-zero errno value makes the step fail with it.
using FileFaultHook = std::function<int(FileStep, const std::string& path)>;
void setFileFaultHook(FileFaultHook hook);
// errno to fail this step with, or 0 (no hook or the hook lets it pass).
int injectedFault(FileStep step, const std::string& path);

// Creates a unique temporary file "<target>.XXXXXX" in the target's folder,
// locked (flock) for as long as the descriptor stays open, with the mode the
// target has, or else the mode a new file gets under the umask. First
// removes stale temporary files of the same target. Returns the descriptor
// and the name, or -1 with errno set.
int createTempBeside(const std::string& target, std::string& temp);

// True when `name` is "<base>.XXXXXX" with six letters or digits, at least
// one of them a digit or a capital, the form createTempBeside gives (a
// random name of small letters only is left alone as if it were the user's:
// a rare leftover, never a lost file); base receives the part before.
bool isTempName(const std::string& name, std::string* base = nullptr);

// Removes the temporary files of our naming in `folder` whose base name
// `ours` accepts and whose writer is gone: no process holds their lock, and
// they are older than a few seconds. Returns how many were removed.
int removeStaleTemps(const std::string& folder, const std::function<bool(const std::string& base)>& ours);

// Syncs the folder that holds `path`, so a rename in it is durable.
bool syncFolderOf(const std::string& path);

// Makes `backup` a second name of `file` (hard link) or, where the file
// system has no links, a complete synced copy. Never touches `file`.
// Returns 0 or an errno value.
int linkOrCopy(const std::string& file, const std::string& backup);

// A file the user has made read-only: no write permission bit at all, or
// the process may not write it.
bool isReadOnlyFile(const std::string& path);

}  // namespace velk
