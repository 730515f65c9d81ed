#pragma once
// Files and folders as the game's data names them: "\" and "/" are both separators, and
// each component is found without regard to the case of a to z (data names mix cases, the
// disk's names do too). Nothing here changes the process's current folder.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path with every "\" turned into "/".
std::string ToSlashes(std::string_view path);

// The native path of `path`: separators made "/", and each component that exists on disk
// under another case replaced by its name on disk. Components that do not exist are kept as
// given, so the result also serves to create a file. When several names differ only in case
// the exact one wins, else the first in byte order.
std::string ResolvePath(std::string_view path);

// Joins a data name below a root folder. The name may use "\" or "/"; leading separators are
// dropped (data names are relative to their root), "." steps vanish and ".." steps climb, but
// never above the root. False (path untouched) when the name would leave the root, or
// carries a drive ("C:") or a NUL byte.
bool JoinBelowRoot(std::string_view root, std::string_view name, std::string& path);

// One plain path component: not empty, not "." or "..", no separator, no drive colon, no NUL.
// Names that arrive from outside the data tree (saves, packs, peers, edit boxes) must be.
bool IsPlainComponent(std::string_view name);

// Forgets the folder listings cached by ResolvePath (they also refresh themselves when a
// folder's modification time changes).
void ClearFolderCache();

struct TFileStatus {
    bool Exists = false;
    bool IsFolder = false;
    bool ReadOnly = false;     // the owner's write bit is clear
    int64_t Size = 0;
    int64_t ModifiedUnix = 0;  // seconds since the epoch
    int64_t ModifiedNs = 0;    // the same time in nanoseconds, to the file system's precision
};

TFileStatus GetFileStatus(std::string_view path);
// The status of a path with the path it is of (what ResolvePath answers): a whole path ("/...")
// that exists as spelt costs one status read, where ResolvePath then GetFileStatus take three;
// a miss or a relative path is resolved without regard to case first.
TFileStatus GetResolvedFileStatus(std::string_view path, std::string& resolved);
bool FileExists(std::string_view path);      // a file, not a folder
bool FolderExists(std::string_view path);
// -1 when the file does not exist.
int64_t FileSize(std::string_view path);

bool IsReadOnly(std::string_view path);
// Sets or clears the owner's write bit; false on failure.
bool SetReadOnly(std::string_view path, bool readOnly);
bool SetModifiedTime(std::string_view path, int64_t unixSeconds);

bool DeleteFileAt(std::string_view path);
// Removes an empty folder.
bool DeleteFolderAt(std::string_view path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(std::string_view path);

std::FILE* OpenFile(std::string_view path, const char* mode);
bool ReadWholeFile(std::string_view path, std::string& bytes);
// The whole regular file at a native path, read into the room `room(size)` gives (nil: refused)
// with one open, one status and one read; false with the reason when it cannot be read whole
// (gone, not a regular file, shorter than its status said).
bool ReadWholeFileInto(const std::string& path, const std::function<uint8_t*(size_t)>& room, std::string& why);
// Reads a file named from outside (a command-line option, a stored setting): only a regular
// file of at most `maxBytes` bytes, so that a device, a pipe or a huge file neither hangs nor
// fills the memory. False with the reason in `why` otherwise.
bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, std::string& why);
// Writes through a temporary file (CreateTempFile), flushed to the disk, renamed over the
// target, and the folder flushed: after a crash the target holds the old bytes or the new
// ones. A generated file (IsGeneratedFilePath) is only renamed over its target, never flushed:
// its reader checks it and makes it again when a crash tore it, and a first start writes
// hundreds of them.
bool WriteWholeFile(std::string_view path, std::string_view bytes);
// A file the program makes from its data and can make again: below a folder whose name begins
// with "zzGen" (any case; the file's own name does not count), or below UserCacheFolder().
bool IsGeneratedFilePath(std::string_view path);
// Test support: step 1 (write), 2 (flush) or 3 (rename) of every later WriteWholeFile fails;
// 0 none.
void FailWholeFileStepForTest(int step);
// Test support: when the environment's XAL_TEST_KILL_AT names `point`, the process is killed
// there, as a crash at that moment would be.
void KillAtPointIfAsked(std::string_view point);
// Creates the temporary file of a write that is then renamed over its target. `path` is a
// path as the system names it (resolved). A stale file of an interrupted write, or a link
// planted in its place, is removed first, and the file is created anew without following a
// link or taking a file made meanwhile (O_EXCL | O_NOFOLLOW). A descriptor open for reading
// and writing, or -1 with errno set.
int CreateTempFile(const std::string& path);
// Opens for reading and writing a temporary file that CreateTempFile made, never through a
// link; -1 with errno set.
int ReopenTempFile(const std::string& path);
// Flushes a folder's entries (a rename in it) to the disk.
bool SyncFolder(std::string_view folder);

// An advisory lock held on a lock file (created when missing) for the life of the object:
// the processes that take it on the same file run one after the other. Without one (the
// file cannot be opened) nothing waits and Locked answers false.
class TFileLock {
public:
    explicit TFileLock(std::string_view path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Locked() const { return FFd >= 0; }

private:
    int FFd = -1;
};

struct TFolderEntry {
    std::string Name;
    bool IsFolder = false;  // a folder, or a link to one
    bool IsLink = false;    // walks never enter linked folders (no loops)
};
// Entries of a folder ("." and ".." left out), sorted by name; empty when it does not exist.
std::vector<TFolderEntry> ListFolder(std::string_view folder);

// Glob match of a whole text: "?" is one character, "*" any run (empty included), every
// other character stands for itself; letters a to z match either case.
bool MatchMask(std::string_view mask, std::string_view text);

// Calls `visit` for each file below `folder` whose path relative to it (with "/" between
// folders) matches `mask`; "*" may span folders, as the game's recursive masks expect.
// Sub-folders are entered when `recursive`, and only when `enterFolder` (given the folder's
// full path) accepts them. Order: files of a folder, then its sub-folders, by name.
void WalkFiles(std::string_view folder, std::string_view mask, bool recursive,
               const std::function<void(const std::string& fullPath)>& visit,
               const std::function<bool(const std::string& folderPath)>& enterFolder = nullptr);

// The process's current folder (read only: nothing here ever changes it).
std::string CurrentFolder();
// Full path of the running program file.
std::string ExecutablePath();

}  // namespace platform
